// Writing a directory: the entries of the fields present in the order of
// the tag table, values that do not fit an entry after the directory at
// even offsets, and the directory linked into the file's chain.
#include <cmath>

#include "output/tiffprivate.h"

namespace tiff {

namespace {

// An entry ready to be stored. count is in values, not bytes; writeDirectory looks only at the
// size of values to decide where they go.
struct OutEntry {
    unsigned tag, type;
    std::uint32_t count;
    std::vector<unsigned char> values;  // little-endian
};

// Splits the numbers by shifting, so the bytes come out low first on any machine: 0x0102 is stored
// as 02 01.
void addShorts(std::vector<OutEntry>* out, unsigned tag, const std::vector<std::uint16_t>& v)
{
    OutEntry e{tag, typeShort, static_cast<std::uint32_t>(v.size()), {}};
    for (std::uint16_t x : v)
        e.values.push_back(static_cast<unsigned char>(x)), e.values.push_back(static_cast<unsigned char>(x >> 8));
    out->push_back(std::move(e));
}

void addLongs(std::vector<OutEntry>* out, unsigned tag, const std::vector<std::uint32_t>& v)
{
    OutEntry e{tag, typeLong, static_cast<std::uint32_t>(v.size()), {}};
    for (std::uint32_t x : v)
        for (int i = 0; i < 4; ++i)
            e.values.push_back(static_cast<unsigned char>(x >> (8 * i)));
    out->push_back(std::move(e));
}

// Stores the value as a fraction over a fixed 10000, so four decimals survive and the rest is cut
// off: 72.5 becomes 725000 / 10000.
void addRational(std::vector<OutEntry>* out, unsigned tag, float value)
{
    constexpr std::uint32_t denominator = 10000;
    double scaled = std::trunc(static_cast<double>(value) * denominator);
    // Limits the value before the cast, since converting a double outside the range of the integer
    // is undefined. Negative values become 0.
    std::uint32_t numerator = scaled <= 0              ? 0
                              : scaled >= 4294967295.0 ? 0xFFFFFFFFu
                                                       : static_cast<std::uint32_t>(scaled);
    OutEntry e{tag, typeRational, 1, {}};
    for (std::uint32_t x : {numerator, denominator})
        for (int i = 0; i < 4; ++i)
            e.values.push_back(static_cast<unsigned char>(x >> (8 * i)));
    out->push_back(std::move(e));
}

void addText(std::vector<OutEntry>* out, unsigned tag, const std::string& text)
{
    // The closing zero is part of the count, so even an empty text has one byte.
    OutEntry e{tag, typeAscii, static_cast<std::uint32_t>(text.size() + 1), {}};
    e.values.assign(text.begin(), text.end());
    e.values.push_back(0);
    out->push_back(std::move(e));
}

// Lays the three tables end to end, as readDirectory expects to find them.
std::vector<std::uint16_t> joined(const std::vector<std::uint16_t> tables[3])
{
    std::vector<std::uint16_t> all;
    for (int t = 0; t < 3; ++t)
        all.insert(all.end(), tables[t].begin(), tables[t].end());
    return all;
}

// Builds the entries by walking the field table, so they come out in tag order whatever the order
// in which the fields were set. Fields whose present bit is clear are left out.
std::vector<OutEntry> entriesOf(const Directory& d)
{
    std::vector<OutEntry> out;
    // These fields hold one value for each sample: three samples of 8 bits give 8, 8, 8, which is
    // 6 bytes and so will not fit in the entry.
    auto each = [&](std::uint16_t v) { return std::vector<std::uint16_t>(d.samplesPerPixel, v); };
    int count = 0;
    const FieldInfo* table = fieldTable(&count);
    for (int i = 0; i < count; ++i) {
        const FieldInfo& f = table[i];
        if (f.bit == fIgnored || !(d.present & (1ull << f.bit)))
            continue;
        switch (f.bit) {
        case fSubfileType: addLongs(&out, f.tag, {d.subfileType}); break;
        case fImageWidth: addShorts(&out, f.tag, {static_cast<std::uint16_t>(d.width)}); break;
        case fImageLength: addShorts(&out, f.tag, {static_cast<std::uint16_t>(d.length)}); break;
        case fBitsPerSample: addShorts(&out, f.tag, each(d.bitsPerSample)); break;
        case fMinSampleValue: addShorts(&out, f.tag, each(d.minSampleValue)); break;
        case fMaxSampleValue: addShorts(&out, f.tag, each(d.maxSampleValue)); break;
        case fCompression: addShorts(&out, f.tag, {d.compression}); break;
        case fPhotometric: addShorts(&out, f.tag, {d.photometric}); break;
        case fThreshholding: addShorts(&out, f.tag, {d.threshholding}); break;
        case fOrientation: addShorts(&out, f.tag, {d.orientation}); break;
        case fSamplesPerPixel: addShorts(&out, f.tag, {d.samplesPerPixel}); break;
        case fPlanarConfig: addShorts(&out, f.tag, {d.planarConfig}); break;
        case fResolutionUnit: addShorts(&out, f.tag, {d.resolutionUnit}); break;
        case fGrayResponseUnit: addShorts(&out, f.tag, {d.grayResponseUnit}); break;
        case fColorResponseUnit: addShorts(&out, f.tag, {d.colorResponseUnit}); break;
        case fPredictor: addShorts(&out, f.tag, {d.predictor}); break;
        case fMatteing: addShorts(&out, f.tag, {d.matteing}); break;
        case fPageNumber: addShorts(&out, f.tag, {d.pageNumber[0], d.pageNumber[1]}); break;
        case fRowsPerStrip: addLongs(&out, f.tag, {d.rowsPerStrip}); break;
        case fGroup3Options: addLongs(&out, f.tag, {d.group3Options}); break;
        case fGroup4Options: addLongs(&out, f.tag, {d.group4Options}); break;
        case fStripOffsets: addLongs(&out, f.tag, d.stripOffset); break;
        case fStripByteCounts: addLongs(&out, f.tag, d.stripByteCount); break;
        case fXResolution: addRational(&out, f.tag, d.xResolution); break;
        case fYResolution: addRational(&out, f.tag, d.yResolution); break;
        case fXPosition: addRational(&out, f.tag, d.xPosition); break;
        case fYPosition: addRational(&out, f.tag, d.yPosition); break;
        case fGrayResponseCurve: addShorts(&out, f.tag, d.grayResponseCurve); break;
        case fColorResponseCurve: addShorts(&out, f.tag, joined(d.colorResponseCurve)); break;
        case fColorMap: addShorts(&out, f.tag, joined(d.colorMap)); break;
        default:
            // Text fields have no case of their own. textFieldOf returns -1 for anything else, and
            // then nothing is added.
            if (int t = textFieldOf(f.bit); t >= 0)
                addText(&out, f.tag, d.text[t]);
            break;
        }
    }
    return out;
}

// Points the chain at the directory: from the header when it names none,
// else from the last directory of the chain.
bool linkDirectory(TIFF* tif, std::uint32_t offset)
{
    const char* module = tif->name.c_str();
    // A known place for the link is simply overwritten, with no walk along the chain.
    if (tif->linkAt != 0) {
        putU32(tif->file, tif->linkAt, offset);
        return true;
    }
    // Bytes 4 to 7 of the header hold the offset of the first directory, 0 if there is none.
    if (fileU32(tif, 4) == 0) {
        putU32(tif->file, 4, offset);
        return true;
    }
    std::uint32_t at = fileU32(tif, 4);
    // A ring of directories would walk for ever: no chain is longer than
    // the file has room for directories.
    for (std::size_t hops = 0; hops <= tif->file.size() / 14; ++hops) {
        // Offsets in the chain come from the file, so each is checked before the count there is
        // read.
        if (at > tif->file.size() || tif->file.size() - at < 2) {
            TIFFError(module, 98, 33);
            return false;
        }
        // The link follows the entries: a directory at 8 with 10 entries has it at 8 + 2 + 120 =
        // 130.
        std::size_t next = at + 2 + 12ull * fileU16(tif, at);
        if (next > tif->file.size() || tif->file.size() - next < 4) {
            TIFFError(module, 98, 34);
            return false;
        }
        std::uint32_t following = fileU32(tif, next);
        // A link of 0 marks the last directory, and the new offset takes its place.
        if (following == 0) {
            putU32(tif->file, next, offset);
            return true;
        }
        at = following;
    }
    TIFFError(module, 98, 35);
    return false;
}

}  // namespace

// Appends tif->dir to the file as a new directory and then hooks it into the chain. Strip offsets
// and sizes must be final by then, since they are written as they stand. If linking fails, the
// appended bytes stay in the file but tif->directoryOffset is not changed.
bool writeDirectory(TIFF* tif)
{
    std::vector<OutEntry> entries = entriesOf(tif->dir);
    std::vector<unsigned char>& file = tif->file;
    if (file.size() & 1)
        file.push_back(0);
    const std::uint32_t offset = static_cast<std::uint32_t>(file.size());
    const std::size_t entriesBytes = 2 + 12 * entries.size() + 4;
    // Makes room for the whole directory first, so that values appended later land after it. The
    // new bytes are zero, which also fills the unused part of short values.
    file.resize(offset + entriesBytes);
    putU16(file, offset, static_cast<unsigned>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OutEntry& e = entries[i];
        std::size_t at = offset + 2 + 12 * i;
        putU16(file, at, e.tag);
        putU16(file, at + 2, e.type);
        putU32(file, at + 4, e.count);
        // Short values go at the start of the four bytes; one short leaves the last two at 0.
        if (e.values.size() <= 4) {
            for (std::size_t b = 0; b < e.values.size(); ++b)
                file[at + 8 + b] = e.values[b];
        } else {
            // Needed before each value, as the one before may have an odd length: the text "abcd"
            // with its closing zero takes 5 bytes.
            if (file.size() & 1)
                file.push_back(0);
            // The size is read before the insert, so it is the offset at which the values will
            // begin.
            putU32(file, at + 8, static_cast<std::uint32_t>(file.size()));
            file.insert(file.end(), e.values.begin(), e.values.end());
        }
    }
    putU32(file, offset + entriesBytes - 4, tif->nextDirectory);
    // Done last, so the chain never points at a directory that is still being filled in.
    if (!linkDirectory(tif, offset))
        return false;
    tif->directoryOffset = offset;
    return true;
}

}  // namespace tiff
