// The material and mapping readers on any bytes. The first byte chooses
// the reader. The stored forms start from the written form of a record of
// some kind, which the bytes then edit item by item (an item dropped,
// replaced, followed by another, or its value changed), so that the walk
// meets both nearly right and badly broken data. What reads is written,
// read and written again: the two written forms are equal. The attribute
// list, surface and colour texts and the binary chunks come from the bytes
// as they are.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/mapping.h"
#include "drawingdata/material.h"
#include "drawingdata/materialxdata.h"
#include "drawingdata/procparams.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/shaderinserts.h"
#include "drawingdata/xdwalk.h"
#include "fuzz/scratch.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/xdbinary.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/xdata.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

// A cursor over the input that never runs past its end: once empty, byte() gives 0 for ever. Loops
// over it therefore need a count or a test of empty() to finish.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The cast gives the full signed range, so two bytes of 0xFF make -1.
    int int16() { return static_cast<int16_t>(byte() << 8 | byte()); }
    // Three selector bytes in four give eighths between -16 and 15.875, for instance 20 gives 2.5.
    // These are exact in float as well as double, so storing them in either loses nothing. An
    // exhausted input takes the other path and gives 0.0.
    double real()
    {
        // Mostly small values, sometimes any bits (NaN, infinities, huge).
        if (byte() % 4 != 0)
            return static_cast<int8_t>(byte()) / 8.0;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // The length byte counts directly up to 254; only 255 stands for the longest length.
    // Characters run from 32 to 126, so blanks, quotes and brackets, which parsers treat
    // specially, all occur.
    std::string text(size_t longest = 300)
    {
        size_t n = byte();
        if (n == 255)
            n = longest;
        std::string s;
        for (size_t i = 0; i < n && !empty(); ++i)
            s.push_back(static_cast<char>(byte() % 95 + 32));
        return s;
    }
    // Takes the bytes unchanged, zeros included, so a caller that passes c_str() on shows its
    // reader only the part before the first zero.
    std::string rest()
    {
        std::string s;
        while (!empty())
            s.push_back(static_cast<char>(byte()));
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// One binary chunk of any length (the writer's are at most 127 bytes).
void chunkItem(XdOut& out, const std::vector<unsigned char>& bytes)
{
    tvResbuf* item = tvutNewRb(TVG_XD_BINARY);
    // The extra byte keeps the request above zero for an empty chunk, so an empty chunk does not
    // depend on what an allocation of size 0 returns. The item owns this memory, and length holds
    // the true size without the extra byte.
    item->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(bytes.size() + 1));
    // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(item->value.binary.bytes, bytes.data(), bytes.size());
    item->value.binary.length = static_cast<int32_t>(bytes.size());
    xdOutItem(out, item, 0);
}

// Names the broken rule on stderr before aborting. It does not return, so callers need no way out
// after it.
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A new item of one of the kinds a stored record holds.
void newItem(XdOut& out, Bytes& b)
{
    switch (b.byte() % 9) {
    case 0: xdOutOpen(out); break;
    case 1: xdOutClose(out); break;
    case 2: xdOutInt16(out, b.int16()); break;
    // Multiplying by 65537 repeats the 16-bit value in both halves: 1 becomes 65537 and 32767
    // becomes 2147450879. The product is formed in 64 bits because -32768 times 65537 lies outside
    // the 32-bit range.
    case 3: xdOutInt32(out, static_cast<int32_t>(int64_t{b.int16()} * 65537)); break;
    case 4: xdOutReal(out, b.real()); break;
    case 5: xdOutText(out, b.text().c_str()); break;
    case 6: {
        double p[3] = {b.real(), b.real(), b.real()};
        xdOutPoint(out, b.byte() % 2 ? TVG_XD_POINT : TVG_XD_WORLD_POS, p);
        break;
    }
    case 7: {
        // Lengths run from 0 to 139, so blocks fall on both sides of the writer's limit of 127.
        std::vector<unsigned char> block(b.byte() % 140);
        for (unsigned char& c : block)
            c = b.byte();
        chunkItem(out, block);
        break;
    }
    default: xdOutItem(out, tvutBuildList(TVG_XD_APP, b.byte() % 2 ? materialApp : mappingApp, 0), 0); break;
    }
}

// The item with its value changed, keeping its code.
void changedItem(XdOut& out, const tvResbuf* item, Bytes& b)
{
    switch (item->code) {
    // Half of the changes take any 16-bit value; the other half stay between -2 and 5, close to
    // small counts and kind numbers, so that the walk often gets beyond this item.
    case TVG_XD_INT16: xdOutInt16(out, b.byte() % 2 ? b.int16() : b.byte() % 8 - 2); break;
    case TVG_XD_INT32: xdOutInt32(out, b.int16()); break;
    case TVG_XD_REAL: xdOutReal(out, b.real()); break;
    case TVG_XD_POINT:
    case TVG_XD_WORLD_POS: {
        double p[3] = {b.real(), b.real(), b.real()};
        xdOutPoint(out, item->code, p);
        break;
    }
    case TVG_XD_STRING: xdOutText(out, b.text().c_str()); break;
    // Brackets, chunks and application names have no value varied here, so an item of a freshly
    // chosen kind takes their place.
    default: newItem(out, b);
    }
}

// The written list edited by the bytes; the (-3) marker stays first.
tvResbuf* edited(const tvResbuf* written, Bytes& b)
{
    XdOut out;
    // The marker is made anew here, and the loop below skips the one at index 0 of the written
    // list, so exactly one stays in front and no edit can touch it.
    xdOutItem(out, tvutBuildList(TVG_XDATA, 0), 0);
    const int edits = b.byte() % 6;
    std::vector<int> at;
    int length = 0;
    for (const tvResbuf* item = written; item != nullptr; item = item->next)
        ++length;
    // The places are drawn before any edit takes its bytes. With 10 items, a drawn number of 20
    // gives 1 + 20 % 9 = 3. A list of one item or none gives 0, a place the loop never edits.
    for (int e = 0; e < edits; ++e)
        at.push_back(length > 1 ? 1 + (b.byte() << 8 | b.byte()) % (length - 1) : 0);
    int index = 0;
    for (const tvResbuf* item = written; item != nullptr; item = item->next, ++index) {
        if (index == 0)
            continue;
        bool kept = true;
        // If several edits fall on one item, the first one found is carried out and the break
        // after the switch drops the others, so an item is edited at most once.
        for (int e = 0; e < edits; ++e) {
            if (at[e] != index)
                continue;
            switch (b.byte() % 4) {
            case 0: kept = false; break;  // dropped
            case 1:
                kept = false;
                newItem(out, b);  // replaced
                break;
            case 2:
                kept = false;
                changedItem(out, item, b);
                break;
            default:
                // The original is copied here ahead of the new item, and kept is then cleared so
                // that the copy at the end of the loop does not add it a second time.
                xdOutItem(out, tvutCopyRb(item), 0);
                newItem(out, b);  // followed by another
                kept = false;
                break;
            }
            break;
        }
        // Items are copied and not moved, because the caller releases the written list separately
        // from the edited one.
        if (kept)
            xdOutItem(out, tvutCopyRb(item), 0);
    }
    return out.head;
}

bool sameReal(double a, double b, double tolerance)
{
    // NaN is unequal to itself, so two NaNs have to be matched explicitly; a NaN against a number
    // is a difference.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The test for equality is needed beside the tolerance: two equal infinities have a NaN
    // difference, which no tolerance would accept.
    return a == b || std::fabs(a - b) <= tolerance;
}

// The two lists item by item; reals and points within the tolerance.
void expectSameLists(const tvResbuf* a, const tvResbuf* b, double tolerance)
{
    // The loop ends with the shorter list; the test after it catches what is left over in the
    // longer one.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->code != b->code)
            fail("the second write differs in an item's code");
        switch (a->code) {
        case TVG_XD_INT16:
            if (a->value.i16 != b->value.i16)
                fail("a 16-bit item differs");
            break;
        case TVG_XD_INT32:
            if (a->value.i64 != b->value.i64)
                fail("a 32-bit item differs");
            break;
        case TVG_XD_REAL:
            if (!sameReal(a->value.real, b->value.real, tolerance)) {
                std::fprintf(stderr, "%.17g then %.17g\n", a->value.real, b->value.real);
                fail("a real differs");
            }
            break;
        case TVG_XD_POINT:
        case TVG_XD_WORLD_POS:
            for (int i = 0; i < 3; ++i)
                if (!sameReal(a->value.point[i], b->value.point[i], tolerance)) {
                    std::fprintf(stderr, "%.17g then %.17g\n", a->value.point[i], b->value.point[i]);
                    fail("a point differs");
                }
            break;
        case TVG_XD_BINARY:
            // The lengths are compared first, so memcmp runs only over bytes that both chunks
            // have, and not at all for empty ones.
            if (a->value.binary.length != b->value.binary.length ||
                (a->value.binary.length > 0 &&
                 std::memcmp(a->value.binary.bytes, b->value.binary.bytes, a->value.binary.length) != 0))
                fail("a chunk differs");
            break;
        case TVG_XDATA: break;
        default:
            // A null text and an empty text count as equal. Brackets and application names are
            // compared here too.
            if (std::strcmp(a->value.text ? a->value.text : "", b->value.text ? b->value.text : "") != 0)
                fail("a text differs");
        }
    }
    if (a != nullptr || b != nullptr)
        fail("the second write has another length");
}

// The largest magnitude of the list's reals and points; infinity when one
// is not finite.
double largestValue(const tvResbuf* list)
{
    double largest = 0.0;
    for (const tvResbuf* item = list; item != nullptr; item = item->next) {
        // Values that are not finite are turned into infinity by hand, because fmax ignores a NaN:
        // fmax(1, NaN) is 1, and the NaN would go unnoticed.
        if (item->code == TVG_XD_REAL)
            largest = std::fmax(largest, std::isfinite(item->value.real) ? std::fabs(item->value.real) : INFINITY);
        else if (item->code == TVG_XD_POINT || item->code == TVG_XD_WORLD_POS)
            for (double v : item->value.point)
                largest = std::fmax(largest, std::isfinite(v) ? std::fabs(v) : INFINITY);
    }
    return largest;
}

// Each kind starts from the defaults and adds one feature, so that the written form contains
// groups which a plain material leaves empty or short. The caller releases the record.
MaterialRecord* materialOfKind(Bytes& b)
{
    MaterialRecord* r = materialSetDefaults(materialRecordNew());
    switch (b.byte() % 6) {
    case 0: break;
    case 1: materialSetDiffuseMap(r, "brick.tga", 0.75f); break;
    case 2: {
        GraniteParams p;
        materialGraniteParams(r, &p);
        break;
    }
    case 3: {
        MarbleParams p;
        materialMarbleParams(r, &p);
        break;
    }
    case 4: {
        WoodParams p;
        materialWoodParams(r, &p);
        break;
    }
    default: {
        materialSetOpacityMap(r, "holes.tga", 0.5f);
        // 254 is exactly two chunks of 127, the length at which xdOutBinary adds an empty last
        // chunk. The options entry takes only the first 3 bytes of the same block, which gives a
        // single short chunk.
        unsigned char block[254];
        for (int i = 0; i < 254; ++i)
            block[i] = static_cast<unsigned char>(i);
        r->extensions = procExtEntryNew("RAW", 254, block);
        r->options.extensions = procExtEntryNew("OPT", 3, block);
        break;
    }
    }
    return r;
}

// Writes a source record, edits that list, reads it, then writes, reads and writes again. The two
// later writes are compared with each other and not with the edited list, since the walk may pass
// over items or leave fields alone and so need not reproduce what it was given.
void materialData(Bytes& b)
{
    MaterialRecord* source = materialOfKind(b);
    tvResbuf* written = xdataWriteMaterial(source);
    materialRecordRelease(&source);
    tvResbuf* list = edited(written, b);
    tvutRelRb(written);
    MaterialRecord* first = materialRecordNew();
    // Status 1 means the record was read and 3 that it was refused; the edits may lead to either,
    // but to nothing else.
    const int status = materialRead(list, first);
    tvutRelRb(list);
    if (status == 1) {
        tvResbuf* once = xdataWriteMaterial(first);
        MaterialRecord* second = materialRecordNew();
        // The list now comes straight from the writer, without edits, so a refusal here means that
        // the writer made something its own reader does not accept.
        if (materialRead(once, second) != 1)
            fail("a record that read does not read again");
        tvResbuf* twice = xdataWriteMaterial(second);
        // Materials are compared without tolerance: their reals have to survive writing and
        // reading unchanged.
        expectSameLists(once, twice, 0.0);
        tvutRelRb(twice);
        tvutRelRb(once);
        materialRecordRelease(&second);
    } else if (status != 3) {
        fail("a material read answers neither 1 nor 3");
    }
    // The record is released after a refusal as well, so the reader must leave a partly filled
    // record in a state that can be released.
    materialRecordRelease(&first);
}

// Builds a mapping with 0 to 2 projectors and perhaps one pair. The first projector is planar, the
// second spherical with a procedural part, so both the bare and the extended form get written. The
// caller frees the record.
MappingRecord* mappingOfKind(Bytes& b)
{
    MappingRecord* r = mappingRecordNew();
    r->name = rendStrDup("m");
    optionBlockDefaults(&r->options);
    const int projectors = b.byte() % 3;
    Projector** tail = &r->projectors;
    for (int n = 0; n < projectors; ++n) {
        Projector* p = projectorNew();
        // The scales 2, 2 and 0.5 and the offsets 1, -3 and 4 are all exact in float, and the
        // differing offsets would show up exchanged axes.
        static const float unit[12] = {2, 0, 0, 1, 0, 2, 0, -3, 0, 0, 0.5f, 4};
        std::memcpy(p->matrix, unit, sizeof unit);
        p->mapKind = n == 0 ? mapKindPlanar : mapKindSpherical;
        layerElementSet(&p->u, 1.0f, 0.25f, 1);
        layerElementSet(&p->v, 2.0f, 0.0f, 0);
        p->flags = 2;
        if (n == 1) {
            p->procedural = static_cast<ProjectorProcedural*>(zeroAlloc(sizeof(ProjectorProcedural)));
            p->procedural->className = rendStrDup("VXR_MATERIAL");
            p->procedural->extensions = procExtEntryNew("WOOD", 3, reinterpret_cast<const unsigned char*>("abc"));
        }
        *tail = p;
        // Appending through the tail keeps the planar projector first, the one whose matrix
        // mappingData treats with a tolerance.
        tail = &p->next;
    }
    if (b.byte() % 2) {
        auto* pair = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
        pair->value = 7;
        pair->value2 = 4;
        r->pairs = pair;
    }
    return r;
}

// Takes the same path as materialData, with other status values: 5100 for a mapping that was read
// and -5001 for a refused one.
void mappingData(Bytes& b)
{
    MappingRecord* source = mappingOfKind(b);
    tvResbuf* written = xdataWriteMapping(source);
    mappingRecordFree(&source);
    tvResbuf* list = edited(written, b);
    tvutRelRb(written);
    MappingRecord* first = mappingRecordNew();
    const int status = mappingRead(list, first);
    tvutRelRb(list);
    if (status == 5100) {
        tvResbuf* once = xdataWriteMapping(first);
        MappingRecord* second = mappingRecordNew();
        if (mappingRead(once, second) != 5100)
            fail("a mapping that read does not read again");
        tvResbuf* twice = xdataWriteMapping(second);
        // The first projector's matrix comes back from its four points,
        // through a sum and a difference of each column and the origin: to
        // the precision of the largest value, and not at all once a value
        // is not finite (or the sum overflows).
        const double largest = std::fmax(largestValue(once), largestValue(twice));
        // The tolerance grows with the values but never falls below 1e-6: a largest value of 200
        // allows 0.0002, and one of 0.5 still allows 0.000001. An infinite largest value fails
        // this test, so such lists have to read again but are not compared.
        if (largest < 1e30)
            expectSameLists(once, twice, 1e-6 * std::fmax(1.0, largest));
        tvutRelRb(twice);
        tvutRelRb(once);
        mappingRecordFree(&second);
    } else if (status != -5001) {
        fail("a mapping read answers neither 5100 nor -5001");
    }
    mappingRecordFree(&first);
}

void attributeList(Bytes& b)
{
    std::string text = b.rest();
    ShaderAttribute* list = nullptr;
    if (attributeListParse(text.c_str(), &list) != 1) {
        // A refusal has to leave the pointer null, since a caller that sees the refusal frees
        // nothing.
        if (list != nullptr)
            fail("a refused attribute list hands items out");
        return;
    }
    // The items written back in the module's own form parse to the same.
    std::string again;
    // Code 3 with name a and value b becomes (3 "a" "b"). Names and values are put between the
    // quotes as they are, without escapes.
    for (const ShaderAttribute* a = list; a != nullptr; a = a->next)
        again += "(" + std::to_string(a->code) + " \"" + a->name + "\" \"" + a->value + "\")";
    ShaderAttribute* second = nullptr;
    if (attributeListParse(again.c_str(), &second) != 1)
        fail("an attribute list written back does not parse");
    const ShaderAttribute* x = list;
    const ShaderAttribute* y = second;
    // Order counts as well as content: the items are compared pairwise, and the test after the
    // loop catches a differing count.
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
        if (x->code != y->code || std::strcmp(x->name, y->name) != 0 || std::strcmp(x->value, y->value) != 0)
            fail("an attribute list written back parses to other items");
    if (x != nullptr || y != nullptr)
        fail("an attribute list written back parses to another count");
    attributeListFree(&second);
    attributeListFree(&list);
}

void surfaceText(Bytes& b)
{
    // The 140 applies only to a length byte of 255; a byte of 254 still asks for 254 characters.
    std::string text = b.text(140);
    // The buffer fits the text and its terminator exactly, so "abc" is passed with size 4. The
    // parser works on this writable copy and has no spare room behind it.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* argument = nullptr;
    surfaceTextParse(buffer.data(), buffer.size(), &argument);
    if (std::strlen(buffer.data()) >= buffer.size())
        fail("the surface text ran past its buffer");
    // The argument stays null if the parser found none; otherwise it belongs to the caller and is
    // freed here.
    rendFreeNull(&argument);
}

// The values read are not examined; the point is that any text, empty or malformed, is dealt with
// inside three doubles.
void colourText(Bytes& b)
{
    std::string text = b.text(200);
    double colour[3];
    shaderColourRead(text.c_str(), colour);
}

void binaryChunks(Bytes& b)
{
    const int count = b.byte() % 300;
    XdOut out;
    std::string all;
    for (int n = b.byte() % 5; n > 0; --n) {
        // A remainder of 0 puts a 16-bit item into the list. An exhausted input also gives 0, so a
        // list cut short by its input ends in such items.
        if (b.byte() % 8 == 0) {
            xdOutInt16(out, b.int16());  // a value where a chunk belongs
            continue;
        }
        std::vector<unsigned char> chunk(b.byte() % 200);
        for (unsigned char& c : chunk)
            c = b.byte();
        // Collects the bytes in list order as the expected result; the 16-bit items add nothing to
        // it.
        all.append(chunk.begin(), chunk.end());
        chunkItem(out, chunk);
    }
    // The destination is exactly the count, so that a copy past it is seen.
    std::vector<unsigned char> destination(static_cast<size_t>(count));
    // The missing code is shared state: a mark left by an earlier read could affect this one, and
    // the second clearing keeps this read's mark from the next input.
    xdClearMissingCode();
    const tvResbuf* after = xdataReadBinary(count, destination.data(), out.head);
    // Only an answer that is not null is judged. For a count of 200 and chunks of 127 and 100
    // bytes, 227 bytes were offered and the first 200 must match. With fewer bytes on offer than
    // the count, such an answer is itself an error. A count of 0 leaves nothing to compare.
    if (after != nullptr && count > 0 &&
        (all.size() < static_cast<size_t>(count) ||
         std::memcmp(destination.data(), all.data(), static_cast<size_t>(count)) != 0))
        fail("the chunks read are not the bytes of the chunks");
    xdClearMissingCode();
    tvutRelRb(out.head);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up once and shared by all later inputs: the host must run before a document can be
    // opened, and the catalog is opened last so that the readers can print their messages. The
    // empty sink discards the transcript.
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.programFolder = TAVREL_BIN_DIR;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started)
        std::abort();
    Bytes b(data, size);
    // The remainder picks the reader, so a first byte of 8 gives 2, the attribute list; the rest
    // of the input belongs to that reader alone.
    uint8_t mode = b.byte() % 6;
    // A reader may end its call with an internal error; it never crashes.
    runAtRecoveryPoint([&] {
        switch (mode) {
        case 0: materialData(b); break;
        case 1: mappingData(b); break;
        case 2: attributeList(b); break;
        case 3: surfaceText(b); break;
        case 4: colourText(b); break;
        default: binaryChunks(b); break;
        }
    });
    return 0;
}
