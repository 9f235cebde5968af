// The render data's readers on any bytes. The first byte chooses the
// reader; the rest become an extended-data list (items of the kinds a
// drawing can hold, any order, any values) or RPREF's argument list (items
// of every value kind) or an older product's camera attributes. A reader
// refuses, repairs or reads, and never reads past what it was given;
// whatever it repairs has the layout of its kind afterwards.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/environment.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/rendereroptions.h"
#include "drawingdata/settings.h"
#include "fuzz/drawingdata/fuzzbytes.h"
#include "fuzz/scratch.h"
#include "shell/callcontext.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

using fuzzdata::Bytes;
using fuzzdata::recordList;

// One byte picks the kind and the following bytes fill the value. Once the input has run out,
// byte() gives 0, which leads to case 0 with length 0: an empty text.
tvResbuf* argument(Bytes& b)
{
    switch (b.byte() % 9) {
    case 0: return tvutBuildList(TVT_STR, b.text().c_str(), 0);
    case 1: {
        static const char* words[] = {"STYPE",
                                      "DEST",
                                      "TOGGLE",
                                      "SELECT",
                                      "TVMAP",
                                      "ICON",
                                      "ROPT",
                                      "SMOOTH",
                                      "SUBSAMPLE",
                                      "LIST",
                                      "LRAY",
                                      "LSCAN",
                                      "ON",
                                      "GLOBAL"};
        return tvutBuildList(TVT_STR, words[b.byte() % (sizeof words / sizeof words[0])], 0);
    }
    // The byte is taken as signed, so 0xFF gives -1 and the shorts lie between -128 and 127.
    case 2: return tvutBuildList(TVT_SHORT, static_cast<int>(static_cast<int8_t>(b.byte())), 0);
    // The shift makes each non-zero byte a value too large for 16 bits: 1 becomes 1048576 and 255
    // becomes 267386880, which still fits a 32-bit long.
    case 3: return tvutBuildList(TVT_LONG, static_cast<long>(b.byte()) << 20, 0);
    case 4: return tvutBuildList(TVT_REAL, b.real(), 0);
    case 5: {
        double p[3] = {b.real(), b.real(), b.real()};
        return tvutBuildList(TVT_POINT3D, p, 0);
    }
    case 6: return tvutBuildList(TVT_NIL, 0);
    case 7: return tvutBuildList(TVT_T, 0);
    default: {
        tvdsName none{};
        return tvutBuildList(TVT_ENAME, &none, 0);
    }
    }
}

// Expects a list that has been repaired already and runs the repair on it again. A true answer
// means there was still something to mend, so the first pass did not reach a stable layout.
void checkLayout(tvResbuf* list, int kind, const FieldDefault* layout, int count)
{
    if (recordRepair(list, *recordKind(kind), layout, count, count)) {
        std::fprintf(stderr, "a repaired record of kind %d is not whole\n", kind);
        std::abort();
    }
}

void fieldAccess(Bytes& b)
{
    // The field number must be drawn before recordList, which uses up all remaining bytes. The
    // same order holds for the selector bytes of the other record readers.
    int field = b.byte() % 40;
    tvResbuf* list = recordList(b);
    int i = 0;
    double d[3] = {};
    char* t = nullptr;
    const tvResbuf* item = recordField(list, field);
    // The pointer handed over must suit the item found: an int for a missing or 16-bit item, three
    // doubles for a real or a point, and a text pointer for the rest.
    void* value = item == nullptr || item->code == TVG_XD_INT16             ? static_cast<void*>(&i)
                  : item->code == TVG_XD_REAL || item->code == TVG_XD_POINT ? static_cast<void*>(d)
                                                                            : static_cast<void*>(&t);
    xdataFieldAccess(list, field, value, 0);
    // t is still null unless a text was handed out, and such a text belongs to this function.
    rendFreeNull(&t);
    tvutRelRb(list);
}

void prefRecord(Bytes& b)
{
    tvResbuf* list = recordList(b);
    prefUpgrade(list);
    // Whatever items the list held, even none, the upgrade has to leave a record of the current
    // version.
    if (recordVersion(list) != prefVersion)
        std::abort();
    prefReadOut(list);
    tvutRelRb(list);
}

void optionRecord(Bytes& b)
{
    // The kind and the renderer type move together: a byte of 6 gives kindFullOpt + 2 and, further
    // down, types[2], which is 50.
    int kind = kindFullOpt + b.byte() % 4;
    tvResbuf* list = recordList(b);
    optionUpgrade(kind, list);
    const FieldDefault* layout = nullptr;
    int count = optionLayout(kind, &layout);
    checkLayout(list, kind, layout, count);
    static const int types[] = {30, 40, 50, 60};
    prefApplyRenderer(types[kind - kindFullOpt], list);
    tvutRelRb(list);
}

void environmentRecord(Bytes& b)
{
    bool fog = b.byte() % 2 == 0;
    tvResbuf* list = recordList(b);
    int kind = fog ? kindFogOpt : kindBgOpt;
    // The answer is dropped on purpose, since a list of arbitrary items is expected to need
    // repair. Only the second pass, in checkLayout, is judged.
    recordRepair(list,
                 *recordKind(kind),
                 fog ? fogLayout() : bgLayout(),
                 fog ? fogFieldCount : bgFieldCount,
                 fog ? fogFieldCount : bgFieldCount);
    checkLayout(list, kind, fog ? fogLayout() : bgLayout(), fog ? fogFieldCount : bgFieldCount);
    if (fog)
        fogRecordRead(list);
    else
        bgRecordRead(list);
    // The name must leave room for its terminator, so a length equal to imageNameSize is already
    // one too many.
    if (std::strlen(drawingData.background.imageName) >= imageNameSize)
        std::abort();
    tvutRelRb(list);
}

void rprefArguments(Bytes& b)
{
    tvResbuf* args = nullptr;
    tvResbuf** tail = &args;
    for (int n = 0; n < 12 && !b.empty(); ++n) {
        *tail = argument(b);
        // The tail moves on only when an item was made. After a null the next argument goes into
        // the same place, so the list never breaks off in the middle.
        if (*tail != nullptr)
            tail = &(*tail)->next;
    }
    callContext().argsGiven = true;
    rprefCommandLine(args);
    // The context is set back to its defaults so that argsGiven does not carry over into the next
    // input.
    callContext() = CallContext{};
    tvutRelRb(args);
}

// A CAMERA insert with attributes from the bytes, prepared in a fresh
// drawing.
void cameraAttributes(Bytes& b)
{
    // The globals are set aside by plain assignment, and the fresh drawing works on defaults of
    // its own. They come back only after the fresh set has been released; the other order would
    // release the kept data.
    DrawingDataGlobals kept = drawingData;
    int document = tvhost::newDocument("", nullptr);
    drawingData = drawingDataDefaults();
    const double origin[3] = {0, 0, 0};
    // The block has to exist before the insert below can name it, so its definition is made and
    // closed with ENDBLK first.
    tvResbuf* def = tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, "CAMERA", TVG_POINT, origin, TVG_FLAGS, 2, 0);
    tvdbEntMake(def);
    tvutRelRb(def);
    tvResbuf* end = tvutBuildList(TVT_DXF0, "ENDBLK", 0);
    tvdbEntMake(end);
    tvutRelRb(end);
    double at[3] = {b.real(), b.real(), b.real()};
    // Only the insertion point is cleaned of NaN and infinities; the attribute texts go in as the
    // bytes give them.
    for (double& v : at)
        if (!std::isfinite(v))
            v = 0.0;
    tvResbuf* insert = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "CAMERA", TVG_POINT, at, TVG_FOLLOW, 1, 0);
    tvdbEntMake(insert);
    tvutRelRb(insert);
    // Each attribute has the same name, "A", so only their order and their texts tell them apart.
    for (int n = 0; n < 12 && !b.empty(); ++n) {
        std::string value = b.text();
        tvResbuf* attrib = tvutBuildList(
            TVT_DXF0, "ATTRIB", TVG_POINT, origin, TVG_HEIGHT, 0.2, TVG_TEXT, value.c_str(), TVG_NAME, "A", 0);
        tvdbEntMake(attrib);
        tvutRelRb(attrib);
    }
    // The sequence is closed even when no attribute was made, because the insert announced that
    // entities follow.
    tvResbuf* seqend = tvutBuildList(TVT_DXF0, "SEQEND", 0);
    tvdbEntMake(seqend);
    tvutRelRb(seqend);
    // A recovery point of its own, inside the caller's: if the preparation ends with an internal
    // error, control still comes back here, so the document is closed and the globals are
    // restored.
    bool finished = runAtRecoveryPoint([] { renderInitDrawing(); });
    (void)finished;
    tvhost::closeDocument(document);
    drawingDataRelease(&drawingData);
    drawingData = kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, on the first input; the host, its first document and the message
    // catalog then serve all later inputs. The order matters: the host starts before a document is
    // opened, and renderInitDrawing runs last.
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.programFolder = TAVREL_BIN_DIR;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        if (xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) != 0)
            return false;
        return runAtRecoveryPoint([] { renderInitDrawing(); });
    }();
    // Without a working host no reader would be exercised, so a failed start ends the run instead
    // of letting inputs pass.
    if (!started)
        std::abort();
    Bytes b(data, size);
    // The remainder picks the reader: a first byte of 10 gives 4, RPREF's arguments.
    uint8_t mode = b.byte() % 6;
    // A reader may end its call with an internal error; it never crashes.
    runAtRecoveryPoint([&] {
        switch (mode) {
        case 0: fieldAccess(b); break;
        case 1: prefRecord(b); break;
        case 2: optionRecord(b); break;
        case 3: environmentRecord(b); break;
        case 4: rprefArguments(b); break;
        default: cameraAttributes(b); break;
        }
    });
    return 0;
}
