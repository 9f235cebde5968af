// The packet-log renderer: it renders nothing and records everything the
// application hands a renderer as packets on the kit context's log stream:
// its creation and camera, procedure lists, transforms, primitives, and at
// render the application's scene as it walks it.
#include <cstring>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/ray/ss_object.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"
#include "kit/procs/packet_bytes.h"
#include "kit/procs/packet_log.h"
#include "kit/tables/context.h"
#include "kit/tables/table_cache.h"

namespace {

// The renderer keeps its stream in the record's last-id word.
inline VlStream* logOf(const VlRenderer* r) { return reinterpret_cast<VlStream*>(r->lastPrimId); }

// The packet builders below hand their finished bytes to this function, which sends them as one
// packet on the renderer's stream. A failure of writePacket comes back with kVlModPacketLog or'ed
// in, so zero still means written. The stream word must be set before the first call.
int32_t put(VlRenderer* r, uint8_t packetClass, uint32_t type, const PacketBytes& b)
{
    int32_t status = writePacket(logOf(r), packetClass, type, 0, b.bytes.data(), b.size());
    return status ? status | kVlModPacketLog : 0;
}

// A null matrix stands for the identity. Push and pop pass null, so their packets have the layout
// of a set-matrix packet: two zero words, the operation and sixteen floats, 76 bytes in all.
int32_t transformPacket(VlRenderer* r, uint32_t operation, const Matrix4f* m)
{
    Matrix4f identity;
    identityMatrix(&identity);
    PacketBytes b;
    b.u32(0);
    b.u32(0);
    b.u32(operation);
    b.floats((m ? m : &identity)->m, 16);
    return put(r, kPacketState, kPacketTransform, b);
}

// A procedure list: its record, the group starts, the lengths of the
// descriptors (terminator included; 0 for an entry without one), the
// descriptors.
int32_t listPacket(VlRenderer* r, uint32_t kind, const char* const* descs, int32_t count, const uint16_t* groups,
                   int32_t groupCount)
{
    // A null array is accepted when its count is zero, which is how fog lists and empty gathered
    // lists arrive. Both refusals in this function come before put, so a bad list leaves no
    // partial packet.
    if (count < 0 || groupCount < 0 || (groupCount > 0 && groups == nullptr) || (count > 0 && descs == nullptr))
        return kVlModPacketLog | kPacketBadPayload;
    PacketBytes b;
    b.u32(kind);
    b.u32(static_cast<uint32_t>(count));
    b.u32(static_cast<uint32_t>(groupCount));
    b.u32(0);
    b.u32(0);
    b.u32(0);
    for (int32_t g = 0; g < groupCount; ++g)
        b.u16(groups[g]);
    for (int32_t i = 0; i < count; ++i) {
        // The terminator is counted, so an empty descriptor has length 1 and a null one length 0.
        // For "flat" followed by null the lengths are 5 and 0, and five bytes of text follow.
        const size_t len = descs[i] ? std::strlen(descs[i]) + 1 : 0;
        if (len > 0xffff)
            return kVlModPacketLog | kPacketBadPayload;
        b.u16(static_cast<uint16_t>(len));
    }
    for (int32_t i = 0; i < count; ++i)
        if (descs[i])
            b.raw(descs[i], std::strlen(descs[i]) + 1);
    b.pad4();
    return put(r, kPacketState, kPacketProcList, b);
}

// The bound of the primitive that follows: a box, or none.
int32_t boundPacket(VlRenderer* r, const float* box)
{
    PacketBytes b;
    b.u32(0);
    b.u32(0);
    // The word is 3 with a box and 1 without. Six floats follow in both cases, so the record has
    // one size.
    b.u32(box ? 3 : 1);
    for (int k = 0; k < 6; ++k)
        b.f32(box ? box[k] : 0.0f);
    b.u32(0);
    return put(r, kPacketGeometry, kPacketBound, b);
}

// Kind 1 opens a bracket and kind 2 closes it. A subdivision bracket reads prim, so its callers
// must pass one; a node bracket uses neither prim nor n.
int32_t bracketPacket(VlRenderer* r, uint32_t type, uint32_t kind, const VlPrim* prim = nullptr, uint32_t n = 0)
{
    PacketBytes b;
    if (type == kPacketSubdivision) {
        b.u32(prim->flags);
        b.i32(static_cast<int32_t>(prim->tag));
        b.u32(kind);
        b.u32(n);
        b.u32(0);
    } else {
        b.u32(0);
        b.u32(0);
        b.u32(kind);
        b.u32(0);
    }
    return put(r, kPacketGeometry, type, b);
}

// Declared ahead because primPacket and primAndBound call each other: the elements of an SS object
// are primitives and may be SS objects again.
int32_t primPacket(VlRenderer* r, VlPrim* prim);

int32_t primAndBound(VlRenderer* r, VlPrim* prim, const float* box)
{
    int32_t status = boundPacket(r, box);
    return status ? status : primPacket(r, prim);
}

// Writes the class-specific data behind prim->data, chosen by the class id. The flags and tag put
// into b here open the polygon, sphere and mesh records; the SS object case drops b and lets its
// brackets carry them. A class without a record answers a status and writes nothing here.
int32_t primPacket(VlRenderer* r, VlPrim* prim)
{
    PacketBytes b;
    b.u32(prim->flags);
    b.i32(static_cast<int32_t>(prim->tag));
    switch (prim->cls->id) {
    case kClassPolygon: {
        const auto* d = static_cast<const VlPolyData*>(prim->data);
        b.i32(d->count);
        b.i32(d->format);
        b.i32(d->floatsPerVertex);
        b.i32(d->attribute);
        b.u32(d->flags);
        b.floats(d->vertices, static_cast<size_t>(d->count) * static_cast<size_t>(d->floatsPerVertex));
        return put(r, kPacketGeometry, kPacketPolygon, b);
    }
    case kClassSphere: {
        const auto* d = static_cast<const VlSphereData*>(prim->data);
        b.floats(d->centre, 3);
        b.f32(d->radius);
        b.floats(d->pole, 3);
        b.floats(d->seam, 3);
        b.u16(static_cast<uint16_t>(d->attribute));
        b.u16(d->expandFlags);
        b.i32(d->tessellation);
        return put(r, kPacketGeometry, kPacketSphere, b);
    }
    case kClassTriMesh: {
        const auto* d = static_cast<const VlMeshData*>(prim->data);
        b.i32(d->vertexCount);
        b.i32(d->floatsPerVertex);
        b.i32(d->triangleCount);
        b.u16(d->format);
        b.u16(d->attrIndex);
        b.i32(d->indexCount);
        b.floats(d->vertices, static_cast<size_t>(d->vertexCount) * d->floatsPerVertex);
        // A mesh without an index array gets running numbers, so the packet holds explicit indices
        // either way: two such triangles write 0 to 5.
        for (int32_t t = 0; t < 3 * d->triangleCount; ++t)
            b.i32(d->indices ? d->indices[t] : t);
        return put(r, kPacketGeometry, kPacketTriMesh, b);
    }
    case kClassLazy: return kVlNotAvailable;
    case kClassSSObject: {
        const auto* d = static_cast<const VlSSData*>(prim->data);
        // Counted in a pass of its own, because the opening bracket states n before the first
        // element is written. Removed elements are left out here and in the walk below, so the two
        // tests must agree: five elements with two removed give n = 3 and three pairs of bound and
        // primitive.
        uint32_t n = 0;
        for (const VlSSElement* e = d->elements; e; e = e->next)
            n += e->removed ? 0 : 1;
        int32_t status = bracketPacket(r, kPacketSubdivision, 1, prim, n);
        for (const VlSSElement* e = d->elements; e && status == 0; e = e->next)
            if (!e->removed)
                status = primAndBound(r, e->prim, e->box);
        // The closing bracket repeats n and is left out when an element failed.
        return status ? status : bracketPacket(r, kPacketSubdivision, 2, prim, n);
    }
    default: return kVlUnknownClass;
    }
}

// ---- Methods ----------------------------------------------------------------------

int32_t dumpSetTransform(VlRenderer* r, const Matrix4f* m) { return transformPacket(r, kPacketSetMatrix, m); }
int32_t dumpPush(VlRenderer* r) { return transformPacket(r, kPacketPush, nullptr); }
int32_t dumpPop(VlRenderer* r) { return transformPacket(r, kPacketPop, nullptr); }

int32_t dumpAttrProcs(VlRenderer* r, const char* const* d, int32_t n, const uint16_t* g, int32_t gn)
{
    return listPacket(r, kPacketSurfaces, d, n, g, gn);
}
int32_t dumpLightProcs(VlRenderer* r, const char* const* d, int32_t n, const uint16_t* g, int32_t gn)
{
    return listPacket(r, kPacketLights, d, n, g, gn);
}
int32_t dumpFogProcs(VlRenderer* r, const char* const* d, int32_t n)
{
    return listPacket(r, kPacketFog, d, n, nullptr, 0);
}
int32_t dumpBackgroundProcs(VlRenderer* r, const char* const* d, int32_t n)
{
    return listPacket(r, kPacketBackground, d, n, nullptr, 0);
}

// The primitive is recorded, not kept: one handed over without a reference
// goes now.
int32_t dumpAddPrim(VlRenderer* r, VlPrim* prim, const float* box)
{
    // The guard covers the recording alone, so the reference handling below still runs when memory
    // gives out. That is why this method is installed without Guarded.
    int32_t status = kitNoMemoryGuard(kVlModPacketLog, [&] { return primAndBound(r, prim, box); });
    // vlRef comes first so that vlRelease has a reference to drop. This happens whether or not the
    // recording worked, so the caller must not use such a primitive afterwards.
    if (prim->refCount < 1) {
        vlRef(prim);
        vlRelease(prim);
    }
    return status;
}

// The descriptors the application hands over for a node, in batches; more
// than one batch, or one with group starts, gives the list its groups.
int32_t gatherPacket(VlRenderer* r, void* node, uint32_t kind, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end)
{
    void* user = r->userValue;
    // An answer of -1 or -2 stops the render; 1 means the node has nothing of this kind, and no
    // list packet is written.
    int32_t answer = begin(user, node);
    if (answer == -1 || answer == -2)
        return kVlStop;
    if (answer == 1)
        return 0;
    KitVector<KitString> descs;
    // Runs parallel to descs. A null descriptor is stored there as an empty string, and this flag
    // turns it back into null for listPacket.
    KitVector<bool> present;
    KitVector<uint16_t> groups;
    int32_t batches = 0;
    bool grouped = false;
    for (;;) {
        const char* const* batch = nullptr;
        const uint16_t* starts = nullptr;
        int32_t n = 0, startCount = 0;
        uint16_t unused = 0;
        answer = next(user, node, &batch, &n, &starts, &startCount, &unused);
        if (answer == -1)
            return kVlStop;
        if (answer == 1)
            break;
        // Group starts count from the beginning of their own batch, so the number of descriptors
        // already held is added. A first batch of three without starts gives group 0; a second
        // with starts 0 and 2 gives 3 and 5.
        const size_t base = descs.size();
        ++batches;
        for (int32_t i = 0; i < n && batch; ++i) {
            descs.emplace_back(batch[i] ? batch[i] : "");
            present.push_back(batch[i] != nullptr);
        }
        if (starts && startCount > 0) {
            grouped = true;
            for (int32_t g = 0; g < startCount; ++g)
                groups.push_back(static_cast<uint16_t>(starts[g] + base));
        } else {
            groups.push_back(static_cast<uint16_t>(base));
        }
        if (end(user, node, batch, n, starts, startCount) == -1)
            return kVlStop;
    }
    // Taken after the last append, since growing descs can move its strings and leave earlier
    // c_str pointers dangling.
    KitVector<const char*> pointers;
    for (size_t i = 0; i < descs.size(); ++i)
        pointers.push_back(present[i] ? descs[i].c_str() : nullptr);
    // One plain batch is written without a table. With no batch at all the table is empty as well,
    // and the packet records a list of no descriptors.
    const bool table = batches != 1 || grouped;
    return listPacket(r,
                      kind,
                      pointers.data(),
                      static_cast<int32_t>(pointers.size()),
                      table ? groups.data() : nullptr,
                      table ? static_cast<int32_t>(groups.size()) : 0);
}

// One node: its state (pushed, with the node's matrix), its lights and
// surfaces, the application's per-node call in its bracket, its children.
int32_t dumpNode(VlRenderer* r, void* node)
{
    // The push comes before the matrix, so that the pop at the end undoes this node's state after
    // its children have inherited it.
    int32_t status = transformPacket(r, kPacketPush, nullptr);
    Matrix4f m;
    // After a failed push the callback is not made, and the status tests below skip the remaining
    // steps. Answer 0 means m was filled in; an answer other than 0 and -1 records no matrix.
    int32_t answer = status ? 0 : r->sceneMatrix(r->userValue, node, &m);
    if (answer == -1)
        return kVlStop;
    if (status == 0 && answer == 0)
        status = transformPacket(r, kPacketSetMatrix, &m);
    if (status == 0)
        status = gatherPacket(r, node, kPacketLights, r->lightBegin, r->lightNext, r->lightEnd);
    if (status == 0)
        status = gatherPacket(r, node, kPacketSurfaces, r->attrBegin, r->attrNext, r->attrEnd);
    if (status == 0)
        status = bracketPacket(r, kPacketNodeBracket, 1);
    // Packets from calls the application makes on r inside perNode land between the two brackets.
    if (status == 0)
        status = r->perNode(r, node);
    if (status == 0)
        status = bracketPacket(r, kPacketNodeBracket, 2);
    if (status)
        return status;
    // Here 0 means there are children. sceneChild then gets the previous child, null at first, and
    // hands back the next one until its answer is not 0.
    answer = r->sceneHasChildren(r->userValue, node);
    if (answer == -1)
        return kVlStop;
    void* previous = nullptr;
    while (answer == 0) {
        void* child = nullptr;
        answer = r->sceneChild(r->userValue, node, previous, &child);
        if (answer == -1)
            return kVlStop;
        if (answer != 0)
            break;
        if ((status = dumpNode(r, child)) != 0)
            return status;
        previous = child;
    }
    return transformPacket(r, kPacketPop, nullptr);
}

int32_t dumpRender(VlRenderer* r, void*)
{
    void* root = nullptr;
    int32_t answer = r->sceneRoot(r->userValue, &root);
    if (answer == -1)
        return -1;
    int32_t status = answer == 0 ? dumpNode(r, root) : 0;
    // Flushed even after a failed walk, so the packets before the failure are pushed out too; the
    // walk's status then takes precedence over a flush failure.
    int32_t flushed = flushStream(logOf(r));
    return status ? status : (flushed ? kVlModPacketLog | kPacketWriteFailed : 0);
}

// Also the cleanup for a failed creation. The flush comes first, as logOf reads the stream from
// the record that freeBytes gives back last. The stream is the context's and is not closed here. A
// flush failure is reported after the record has been freed.
int32_t freeDumpRenderer(void* object)
{
    auto* r = static_cast<VlRenderer*>(object);
    int32_t flushed = logOf(r) ? flushStream(logOf(r)) : 0;
    freeRendererStates(r);
    freeRendererCommon(r);
    freeBytes(r);
    return flushed ? kVlModPacketLog | kPacketWriteFailed : 0;
}

// ---- Creation ------------------------------------------------------------------

struct ModuleVersion {
    const char* name;
    bool built;
};
// The order here is the order in the packet. One entry too many does not compile; one too few
// would leave a null name for creationPacket to write.
constexpr ModuleVersion kModules[kPacketModuleCount] = {
    {"VlCommon", true},
    {"VlLnDraw", false},
    {"VlLog", true},
    {"VlRender", true},
    {"VlScanLn", true},
    {"VlSdwVol", true},
    {"VlStub", true},
    {"VlSystem", true},
    {"VlTable", true},
    {"VlTbXInt", true},
    {"VlTbXFmt", true},
};
constexpr const char* kModuleDate = "08-Nov-99";
constexpr const char* kPlatformText = "Intel x86 Windows NT";

int32_t creationPacket(VlRenderer* r, int32_t kind, const VlRenderView* view, TableCache* cache, const char* options)
{
    // Copied out first, because the fixed part of the record states the number of names ahead of
    // their texts.
    KitVector<KitString> names;
    if (cache) {
        rewindCacheNames(cache);
        while (const char* n = nextCacheName(cache))
            names.emplace_back(n);
    }
    const size_t optionBytes = options ? std::strlen(options) + 1 : 0;
    if (optionBytes > 0xffffffffu)
        return kVlModPacketLog | kPacketBadPayload;
    PacketBytes b;
    b.i32(kind);
    b.u16(view->width);
    b.u16(view->height);
    b.f32(view->pixelWidth);
    b.f32(view->pixelHeight);
    for (int16_t v : {view->aaMode, view->rtLevel, view->subX, view->subY, view->subW, view->subH})
        b.u16(static_cast<uint16_t>(v));
    b.u16(view->flags);
    b.u16(0);
    b.u32(static_cast<uint32_t>(optionBytes));
    b.u32(static_cast<uint32_t>(names.size()));
    // The fields above take 40 bytes: 4 for the kind, 4 for width and height, 8 for the pixel
    // sizes, 12 for six shorts, 4 for the flags and a zero, 8 for the two counts. The text gets
    // the rest of the fixed record, so a field added above changes the 40.
    b.text(kPlatformText, kPacketCreationRecordBytes - 40);
    for (const ModuleVersion& m : kModules) {
        b.text(m.name, 16);
        b.u16(2);
        b.u16(8);
        b.u16(1);
        b.text(kModuleDate, 9);
        b.text(m.built ? "" : "Stubbed Out", 128);
        b.u8(0);
    }
    // The name lengths go out together ahead of the options and the names, so a reader knows the
    // sizes before it meets the text.
    for (const KitString& n : names) {
        if (n.size() + 1 > 0xffff)
            return kVlModPacketLog | kPacketBadPayload;
        b.u16(static_cast<uint16_t>(n.size() + 1));
    }
    if (options)
        b.raw(options, optionBytes);
    for (const KitString& n : names)
        b.raw(n.c_str(), n.size() + 1);
    b.pad4();
    return put(r, kPacketRenderer, kPacketCreation, b);
}

// The camera record: the object header's two words (0), kind and flags,
// eye, second, further and up vectors, field of view, view width, near and
// far, the own matrix, a zero word.
int32_t cameraPacket(VlRenderer* r, const VlCamera* c)
{
    PacketBytes b;
    b.u32(0);
    b.u32(0);
    b.u16(c->kind);
    b.u16(c->flags);
    b.floats(c->eye, 3);
    b.floats(c->second, 3);
    b.floats(c->further, 3);
    b.floats(c->up, 3);
    b.f32(c->fov);
    b.f32(c->viewWidth);
    b.f32(c->nearDist);
    b.f32(c->farDist);
    b.floats(c->own.m, 16);
    b.u32(0);
    return put(r, kPacketGeometry, kPacketCamera, b);
}

// A method whose packets could not be built for lack of memory answers 4.
template <auto F> struct Guarded;
// The specialisation takes the argument types from F itself, so call has F's signature and fits
// the renderer's method slot as a plain function pointer.
template <typename... A, int32_t (*F)(A...)> struct Guarded<F> {
    static int32_t call(A... a)
    {
        return kitNoMemoryGuard(kVlModPacketLog, [&] { return F(a...); });
    }
};

}  // namespace

int32_t newDumpRenderer(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                        VlCamera* camera, TableCache* appTableCache, const char* options)
{
    *out = nullptr;
    VlRenderer* r;
    int32_t status = newRendererRecord(ctx, appTableCache, freeDumpRenderer, view, userValue, 0, camera, &r);
    if (status != 0)
        return status;
    // Must come before the packets below, as put finds its stream here. Storing something else in
    // lastPrimId would lose the stream.
    r->lastPrimId = reinterpret_cast<intptr_t>(ctx->packetLog);
    r->render = Guarded<dumpRender>::call;
    r->setTransform = Guarded<dumpSetTransform>::call;
    r->setAttrProcs = Guarded<dumpAttrProcs>::call;
    r->setFogProcs = Guarded<dumpFogProcs>::call;
    r->setBackgroundProcs = Guarded<dumpBackgroundProcs>::call;
    r->setLightProcs = Guarded<dumpLightProcs>::call;
    r->addPrim = dumpAddPrim;
    r->pushState = Guarded<dumpPush>::call;
    r->popState = Guarded<dumpPop>::call;
    // Creation goes before camera, and a failed creation packet skips the camera. Both view and
    // camera are dereferenced, so neither may be null.
    status = kitNoMemoryGuard(kVlModPacketLog, [&] {
        int32_t written = creationPacket(r, kind, view, appTableCache, options);
        return written ? written : cameraPacket(r, camera);
    });
    if (status != 0) {
        // Gives the whole record back; the caller's pointer stays null, since it is set after both
        // packets are written.
        freeDumpRenderer(r);
        return status;
    }
    *out = r;
    return 0;
}
