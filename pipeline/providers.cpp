// Geometry providers: an entity that carries LMV_INVOKE data is rendered
// by the application it names, which fills the exchange buffer with
// facet records, a batch a call.
#include "pipeline/providers.h"

#include <cstring>
#include <string>

#include "drawingdata/renderdata.h"
#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/rendercommand.h"
#include "shell/blockhandles.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Asks each entity's own application for its geometry: the function name comes from the entity's
// attached data, the function is called again and again with one shared buffer, and each batch it
// leaves there is decoded into facets for the capture callback. The call loop and the batch
// decoder work together through the run flags in the capture state: the loop sets runFirst before
// a batch, and the decoder swaps it for runContinued after a delivered facet. The last answer
// decides whether the entity leaves the main set.
constexpr long exchangeBytes = exchangeBufferBytes;
constexpr std::size_t countAt = 4, recordsAt = 12;
constexpr std::size_t smallSlot = 168, largeSlot = 264;
// Four vertices of three doubles take 96 bytes, so positions starting at 40 end at 136, where a V
// record's normals begin. Those end at 232, before the V colour at 240. The colour of the other
// letters, at 144, lies inside that normals area, so the letter must be known before a colour is
// read.
constexpr std::size_t flagsAt = 4, vertexCountAt = 8, verticesAt = 40, normalsAt = 136;
constexpr std::size_t colourAt = 144, colourOfVAt = 240;
constexpr int slotVertices = 4;
constexpr int fewestVertices = 3;
constexpr int callFirst = 1, callMore = 2, callStop = 8;
// With the "c:" prefix a full-length name comes to 255 characters.
constexpr std::size_t longestName = 253;
constexpr int foundKindGlobal = 3;

struct FailureCount {
    std::string name;
    int count = 0;
};
FailureCount failures;

// Built from single bytes, low byte first, so the offset needs no alignment. The cast makes FF FF
// read as -1, so counts can be negative.
std::int16_t i16At(const unsigned char* b) { return static_cast<std::int16_t>(b[0] | (b[1] << 8)); }
std::uint16_t u16At(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
double doubleAt(const unsigned char* b)
{
    double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// Takes the first string after an LMV_INVOKE application marker and stops at the next marker, so
// another application's strings are not picked up. The result is empty when there is none.
std::string providerName(const tvResbuf* data)
{
    for (const tvResbuf* rb = data; rb != nullptr; rb = rb->next)
        if (rb->code == TVG_XD_APP && rb->value.text != nullptr && std::strcmp(rb->value.text, "LMV_INVOKE") == 0)
            for (const tvResbuf* v = rb->next; v != nullptr && v->code != TVG_XD_APP; v = v->next)
                if (v->code == TVG_XD_STRING && v->value.text != nullptr) {
                    std::string name = "c:";
                    name.append(v->value.text, strnlen(v->value.text, longestName));
                    return name;
                }
    return {};
}

// The text still belongs to the list, so it must be used before the list is released.
const char* layerOf(const tvResbuf* data)
{
    for (const tvResbuf* rb = data; rb != nullptr; rb = rb->next)
        if (rb->code == TVG_LAYER)
            return rb->value.text;
    return nullptr;
}

// A missing result, or one of another type, gives 0. That is none of the answers 6, 7 or 8, so the
// caller still decodes the batch and goes on until one is empty.
int answerOf(const tvResbuf* result)
{
    if (result == nullptr)
        return 0;
    if (result->code == TVT_SHORT)
        return result->value.i16;
    if (result->code == TVT_LONG)
        return static_cast<int>(result->value.i64);
    return 0;
}

}  // namespace

int providerBatchToFacets(const unsigned char* buffer, int answer, MaterialRecord* material, const std::string& name)
{
    CaptureState& c = capture();
    bool smooth = drawingData.prefs.toggles[toggleSmooth] != 0;
    int count = i16At(buffer + countAt);
    std::size_t at = recordsAt;
    for (int i = 0; i < count; ++i) {
        // Room for the smaller record is enough to read the letter; the full size is tested once
        // the letter is known.
        if (at + smallSlot > static_cast<std::size_t>(exchangeBytes))
            break;
        const unsigned char* s = buffer + at;
        int letter = i16At(s);
        std::size_t slot = letter == 'U' ? smallSlot : largeSlot;
        if (letter != 'U' && letter != 'V' && letter != 'W') {
            // What follows cannot be placed: the batch ends here.
            msgPrint(66, 4, name.c_str());
            break;
        }
        // Example: 30 V records end at 12 + 30 * 264 = 7932. A 31st passes the first test (8100)
        // but would end at 8196, beyond 8192, so it is dropped.
        if (at + slot > static_cast<std::size_t>(exchangeBytes))
            break;
        // Moved on before the vertex count is tested, so that a skipped record does not shift the
        // ones after it.
        at += slot;
        int n = i16At(s + vertexCountAt);
        if (n < fewestVertices || n > slotVertices)
            continue;
        if (answer == 7 && i == count - 1)
            c.runFlags |= runLast;
        // Room is made before the record pointers are taken from the capture state, and for four
        // vertices even when the record has three.
        if (!facetScratchReserve(slotVertices) || !normalScratchReserve(slotVertices))
            return -1;
        FacetRecord* f = c.facet;
        std::memset(f, 0, sizeof *f);
        f->flags = u16At(s + flagsAt);
        f->colour = u16At(s + (letter == 'V' ? colourOfVAt : colourAt));
        f->vertexCount = static_cast<std::int16_t>(n);
        f->material = material;
        double* v = facetVertices(f);
        for (int k = 0; k < 3 * n; ++k)
            v[k] = doubleAt(s + verticesAt + 8 * static_cast<std::size_t>(k));
        const NormalsRecord* normals = nullptr;
        // Only V records carry normals. With smoothing off they are not passed on, and the flags
        // read from the record are cleared as well; U and W records keep theirs.
        if (letter == 'V') {
            if (smooth) {
                NormalsRecord* r = c.normals;
                r->count = static_cast<std::int16_t>(n);
                double* d = recordNormals(r);
                for (int k = 0; k < 3 * n; ++k)
                    d[k] = doubleAt(s + normalsAt + 8 * static_cast<std::size_t>(k));
                normals = r;
            } else {
                f->flags = 0;
            }
        }
        if (c.facetCallback != nullptr && c.facetCallback(f, normals) != 0)
            return -1;
        c.runFlags = (c.runFlags & ~runFirst) | runContinued;
    }
    return 0;
}

// The first failure of a name is printed at once and repeats are only counted. If A fails three
// times and then B fails, A is named once, the count 3 follows, then B is named. The count
// outlives a call of invokeGeometryProviders, so a final null call is needed to print it.
void reportProviderFailure(const char* name)
{
    if (name != nullptr && failures.count > 0 && failures.name == name) {
        ++failures.count;
        return;
    }
    if (failures.count >= 2)
        msgPrint(66, 28, failures.count);
    failures = FailureCount{};
    if (name == nullptr)
        return;
    failures.name = name;
    failures.count = 1;
    msgPrint(66, 3, name);
    msgPrint(66, 29);
}

int invokeGeometryProviders(const tvdsName* providers, const tvdsName* mainSet)
{
    facetScratchForget();
    std::int32_t length = 0;
    // An empty set gives -1, the same as a failure.
    if (tvedSSLength(providers, &length) != TV_NORMAL || length <= 0)
        return -1;
    BlockHandle slot;
    if (blockHandleNew(&slot, exchangeBytes) < 0) {
        msgPrint(66, 1);
        return -1;
    }
    auto* buffer = static_cast<unsigned char*>(blockHandleAlloc(&slot, exchangeBytes));
    if (buffer == nullptr) {
        blockHandleRelease(&slot);
        msgPrint(66, 2);
        return -1;
    }
    CaptureState& c = capture();
    int result = 0;
    tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_INVOKE", 0);
    // The batches go to the render, whose feed can end the call, as can the
    // messages: the exchange slot is one of few, so it is given back then
    // too, with the block and the scratch.
    ScopeGuard release([&] {
        tvutRelRb(apps);
        facetScratchFree();
        blockHandleFree(buffer);
        blockHandleRelease(&slot);
    });
    for (std::int32_t i = 0; i < length && result >= 0; ++i) {
        // The break is polled once an entity, not between batches, and -2 replaces the count
        // reached so far.
        if (renderBusy() != 0) {
            msgPrint(66, 33);
            result = -2;
            break;
        }
        tvdsName e{};
        // Leaving the loop here, or when the data is missing below, keeps the count of entities
        // already handled as the result.
        if (tvedSSName(providers, i, &e) != TV_NORMAL)
            break;
        tvResbuf* data = tvdbEntGetX(&e, apps);
        if (data == nullptr) {
            reportHostErrno();
            break;
        }
        // The material's resolution can end the call too.
        ScopeGuard releaseData([&data] { tvutRelRb(data); });
        std::string name = providerName(data);
        int kind = foundKindGlobal;
        // The entity's own colour, which the provider's facets do not
        // name for it.
        int colour = 256;
        // The last colour group in the list wins; 256 stays when there is none.
        for (const tvResbuf* rb = data; rb != nullptr; rb = rb->next)
            if (rb->code == TVG_COLOR)
                colour = rb->value.i16;
        MaterialRecord* material = captureMaterial(&e, colour, layerOf(data), &kind);
        // Not earlier, since layerOf's text points into this list; not later, so that it is not
        // held through the provider calls.
        releaseData.run();
        if (c.mode == captureExtents && c.entityCallback != nullptr)
            c.entityCallback(material, &e, 1, &e);
        std::memset(buffer, 0, static_cast<std::size_t>(exchangeBytes));
        // The order is fixed: the third item, callMore, is overwritten in place when the provider
        // has to be stopped.
        tvResbuf* call = tvutBuildList(TVT_STR,
                                       name.c_str(),
                                       TVT_SHORT,
                                       callFirst,
                                       TVT_SHORT,
                                       callMore,
                                       TVT_ENAME,
                                       &e,
                                       TVT_LONG,
                                       static_cast<long>(slot.handle),
                                       TVT_LONG,
                                       static_cast<long>(reinterpret_cast<std::intptr_t>(buffer)),
                                       TVT_LONG,
                                       exchangeBytes,
                                       0);
        ScopeGuard releaseCall([&call] { tvutRelRb(call); });
        int answer = 8;
        c.runFlags = runFirst;
        for (;;) {
            tvResbuf* out = nullptr;
            // A failed call is treated like answer 8: the entity stays in the main set and still
            // counts as handled.
            if (tvedInvoke(call, &out) != TV_NORMAL) {
                reportProviderFailure(name.c_str());
                tvutRelRb(out);
                answer = 8;
                break;
            }
            answer = answerOf(out);
            tvutRelRb(out);
            if (answer == 8)
                break;
            bool empty = i16At(buffer + countAt) <= 0;
            if (providerBatchToFacets(buffer, answer, material, name) != 0) {
                result = -1;
                break;
            }
            // An empty batch ends the entity whatever the answer. After a 6 the provider still
            // expects another call, so it gets one with callStop. Setting the answer to 8 keeps
            // the entity in the main set.
            if (empty) {
                if (answer == 6) {
                    // Tell the provider to stop.
                    call->next->next->value.i16 = callStop;
                    tvResbuf* last = nullptr;
                    tvedInvoke(call, &last);
                    tvutRelRb(last);
                }
                answer = 8;
                break;
            }
            if (answer == 7)
                break;
            c.runFlags = runFirst;
            // Cleared so that a provider that writes nothing leaves a count of 0 instead of the
            // previous batch's records.
            std::memset(buffer, 0, static_cast<std::size_t>(exchangeBytes));
        }
        releaseCall.run();
        if (result < 0)
            break;
        // Removed from the main set, not from the provider set, whose indexes this loop is still
        // walking.
        if (answer == 7)
            tvedSSDel(&e, mainSet);
        ++result;
    }
    release.run();
    return result;
}
