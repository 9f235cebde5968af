// Reading a directory: every count, offset and size is checked against
// the file before it is used, and an image is refused when its sides,
// samples or strips are beyond what the readers size buffers for.
#include <algorithm>

#include "output/tiffprivate.h"

namespace tiff {

namespace {

// Sides within 16 bits also fit the shorts in which entriesOf writes them. At all three limits a
// row has 65535 * 16 * 4 = 4194240 bits, so scanlineSize cannot overflow even a 32-bit long.
constexpr std::uint32_t mostSide = 65535;
constexpr unsigned mostBits = 16;
constexpr unsigned mostSamples = 4;

// Turns a type number into a bit, so that one word can list all the types a field accepts.
constexpr unsigned bit(unsigned type) { return 1u << type; }
constexpr unsigned shortOrLong = bit(typeShort) | bit(typeLong);

// Each row gives the tag, the name for messages, the bit in Directory::present, the types accepted
// on reading and the type used on writing. Rows stay in ascending tag order because entriesOf
// writes entries in table order. An fIgnored row keeps a known tag from being warned about as
// unknown.
const FieldInfo fields[] = {
    {TIFFTAG_SUBFILETYPE, "SubfileType", fSubfileType, shortOrLong, typeLong},
    {TIFFTAG_OSUBFILETYPE, "OldSubfileType", fIgnored, bit(typeShort), typeShort},
    {TIFFTAG_IMAGEWIDTH, "ImageWidth", fImageWidth, shortOrLong, typeShort},
    {TIFFTAG_IMAGELENGTH, "ImageLength", fImageLength, shortOrLong, typeShort},
    {TIFFTAG_BITSPERSAMPLE, "BitsPerSample", fBitsPerSample, bit(typeShort), typeShort},
    {TIFFTAG_COMPRESSION, "Compression", fCompression, bit(typeShort), typeShort},
    {TIFFTAG_PHOTOMETRIC, "PhotometricInterpretation", fPhotometric, bit(typeShort), typeShort},
    {TIFFTAG_THRESHHOLDING, "Threshholding", fThreshholding, bit(typeShort), typeShort},
    {TIFFTAG_CELLWIDTH, "CellWidth", fIgnored, ~0u, typeShort},
    {TIFFTAG_CELLLENGTH, "CellLength", fIgnored, ~0u, typeShort},
    {TIFFTAG_FILLORDER, "FillOrder", fIgnored, ~0u, typeShort},
    {TIFFTAG_DOCUMENTNAME, "DocumentName", fDocumentName, bit(typeAscii), typeAscii},
    {TIFFTAG_IMAGEDESCRIPTION, "ImageDescription", fImageDescription, bit(typeAscii), typeAscii},
    {TIFFTAG_MAKE, "Make", fMake, bit(typeAscii), typeAscii},
    {TIFFTAG_MODEL, "Model", fModel, bit(typeAscii), typeAscii},
    {TIFFTAG_STRIPOFFSETS, "StripOffsets", fStripOffsets, shortOrLong, typeLong},
    {TIFFTAG_ORIENTATION, "Orientation", fOrientation, bit(typeShort), typeShort},
    {TIFFTAG_SAMPLESPERPIXEL, "SamplesPerPixel", fSamplesPerPixel, bit(typeShort), typeShort},
    {TIFFTAG_ROWSPERSTRIP, "RowsPerStrip", fRowsPerStrip, shortOrLong, typeLong},
    {TIFFTAG_STRIPBYTECOUNTS, "StripByteCounts", fStripByteCounts, shortOrLong, typeLong},
    {TIFFTAG_MINSAMPLEVALUE, "MinSampleValue", fMinSampleValue, bit(typeShort), typeShort},
    {TIFFTAG_MAXSAMPLEVALUE, "MaxSampleValue", fMaxSampleValue, bit(typeShort), typeShort},
    {TIFFTAG_XRESOLUTION, "XResolution", fXResolution, bit(typeRational), typeRational},
    {TIFFTAG_YRESOLUTION, "YResolution", fYResolution, bit(typeRational), typeRational},
    {TIFFTAG_PLANARCONFIG, "PlanarConfiguration", fPlanarConfig, bit(typeShort), typeShort},
    {TIFFTAG_PAGENAME, "PageName", fPageName, bit(typeAscii), typeAscii},
    {TIFFTAG_XPOSITION, "XPosition", fXPosition, bit(typeRational), typeRational},
    {TIFFTAG_YPOSITION, "YPosition", fYPosition, bit(typeRational), typeRational},
    {TIFFTAG_FREEOFFSETS, "FreeOffsets", fIgnored, ~0u, typeLong},
    {TIFFTAG_FREEBYTECOUNTS, "FreeByteCounts", fIgnored, ~0u, typeLong},
    {TIFFTAG_GRAYRESPONSEUNIT, "GrayResponseUnit", fGrayResponseUnit, bit(typeShort), typeShort},
    {TIFFTAG_GRAYRESPONSECURVE, "GrayResponseCurve", fGrayResponseCurve, bit(typeShort), typeShort},
    {TIFFTAG_GROUP3OPTIONS, "Group3Options", fGroup3Options, bit(typeLong), typeLong},
    {TIFFTAG_GROUP4OPTIONS, "Group4Options", fGroup4Options, bit(typeLong), typeLong},
    {TIFFTAG_RESOLUTIONUNIT, "ResolutionUnit", fResolutionUnit, bit(typeShort), typeShort},
    {TIFFTAG_PAGENUMBER, "PageNumber", fPageNumber, bit(typeShort), typeShort},
    {TIFFTAG_COLORRESPONSEUNIT, "ColorResponseUnit", fColorResponseUnit, bit(typeShort), typeShort},
    {TIFFTAG_COLORRESPONSECURVE, "ColorResponseCurve", fColorResponseCurve, bit(typeShort), typeShort},
    {TIFFTAG_SOFTWARE, "Software", fSoftware, bit(typeAscii), typeAscii},
    {TIFFTAG_DATETIME, "DateTime", fDateTime, bit(typeAscii), typeAscii},
    {TIFFTAG_ARTIST, "Artist", fArtist, bit(typeAscii), typeAscii},
    {TIFFTAG_HOSTCOMPUTER, "HostComputer", fHostComputer, bit(typeAscii), typeAscii},
    {TIFFTAG_PREDICTOR, "Predictor", fPredictor, bit(typeShort), typeShort},
    {TIFFTAG_COLORMAP, "ColorMap", fColorMap, bit(typeShort), typeShort},
    {TIFFTAG_MATTEING, "Matteing", fMatteing, bit(typeShort), typeShort},
};

// Stops at n even without a closing zero, since text in a file may lack one and strlen would run
// on beyond the value.
std::size_t textLength(const char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && s[i])
        ++i;
    return i;
}

// One entry of the directory, its values located and checked.
struct DirEntry {
    unsigned tag, type;
    std::uint32_t count;
    std::size_t valueAt;  // where the values are in the file
};

// Reads values straight from the file, with no checks of its own: readDirectory must already have
// found the whole value in the file, and an index must be below count. It keeps a reference to the
// entry, which has to outlive it.
class EntryValues {
public:
    EntryValues(const TIFF* tif, const DirEntry& e) : tif_(tif), e_(e) {}
    std::uint32_t integer(std::uint32_t i) const
    {
        std::size_t at = e_.valueAt + static_cast<std::size_t>(i) * dataTypeSize(e_.type);
        // Signed types are not sign-extended: a signed byte of 0xFF comes back as 255.
        switch (e_.type) {
        case typeByte:
        case typeSByte:
        case typeUndefined: return tif_->file[at];
        case typeShort:
        case typeSShort: return fileU16(tif_, at);
        default: return fileU32(tif_, at);
        }
    }
    float rational(std::uint32_t i) const
    {
        // A rational takes 8 bytes, the numerator first and then the denominator.
        std::size_t at = e_.valueAt + static_cast<std::size_t>(i) * 8;
        std::uint32_t num = fileU32(tif_, at), den = fileU32(tif_, at + 4);
        // A zero denominator gives 0 instead of a division by zero. The division is done in double
        // because a float cannot hold every 32-bit integer.
        return den == 0 ? 0.0f : static_cast<float>(static_cast<double>(num) / den);
    }
    std::vector<std::uint16_t> shorts() const
    {
        std::vector<std::uint16_t> v(e_.count);
        // The curves and the colour map read this way accept only typeShort, so the cast loses
        // nothing.
        for (std::uint32_t i = 0; i < e_.count; ++i)
            v[i] = static_cast<std::uint16_t>(integer(i));
        return v;
    }
    std::string text() const
    {
        const char* at = reinterpret_cast<const char*>(tif_->file.data() + e_.valueAt);
        // Anything after the first zero byte within the value is dropped.
        return std::string(at, textLength(at, e_.count));
    }

private:
    const TIFF* tif_;
    const DirEntry& e_;
};

}  // namespace

// Bytes per value. Unknown types count as 1 too, so a type has to be checked against the field
// table before the size is relied on.
unsigned dataTypeSize(unsigned type)
{
    switch (type) {
    case typeShort:
    case typeSShort: return 2;
    case typeLong:
    case typeSLong:
    case typeFloat: return 4;
    case typeRational:
    case typeSRational:
    case typeDouble: return 8;
    default: return 1;
    }
}

// Maps a field's bit to its slot in Directory::text, for the reader and the writer alike; -1 means
// the field is not text. The list must name textFieldCount fields, since a missing one would be 0
// and match whichever field has bit 0.
int textFieldOf(int bit)
{
    static const int bits[textFieldCount] = {
        fDocumentName, fImageDescription, fMake, fModel, fPageName, fSoftware, fDateTime, fArtist, fHostComputer};
    for (int t = 0; t < textFieldCount; ++t)
        if (bits[t] == bit)
            return t;
    return -1;
}

// The table is static and in the order in which entries are to be written.
const FieldInfo* fieldTable(int* count)
{
    *count = static_cast<int>(sizeof fields / sizeof fields[0]);
    return fields;
}

// Returns null for a tag the table does not know.
const FieldInfo* findField(unsigned tag)
{
    for (const FieldInfo& f : fields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

// The values that hold when a file does not give the field. No present bit is set, so entriesOf
// does not write them out as if they had been given.
void directoryDefaults(Directory* d)
{
    *d = Directory{};
    d->bitsPerSample = 1;
    d->compression = COMPRESSION_NONE;
    d->threshholding = 1;
    d->orientation = 1;
    d->samplesPerPixel = 1;
    // Far more rows than any image accepted here has, so it stands for one strip holding
    // everything.
    d->rowsPerStrip = 0xFFFFFFF;
    d->resolutionUnit = 2;
    d->planarConfig = PLANARCONFIG_CONTIG;
    d->grayResponseUnit = 2;
    d->colorResponseUnit = 2;
    d->predictor = 1;
}

// Bytes in one row, rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes. Three 8-bit
// samples make a 10-pixel row 30 bytes when interleaved, but 10 when each sample has its own
// plane.
long scanlineSize(const Directory& d)
{
    long bits = static_cast<long>(d.bitsPerSample) * static_cast<long>(d.width);
    if (d.planarConfig == PLANARCONFIG_CONTIG)
        bits *= d.samplesPerPixel;
    return (bits + 7) / 8;
}

// Fills tif->dir from the directory at offset. It first gathers the usable entries, then settles
// the fields that fix the strips, then takes the rest. On false an error has been reported and
// tif->dir may be partly filled.
bool readDirectory(TIFF* tif, std::uint32_t offset)
{
    const char* module = tif->name.c_str();
    const std::size_t size = tif->file.size();
    // The order of the tests matters: size - offset is unsigned and would wrap to a huge number if
    // offset were beyond the end.
    if (offset == 0 || offset > size || size - offset < 2) {
        TIFFError(module, 98, 1, static_cast<long>(offset));
        return false;
    }
    const unsigned entryCount = fileU16(tif, offset);
    // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte link to the next one.
    // The entries must all be in the file before any is read.
    if (size - offset - 2 < 12ull * entryCount) {
        TIFFError(module, 98, 4);
        return false;
    }
    const std::size_t after = offset + 2 + 12ull * entryCount;
    // A file that ends before the link is taken as having no further directory.
    tif->nextDirectory = size - after >= 4 ? fileU32(tif, after) : 0;
    Directory& d = tif->dir;
    // Clears whatever an earlier directory left in tif->dir.
    directoryDefaults(&d);

    // Entries whose values lie in the file; others are refused outright.
    std::vector<DirEntry> entries;
    unsigned lastTag = 0;
    for (unsigned i = 0; i < entryCount; ++i) {
        std::size_t at = offset + 2 + 12ull * i;
        // The value is first taken to be in the last four bytes of the entry; valueAt is changed
        // below if they turn out to be an offset.
        DirEntry e{fileU16(tif, at), fileU16(tif, at + 2), fileU32(tif, at + 4), at + 8};
        // Wrong order only earns a warning because nothing below relies on the order of tags.
        if (e.tag < lastTag)
            TIFFWarning(module, 98, 5, static_cast<long>(e.tag));
        lastTag = e.tag;
        const FieldInfo* f = findField(e.tag);
        if (f == nullptr) {
            TIFFWarning(module, 98, 6, static_cast<long>(e.tag));
            continue;
        }
        if (f->bit == fIgnored)
            continue;
        // The range test comes first because the type is any 16-bit number from the file, and
        // shifting by 32 or more is undefined.
        if (e.type > typeDouble || !(f->readTypes & (1u << e.type))) {
            TIFFWarning(module, 98, 7, f->name, static_cast<long>(e.type));
            continue;
        }
        // Worked out in 64 bits: 0x40000000 longs are 4 GiB, which 32 bits would turn into 0 and
        // let through as a small value.
        std::uint64_t bytes = static_cast<std::uint64_t>(e.count) * dataTypeSize(e.type);
        // Values of up to 4 bytes sit in the entry itself, such as two shorts. Three shorts take
        // 6, so the entry holds their offset instead.
        if (bytes > 4) {
            std::uint32_t valueAt = fileU32(tif, at + 8);
            if (valueAt > size || size - valueAt < bytes) {
                TIFFError(module, 98, 17, f->name);
                return false;
            }
            e.valueAt = valueAt;
        }
        // With empty entries left out, value 0 can be read from whatever find returns.
        if (e.count == 0) {
            TIFFWarning(module, 98, 7, f->name, static_cast<long>(e.type));
            continue;
        }
        entries.push_back(e);
    }
    // If a tag is repeated, the first entry counts. The pointer stays valid because entries no
    // longer grows.
    auto find = [&](unsigned tag) -> const DirEntry* {
        for (const DirEntry& e : entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    };
    // There are more than 32 fields, so the shift has to be done on a 64-bit one.
    auto setBit = [&](int b) { d.present |= 1ull << b; };

    // The fields that fix the strips come first.
    const DirEntry* e;
    if ((e = find(TIFFTAG_IMAGEWIDTH)))
        d.width = EntryValues(tif, *e).integer(0), setBit(fImageWidth);
    if ((e = find(TIFFTAG_IMAGELENGTH)) == nullptr) {
        TIFFError(module, 98, 13, "ImageLength");
        return false;
    }
    d.length = EntryValues(tif, *e).integer(0), setBit(fImageLength);
    // Only the first value is read and taken for all samples; entriesOf writes it back once for
    // each sample.
    if ((e = find(TIFFTAG_BITSPERSAMPLE)))
        d.bitsPerSample = static_cast<std::uint16_t>(EntryValues(tif, *e).integer(0)), setBit(fBitsPerSample);
    if ((e = find(TIFFTAG_SAMPLESPERPIXEL)))
        d.samplesPerPixel = static_cast<std::uint16_t>(EntryValues(tif, *e).integer(0)), setBit(fSamplesPerPixel);
    if ((e = find(TIFFTAG_ROWSPERSTRIP))) {
        d.rowsPerStrip = EntryValues(tif, *e).integer(0), setBit(fRowsPerStrip);
    } else {
        // Without the field the whole image is one strip. The present bit stays clear because the
        // file did not say so.
        TIFFWarning(module, 98, 9);
        d.rowsPerStrip = d.length;
    }
    if ((e = find(TIFFTAG_PLANARCONFIG))) {
        d.planarConfig = static_cast<std::uint16_t>(EntryValues(tif, *e).integer(0)), setBit(fPlanarConfig);
    } else {
        TIFFWarning(module, 98, 8);
    }
    // Beyond the upper limits, this keeps out a length of 0, which would make rowsPerStrip 0 and
    // the division below fail.
    if (d.width == 0 || d.width > mostSide || d.length == 0 || d.length > mostSide) {
        TIFFError(module, 98, 14, static_cast<long>(d.width), static_cast<long>(d.length));
        return false;
    }
    // This also bounds the shifts of 1u by bitsPerSample further down.
    if (d.bitsPerSample == 0 || d.bitsPerSample > mostBits) {
        TIFFError(module, 98, 15, static_cast<long>(d.bitsPerSample));
        return false;
    }
    // The sample count multiplies the number of strips below, so it has to be settled before that.
    if (d.samplesPerPixel == 0 || d.samplesPerPixel > mostSamples) {
        TIFFError(module, 98, 16, static_cast<long>(d.samplesPerPixel));
        return false;
    }
    if (d.planarConfig != PLANARCONFIG_CONTIG && d.planarConfig != PLANARCONFIG_SEPARATE) {
        TIFFError(module, 98, 19, static_cast<long>(d.planarConfig));
        return false;
    }
    // Cutting to the image length also keeps the sum in the next line from overflowing when the
    // file gives a huge value.
    if (d.rowsPerStrip == 0 || d.rowsPerStrip > d.length)
        d.rowsPerStrip = d.length;
    // Rounds up so that a short last strip counts: 100 rows in strips of 30 give 129 / 30 = 4, the
    // last one with 10 rows.
    d.stripsPerImage = (d.length + d.rowsPerStrip - 1) / d.rowsPerStrip;
    // With separate planes each sample has its own set of strips, so 4 strips and 3 samples make
    // 12.
    const std::uint32_t strips = d.stripsPerImage * (d.planarConfig == PLANARCONFIG_SEPARATE ? d.samplesPerPixel : 1u);

    if ((e = find(TIFFTAG_STRIPOFFSETS)) == nullptr) {
        TIFFError(module, 98, 13, "StripOffsets");
        return false;
    }
    // Only an exact match is accepted, which keeps the indexes in the loop below within the
    // checked values.
    if (e->count != strips) {
        TIFFError(module, 98, 10, static_cast<long>(e->count), static_cast<long>(strips));
        return false;
    }
    d.stripOffset.resize(strips);
    for (std::uint32_t i = 0; i < strips; ++i)
        d.stripOffset[i] = EntryValues(tif, *e).integer(i);
    setBit(fStripOffsets);
    if ((e = find(TIFFTAG_STRIPBYTECOUNTS))) {
        if (e->count != strips) {
            TIFFError(module, 98, 11, static_cast<long>(e->count), static_cast<long>(strips));
            return false;
        }
        d.stripByteCount.resize(strips);
        for (std::uint32_t i = 0; i < strips; ++i)
            d.stripByteCount[i] = EntryValues(tif, *e).integer(i);
        setBit(fStripByteCounts);
    } else if (strips == 1) {
        // The strip is what the file holds besides header, directory and
        // the values of its fields.
        std::uint64_t others = 8 + 2 + 12ull * entryCount + 4;
        // Entries that were skipped above are not in this list, so values they keep elsewhere in
        // the file are counted as part of the strip.
        for (const DirEntry& x : entries) {
            std::uint64_t bytes = static_cast<std::uint64_t>(x.count) * dataTypeSize(x.type);
            if (bytes > 4)
                others += bytes;
        }
        d.stripByteCount.assign(1, size > others ? static_cast<std::uint32_t>(size - others) : 0);
        TIFFWarning(module, 98, 12);
    } else {
        TIFFError(module, 98, 13, "StripByteCounts");
        return false;
    }
    // From here on each strip lies wholly within the file. The estimated size goes through the
    // same test, so it is refused if it reaches past the end from the strip's offset.
    for (std::uint32_t i = 0; i < strips; ++i) {
        if (d.stripOffset[i] > size || size - d.stripOffset[i] < d.stripByteCount[i]) {
            TIFFError(module, 98, 18, static_cast<long>(i));
            return false;
        }
    }

    // Takes the remaining fields. Unlike find, this loop lets the last of several entries with the
    // same tag win.
    for (const DirEntry& x : entries) {
        EntryValues v(tif, x);
        // Never null, because only tags found in the table were put into entries.
        const FieldInfo* f = findField(x.tag);
        switch (f->bit) {
        case fSubfileType: d.subfileType = v.integer(0); break;
        case fCompression: d.compression = static_cast<std::uint16_t>(v.integer(0)); break;
        case fPhotometric: d.photometric = static_cast<std::uint16_t>(v.integer(0)); break;
        case fThreshholding: d.threshholding = static_cast<std::uint16_t>(v.integer(0)); break;
        case fDocumentName:
        case fImageDescription:
        case fMake:
        case fModel:
        case fPageName:
        case fSoftware:
        case fDateTime:
        case fArtist:
        case fHostComputer: {
            // The cases above are exactly the fields textFieldOf knows, so the index cannot be -1.
            d.text[textFieldOf(f->bit)] = v.text();
            break;
        }
        case fOrientation: d.orientation = static_cast<std::uint16_t>(v.integer(0)); break;
        case fMinSampleValue: d.minSampleValue = static_cast<std::uint16_t>(v.integer(0)); break;
        case fMaxSampleValue: d.maxSampleValue = static_cast<std::uint16_t>(v.integer(0)); break;
        case fXResolution: d.xResolution = v.rational(0); break;
        case fYResolution: d.yResolution = v.rational(0); break;
        case fXPosition: d.xPosition = v.rational(0); break;
        case fYPosition: d.yPosition = v.rational(0); break;
        case fResolutionUnit: d.resolutionUnit = static_cast<std::uint16_t>(v.integer(0)); break;
        case fGrayResponseUnit: d.grayResponseUnit = static_cast<std::uint16_t>(v.integer(0)); break;
        case fColorResponseUnit: d.colorResponseUnit = static_cast<std::uint16_t>(v.integer(0)); break;
        case fGroup3Options: d.group3Options = v.integer(0); break;
        case fGroup4Options: d.group4Options = v.integer(0); break;
        case fPredictor: d.predictor = static_cast<std::uint16_t>(v.integer(0)); break;
        case fMatteing: d.matteing = static_cast<std::uint16_t>(v.integer(0)); break;
        case fPageNumber:
            d.pageNumber[0] = static_cast<std::uint16_t>(v.integer(0));
            // A file that gives only the page number leaves the second value at 0.
            d.pageNumber[1] = x.count > 1 ? static_cast<std::uint16_t>(v.integer(1)) : 0;
            break;
        case fGrayResponseCurve:
        case fColorResponseCurve:
        case fColorMap: {
            // One entry for each possible sample value, so 8 bits need 256, or 768 for the three
            // colour tables. This relies on bitsPerSample having been settled before the loop.
            const std::uint32_t entriesPerTable = 1u << d.bitsPerSample;
            const int tables = f->bit == fGrayResponseCurve ? 1 : 3;
            if (x.count != entriesPerTable * tables) {
                TIFFWarning(module, 98, 20, f->name, static_cast<long>(x.count));
                // Goes on to the next entry without reaching setBit, so a table of the wrong size
                // counts as absent.
                continue;
            }
            std::vector<std::uint16_t> all = v.shorts();
            if (f->bit == fGrayResponseCurve) {
                d.grayResponseCurve = all;
            } else {
                std::vector<std::uint16_t>* out = f->bit == fColorMap ? d.colorMap : d.colorResponseCurve;
                // The three tables lie one after another in the file; joined puts them back
                // together in the same order on writing.
                for (int t = 0; t < 3; ++t)
                    out[t].assign(all.begin() + t * entriesPerTable, all.begin() + (t + 1) * entriesPerTable);
            }
            break;
        }
        default: continue;  // taken above
        }
        // Marks the field as given by the file, which is what makes entriesOf write it again.
        setBit(f->bit);
    }
    // The default depends on the depth: 255 for 8 bits, 65535 for 16. The present bit stays clear.
    if (!(d.present & (1ull << fMaxSampleValue)))
        d.maxSampleValue = static_cast<std::uint16_t>((1u << d.bitsPerSample) - 1);
    if (!(d.present & (1ull << fCompression)))
        d.compression = COMPRESSION_NONE;
    // Set only once the whole directory has been accepted.
    tif->flags |= flagDirRead;
    return true;
}

}  // namespace tiff
