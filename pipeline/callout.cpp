// The render callout's seven operations. The host's faceter calls them in
// the middle of its own frames, which no exception may cross: each runs its
// work under a guard that keeps what it threw and fails the run, and the
// module raises it again once the faceting call has returned.
#include "pipeline/callout.h"

#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "drawingdata/renderdata.h"
#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/facefile.h"
#include "pipeline/rendertimings.h"
#include "pipeline/viewrecords.h"
#include "shell/scopeguard.h"
#include "tv/tvre.h"

namespace {

// Receives a faceting run from the host and passes its entities on to the geometry capture. The
// caller resets the state before a run, and afterwards asks whether the header came and whether
// anything failed, then raises what was kept. During the run, insert records push and pop the view
// stack, while an entity arrives in pieces: its record, its vertices, its normals, then the
// polygons that use all three. The pieces wait in one shared state, so only one run can be under
// way at a time.
struct CalloutState {
    bool headerSeen = false;
    bool failed = false;
    TvReHeader header{};
    char name[32] = {};
    TvReRecord entity{};
    const double* vertices = nullptr;
    const double* normals = nullptr;
    // The first abort or exception an operation threw; the operations
    // after it do nothing.
    std::exception_ptr thrown;
};
CalloutState state;

// Runs the work unless an earlier operation threw. The function is noexcept, so an exception that
// got past the catch would end the program.
template <class F> void guarded(F&& work) noexcept
{
    if (state.thrown)
        return;
    try {
        work();
    } catch (...) {
        state.thrown = std::current_exception();
        state.failed = true;
    }
}

class RenderCallout final : public TvReCallout {
public:
    void calloutHeader(const TvReHeader* header) override
    {
        guarded([&] { keepHeader(header); });
    }
    void calloutNamedRecord(const TvReNamed* record) override
    {
        guarded([&] { keepNamedRecord(record); });
    }
    void calloutView(const TvReRecord* view, const TvReMatrix* matrix) override
    {
        guarded([&] { openOrCloseInsert(view, matrix); });
    }
    void calloutEntityBegin(const TvReRecord* entity) override
    {
        state.entity = *entity;
        // The tables of the entity before are dropped, so that one arriving without normals or
        // vertices cannot pick up old pointers.
        state.vertices = nullptr;
        state.normals = nullptr;
    }
    void calloutSetWordA(const double* vertices) override { state.vertices = vertices; }
    void calloutSetWordB(const double* normals) override { state.normals = normals; }
    void calloutPolygons(const TvReFace* faces, const std::int32_t* const* indexLists) override
    {
        guarded([&] {
            auto start = std::chrono::steady_clock::now();
            polygons(faces, indexLists);
            addElapsed(renderTimings().callout, start);
        });
    }

private:
    static void keepHeader(const TvReHeader* header)
    {
        state.header = *header;
        std::memset(state.name, 0, sizeof state.name);
        if (header->name != nullptr)
            std::memcpy(state.name, header->name, strnlen(header->name, sizeof state.name));
        // This must follow the structure copy above, which brings in the host's own name pointer.
        state.header.name = state.name;
        state.headerSeen = true;
    }
    static void keepNamedRecord(const TvReNamed* record)
    {
        std::size_t length = record->length > 0 ? static_cast<std::size_t>(record->length) : 0;
        const char* text = record->text != nullptr ? record->text : "";
        // The text ends at its length or at a terminator, whichever comes first: "WALL" with a
        // length of 10 gives four characters. A null text or a length below one gives an empty
        // name, which is still appended.
        namedRecordAppend(text, strnlen(text, length));
    }
    static void openOrCloseInsert(const TvReRecord* view, const TvReMatrix* matrix)
    {
        tvdsName key = keyName(view->key[0], view->key[1]);
        // Any letter but the opening one closes the insert, and the view record is popped by the
        // same key it was pushed with.
        if (view->letter != letterInsertOpen) {
            viewRecordPop(&key);
            return;
        }
        // An insert without a matrix gets the identity.
        double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        if (matrix != nullptr)
            std::memcpy(m, matrix->m, sizeof m);
        viewRecordPush(&key, view->colour, namedRecordByIndex(view->layerIndex), view->flags & recordIsNested, m);
    }
    static void polygons(const TvReFace* faces, const std::int32_t* const* indexLists)
    {
        const TvReRecord& r = state.entity;
        if (state.failed || faces == nullptr || indexLists == nullptr)
            return;
        // An entity that claims vertices but brought no table is passed over without failing the
        // run.
        if (r.vertexCount > 0 && state.vertices == nullptr)
            return;
        EntityHeader e{};
        e.key.w[0] = r.key[0];
        e.key.w[1] = r.key[1];
        e.flags = r.flags;
        e.colour = r.colour;
        e.layerIndex = r.layerIndex;
        e.vertexCount = r.vertexCount;
        e.faceCount = r.faceCount;
        // Normals count only when the entity's flags announce them, even if a table was set.
        const double* normals = (r.flags & recordHasNormals) != 0 ? state.normals : nullptr;
        // An abort in the entity's faces still ends the entity: its tables
        // are the host's and are gone once the operation returns.
        ScopeGuard end([] { captureEntityEnd(); });
        FacePass first = captureEntityBegin(e, state.vertices, normals);
        if (captureEntitySkipped()) {
            end.run();
            return;
        }
        auto pass = [&](FacePass p) {
            for (std::uint32_t i = 0; i < r.faceCount; ++i) {
                const TvReFace& face = faces[i];
                int n = face.vertexCount;
                // A bad face is skipped and the rest go on. Both passes apply the same test and
                // hand on the face's original index, so a face keeps its number in each.
                if (n < 0 || indexLists[i] == nullptr || !faceIndicesValid(indexLists[i], n, r.vertexCount))
                    continue;
                FaceHeader h{};
                h.flags = face.flags;
                h.key.w[0] = face.key[0];
                h.key.w[1] = face.key[1];
                h.layerIndex = face.layerIndex;
                h.colour = face.colour;
                if (captureFace(p, i, h, indexLists[i], n) != 0)
                    return false;
            }
            return true;
        };
        // When the capture asks for gathering, the faces are walked twice: smoothed normals depend
        // on neighbouring faces, so all of them must be seen before the first is delivered. An
        // error in the first walk cancels the second.
        bool ok = pass(first);
        if (ok && first == passGather)
            ok = pass(passSmoothed);
        end.run();
        if (!ok)
            state.failed = true;
    }
};

RenderCallout* theCallout = nullptr;

}  // namespace

int registerRenderCallout()
{
    releaseRenderCallout();
    theCallout = new RenderCallout;
    // Set before registering, so that the host finds the choice already made.
    theCallout->keepFaceFile = drawingData.prefs.toggles[toggleCache] != 0 ? 1 : 0;
    return tvreRegisterCallout(theCallout);
}

void calloutCaptureReset()
{
    capture().smoothCos = smoothingCosine();
    // This frees both scratch buffers and zeroes their capacities, so no pointer into them may be
    // kept across a reset.
    facetScratchForget();
    state.vertices = nullptr;
    state.normals = nullptr;
    state.headerSeen = false;
    state.failed = false;
    // Discards an exception not yet raised, so calloutRaiseKept has to run before the next reset.
    state.thrown = nullptr;
}

void releaseRenderCallout()
{
    // The host was given this same pointer at registration, so release it only when no faceting
    // call is running.
    delete theCallout;
    theCallout = nullptr;
}

bool calloutHeaderSeen() { return state.headerSeen; }
bool calloutFailed() { return state.failed; }

void calloutRaiseKept()
{
    // The kept exception is taken out before it is raised, so a second call does nothing. The
    // failed flag stays set until the next reset.
    if (std::exception_ptr thrown = std::exchange(state.thrown, nullptr))
        std::rethrow_exception(thrown);
}
