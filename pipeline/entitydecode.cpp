// One entity's faces to facets: repeated and closing indices, material
// runs, the smoothing by adjacent face normals.
#include "pipeline/entitydecode.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/attachment.h"
#include "drawingdata/material.h"
#include "drawingdata/renderdata.h"
#include "pipeline/capture.h"
#include "pipeline/plants.h"
#include "pipeline/viewrecords.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"

namespace {

// Carried normal components this close to zero are zero.
constexpr double carriedZero = 1e-15;
// Cut-off for the normals computed here, tested after the division by the length. carriedZero is
// the coarser one for normals that came with the record.
constexpr double tinyComponent = 1e-30;
// The channels whose bitmap maps the basic renderer cannot show.
constexpr int basicUnmappedChannels[] = {2, 8, 64};
// Kinds below this mean a match by attachment, colour or layer, so the code tests with < and not
// with a list of kinds.
constexpr int foundKindGlobal = 3;
// The record flag of an entity inside an insert.
constexpr std::uint16_t recordNestedFlag = 4;

// A node of a singly linked list kept inside a vector. next is an index and not a pointer because
// the vector moves its nodes when it grows; -1 ends a list.
struct VertexFace {
    std::int32_t face;
    std::int32_t next;
};

// Holds what must survive from captureEntityBegin through the captureFace calls to
// captureEntityEnd. There is one such state, so entities cannot overlap. The vertex and normal
// tables are borrowed from the caller and not copied.
struct EntityState {
    EntityHeader header{};
    const double* vertices = nullptr;
    const double* normals = nullptr;
    MaterialRecord* material = nullptr;
    bool skip = false;
    bool computeNormals = false;
    // The current material run.
    std::uint16_t runColour = 0;
    std::int32_t runLayer = 0;
    MaterialRecord* runMaterial = nullptr;
    bool runResolved = false;  // found by attachment, colour or layer
    // The key handed to the entity callback: the face's own key if it carries one, otherwise the
    // entity's.
    tvdsName runKey{};
    // Smoothing: for each vertex the faces that use it (a list through
    // links), and each face's normal.
    std::vector<std::int32_t> firstFace;
    std::vector<VertexFace> links;
    std::vector<double> faceNormals;
    // The cleaned indices of the current face. keepIndices overwrites them for each face, and
    // gatherFace, smoothedNormals and captureFace all read them, so keepIndices has to run first.
    std::vector<std::int32_t> kept;
};

EntityState entity;

struct NamedRecords {
    std::vector<std::string> names;
};
// Lives across entities and grows with each append; only namedRecordsFree empties it.
NamedRecords named;

bool finishOn() { return drawingData.prefs.toggles[toggleFinish] != 0; }
bool smoothOn() { return drawingData.prefs.toggles[toggleSmooth] != 0; }

MaterialRecord* globalRecord()
{
    MaterialEntry* g = globalMaterial();
    return g != nullptr ? g->record : nullptr;
}

// The face's indices without a repetition of the one before and without
// a last one that closes onto the first.
void keepIndices(const std::int32_t* indices, int count)
{
    // The indices 4 4 7 9 4 leave 4 7 9: the loop drops the second 4, the test after it drops the
    // closing one. An empty face leaves the list empty.
    entity.kept.clear();
    for (int i = 0; i < count; ++i)
        if (entity.kept.empty() || entity.kept.back() != indices[i])
            entity.kept.push_back(indices[i]);
    // One removal is enough, since neighbours already differ after the loop and the new last index
    // cannot equal the first again. The size test keeps the single vertex that 5 5 5 shrinks to.
    if (entity.kept.size() > 1 && entity.kept.back() == entity.kept.front())
        entity.kept.pop_back();
}

bool isZero(const double* v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

void startRunIfNew(const FaceHeader& face)
{
    // A face with its own key starts a run even when colour and layer have not changed, because
    // its key may resolve to another material.
    bool ownKey = (face.flags & faceOwnKey) != 0;
    if (face.colour == entity.runColour && face.layerIndex == entity.runLayer && !ownKey)
        return;
    capture().runFlags |= runFirst;
    entity.runColour = face.colour;
    entity.runLayer = face.layerIndex;
    entity.runKey = ownKey ? face.key : entity.header.key;
    // The entity's material is the default, and it stays when the lookup below finds nothing
    // nearer for the face.
    entity.runMaterial = entity.material;
    entity.runResolved = false;
    if (finishOn()) {
        int kind = foundKindGlobal;
        // The result alone does not tell a hit from the fallback, as captureMaterial returns the
        // global record when nothing is found. Hence the test of kind before it replaces the
        // entity's material. A negative layer index turns into a huge unsigned one and so takes
        // the last name.
        MaterialRecord* m = captureMaterial(
            &entity.runKey, face.colour, namedRecordByIndex(static_cast<std::uint32_t>(face.layerIndex)), &kind);
        if (kind < foundKindGlobal) {
            entity.runMaterial = m;
            entity.runResolved = true;
        }
    }
}

// Runs once for each material run: captureFace clears runFirst after a face, and startRunIfNew
// sets it again. A non-zero result makes captureFace return before the facet is built.
int callEntityCallback()
{
    CaptureState& c = capture();
    if (c.entityCallback == nullptr || (c.runFlags & runFirst) == 0)
        return 0;
    if (!captureKitMode() && c.mode != captureExtents)
        return 0;
    int nested = (entity.header.flags & recordNestedFlag) != 0 ? 1 : 0;
    if (!entity.runResolved)
        return c.entityCallback(entity.runMaterial, &entity.runKey, nested, &entity.header.key);
    // The entity itself stands as the innermost container while the
    // callback looks for its mapping.
    double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The push and the pop frame the callback, and its result is returned only after the pop, so a
    // callback that fails leaves the view records balanced too.
    viewRecordPush(
        &entity.header.key, entity.header.colour, namedRecordByIndex(entity.header.layerIndex), nested, identity);
    int r = c.entityCallback(entity.runMaterial, &entity.runKey, nested, &entity.header.key);
    viewRecordPop(&entity.header.key);
    return r;
}

void gatherFace(std::uint32_t faceIndex)
{
    for (std::int32_t v : entity.kept) {
        std::int32_t& head = entity.firstFace[static_cast<std::size_t>(v)];
        // A face can name a vertex twice without the two being neighbours. Faces are gathered one
        // after another and new nodes go in front, so looking at the head is enough to keep a face
        // from counting twice.
        if (head >= 0 && entity.links[static_cast<std::size_t>(head)].face == static_cast<std::int32_t>(faceIndex))
            continue;
        // The new node points to the old head and then becomes the head. If faces 0 and 2 use a
        // vertex, its list reads 2, 0, -1. The reference head stays valid through the push because
        // it points into firstFace, not into links.
        entity.links.push_back({static_cast<std::int32_t>(faceIndex), head});
        head = static_cast<std::int32_t>(entity.links.size() - 1);
    }
    faceNormal(entity.vertices,
               entity.kept.data(),
               static_cast<int>(entity.kept.size()),
               &entity.faceNormals[3 * static_cast<std::size_t>(faceIndex)]);
}

// The vertex normals of a face from the adjacent faces within the
// smoothing angle; false when the face itself has no normal.
bool smoothedNormals(std::uint32_t faceIndex, NormalsRecord* record)
{
    const double* p = &entity.faceNormals[3 * static_cast<std::size_t>(faceIndex)];
    // Set before the early return, so a face without a normal leaves an empty record and not the
    // previous face's count.
    record->count = 0;
    if (isZero(p))
        return false;
    double* out = recordNormals(record);
    const double smoothCos = capture().smoothCos;
    for (std::int32_t v : entity.kept) {
        double sum[3] = {0.0, 0.0, 0.0};
        bool taken = false;
        for (std::int32_t l = entity.firstFace[static_cast<std::size_t>(v)]; l >= 0;
             l = entity.links[static_cast<std::size_t>(l)].next) {
            std::int32_t g = entity.links[static_cast<std::size_t>(l)].face;
            const double* q = &entity.faceNormals[3 * static_cast<std::size_t>(g)];
            double dot = q[0] * p[0] + q[1] * p[1] + q[2] * p[2];
            // The face's own normal is added whatever its dot product, as rounding could put that
            // just above 1. With smoothCos 0.5, a neighbour at 0.7 joins the sum and one at 0.3 is
            // passed over.
            if (g != static_cast<std::int32_t>(faceIndex) && !(smoothCos <= dot && dot <= 1.0))
                continue;
            sum[0] += q[0];
            sum[1] += q[1];
            sum[2] += q[2];
            taken = true;
        }
        if (!taken) {
            printAlert(msgGet(66, 23));
            continue;
        }
        double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        double* n = out + 3 * static_cast<std::size_t>(record->count);
        for (int c = 0; c < 3; ++c) {
            // Normals that cancel each other out give a sum of length 0; the vertex then gets a
            // zero normal instead of a division by zero.
            n[c] = length > 0.0 ? sum[c] / length : 0.0;
            if (std::fabs(n[c]) < tinyComponent)
                n[c] = 0.0;
        }
        ++record->count;
    }
    return true;
}

}  // namespace

MaterialRecord* captureMaterial(const tvdsName* key, int colour, const char* layer, int* kind)
{
    *kind = foundKindGlobal;
    if (!finishOn())
        return globalRecord();
    // Every record names an entity of the drawing, whose own attachment
    // counts, inside an insert or not.
    MaterialRecord* m = materialForEntity(key, kind, colour, layer, 1);
    return m != nullptr ? m : globalRecord();
}

FacePass captureEntityBegin(const EntityHeader& header, const double* vertices, const double* normals)
{
    CaptureState& c = capture();
    entity.header = header;
    entity.vertices = vertices;
    entity.normals = normals;
    c.texFlags = 0;
    int kind = foundKindGlobal;
    entity.material = captureMaterial(&header.key, header.colour, namedRecordByIndex(header.layerIndex), &kind);
    // One bitmap map in a listed channel is enough to give up the whole material for the global
    // one, so the loop stops at the first hit.
    if (c.mode == captureBasic)
        for (int channel : basicUnmappedChannels)
            if (entity.material != nullptr && materialHasBitmapMap(entity.material, channel) != 0) {
                entity.material = globalRecord();
                break;
            }
    // The run starts with the entity's own colour and layer, so faces that match them use its
    // material without another lookup. The cast makes the signed colour comparable with a face's:
    // -1 becomes 65535.
    entity.runColour = static_cast<std::uint16_t>(header.colour);
    entity.runLayer = static_cast<std::int32_t>(header.layerIndex);
    entity.runMaterial = entity.material;
    entity.runResolved = false;
    entity.runKey = header.key;
    c.runFlags = runFirst;
    entity.skip = captureKitMode() && isLandscapePlant(&header.key) != 0;
    if (entity.skip) {
        // A plant is no faceted geometry in a kit render: it renders itself.
        renderLandscapePlant(&header.key);
        // Dropping runFirst keeps the entity callback quiet for the plant's faces, unless one of
        // them starts a new run.
        c.runFlags = runContinued;
    }
    entity.computeNormals = smoothOn() && normals == nullptr;
    entity.firstFace.clear();
    entity.links.clear();
    entity.faceNormals.clear();
    if (entity.computeNormals) {
        // -1 marks a vertex that no face uses yet. Faces that are never gathered keep the zero
        // normal set below and add nothing to a sum.
        entity.firstFace.assign(header.vertexCount, -1);
        entity.faceNormals.assign(3 * static_cast<std::size_t>(header.faceCount), 0.0);
    }
    return entity.computeNormals ? passGather : passDeliver;
}

int captureFace(FacePass pass, std::uint32_t faceIndex, const FaceHeader& face, const std::int32_t* indices, int count)
{
    CaptureState& c = capture();
    keepIndices(indices, count);
    if (pass == passGather) {
        gatherFace(faceIndex);
        return 0;
    }
    if (faceIndex + 1 == entity.header.faceCount)
        c.runFlags |= runLast;
    // Must come before callEntityCallback, which reads the run's key, material and first flag.
    startRunIfNew(face);
    int n = static_cast<int>(entity.kept.size());
    // Asks for at least one vertex, so a face left with no indices still has a facet record to
    // fill and deliver.
    if (!facetScratchReserve(static_cast<std::size_t>(n > 0 ? n : 1)))
        return 1;
    bool withNormals = entity.normals != nullptr || pass == passSmoothed;
    if (withNormals && !normalScratchReserve(static_cast<std::size_t>(n > 0 ? n : 1)))
        return 1;
    if (int r = callEntityCallback(); r != 0)
        return r;
    // Read only after the reserve calls and the entity callback, so that the pointer is the
    // current one.
    FacetRecord* f = c.facet;
    std::memset(f, 0, sizeof *f);
    f->flags = face.flags;
    f->colour = face.colour;
    f->vertexCount = static_cast<std::int16_t>(n);
    f->material = entity.runMaterial;
    f->key0 = entity.header.key.w[0];
    double* out = facetVertices(f);
    for (int i = 0; i < n; ++i)
        std::memcpy(out + 3 * i, entity.vertices + 3 * static_cast<std::size_t>(entity.kept[i]), 3 * sizeof(double));
    const NormalsRecord* normals = nullptr;
    if (entity.normals != nullptr) {
        NormalsRecord* r = c.normals;
        r->count = static_cast<std::int16_t>(n);
        double* d = recordNormals(r);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                double v = entity.normals[3 * static_cast<std::size_t>(entity.kept[i]) + k];
                // The range is half open: -1e-15 becomes zero and 1e-15 stays. A value that is not
                // a number fails both comparisons and passes through unchanged.
                d[3 * i + k] = v >= -carriedZero && v < carriedZero ? 0.0 : v;
            }
        normals = r;
    } else if (pass == passSmoothed && smoothedNormals(faceIndex, c.normals)) {
        f->flags = facetNormalsComputed;
        normals = c.normals;
    }
    int result = 0;
    // A skipped plant still goes through the run bookkeeping; only the delivery is left out. With
    // no callback set the result stays 0 and the faces go on.
    if (!entity.skip && c.facetCallback != nullptr)
        result = c.facetCallback(f, normals);
    c.runFlags = (c.runFlags & ~runFirst) | runContinued;
    return result;
}

// Drops the borrowed table pointers, which the caller may now reuse. The skip flag is left alone,
// so captureEntitySkipped keeps its answer until the next captureEntityBegin.
void captureEntityEnd()
{
    entity.firstFace.clear();
    entity.links.clear();
    entity.faceNormals.clear();
    entity.vertices = nullptr;
    entity.normals = nullptr;
    entity.computeNormals = false;
}

bool captureEntitySkipped() { return entity.skip; }

bool faceIndicesValid(const std::int32_t* indices, int count, std::uint32_t vertexCount)
{
    // With 8 vertices, index 7 passes and 8 fails. A face with no indices is valid.
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || static_cast<std::uint32_t>(indices[i]) >= vertexCount)
            return false;
    return true;
}

void namedRecordAppend(const char* text, std::size_t length) { named.names.emplace_back(text, length); }

const char* namedRecordByIndex(std::uint32_t n)
{
    if (named.names.empty())
        return nullptr;
    // With three names, index 7 gives the third. The pointer belongs to the list, so an append or
    // namedRecordsFree can invalidate it; do not keep it across either.
    return named.names[n < named.names.size() ? n : named.names.size() - 1].c_str();
}

std::uint32_t namedRecordCount() { return static_cast<std::uint32_t>(named.names.size()); }

void namedRecordsFree()
{
    named.names.clear();
    named.names.shrink_to_fit();
}
