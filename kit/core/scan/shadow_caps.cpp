// The caps of the shadow volumes: every polygon of an instance turned to
// face each light that casts volumes, collected in a growing polygon list;
// the shadow procedure list whose descriptors the volume polygons carry; and
// the direction toward a light that every volume builder asks for.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

// Newell components at or below this are rounding noise of a flat polygon.
constexpr double kNewellNoise = 1.1e-19;
constexpr uint32_t kShdListFlags = 34;  // 32: polygons handed out let rays through

// Zeroes just the new tail and returns false with the caller's pointer untouched when memory runs
// out, so a caller may raise its count only after a true answer.
template <typename T> bool growArray(T** array, size_t from, size_t to)
{
    auto* grown = static_cast<T*>(reGetBytes(*array, to * sizeof(T)));
    if (grown == nullptr)
        return false;
    std::memset(static_cast<void*>(grown + from), 0, (to - from) * sizeof(T));
    *array = grown;
    return true;
}

// Gives up the builder's own reference on the list; a list already wrapped by shdListPrim lives on
// through the primitive's reference.
int32_t destroyShdPolyList(void* object)
{
    auto* b = static_cast<ShdPolyList*>(object);
    if (b->list != nullptr)
        vlRelease(b->list);
    return freeBytes(b);
}

// The shadow colour of an attribute entry: the filter colour with the
// colour's alpha; one that cannot be asked is white and opaque.
void attributeShadow(ProcList* attrs, int32_t a, float rgba[4])
{
    ProcListEntry* e = nullptr;
    // The white fallback has alpha 1, so VfShdwProcsBody counts such an entry among the opaque
    // ones.
    if (getEntByIdx(attrs, 0, a, &e) != 0 || procShadowColor(e, rgba) != 0)
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
}

inline const VlPolyData* polyOf(const VlPrim* p) { return static_cast<const VlPolyData*>(p->data); }
inline const VlPolyRender* recordOf(const VlPrim* p) { return static_cast<const VlPolyRender*>(p->renderData); }

// Centroid and unit Newell normal of a prepared polygon's points (copied
// into points); 97 for fewer than three points or a zero normal.
int32_t capGeometry(const VlPrim* p, KitVector<float>* points, float centroid[3], float normal[3])
{
    const VlPolyRender* rec = recordOf(p);
    if (rec == nullptr || rec->count < 3 || rec->vertices == nullptr)
        return kVlBadPolygon;
    const int32_t n = rec->count;
    points->resize(3 * static_cast<size_t>(n));
    double sum[3] = {0, 0, 0}, nn[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            (*points)[3 * i + c] = rec->vertices[static_cast<size_t>(i) * rec->floatsPerVertex + c];
            sum[c] += (*points)[3 * i + c];
        }
    // Each point is paired with its predecessor, the first with the last, which closes the
    // outline. For the square (0,0), (1,0), (1,1), (0,1) at z = 0 the one non-zero term is (1 - 0)
    // * (1 + 1) at the last point, so the sum is (0, 0, 2): +z for counter-clockwise points, twice
    // the area long.
    for (int32_t i = 0; i < n; ++i) {
        const float* q = &(*points)[3 * static_cast<size_t>((i + n - 1) % n)];
        const float* v = &(*points)[3 * static_cast<size_t>(i)];
        nn[0] += (static_cast<double>(q[1]) - v[1]) * (static_cast<double>(q[2]) + v[2]);
        nn[1] += (static_cast<double>(q[2]) - v[2]) * (static_cast<double>(q[0]) + v[0]);
        nn[2] += (static_cast<double>(q[0]) - v[0]) * (static_cast<double>(q[1]) + v[1]);
    }
    // Without this, points on one line could leave rounding noise that the division below would
    // blow up into a unit normal of arbitrary direction.
    for (double& c : nn)
        if (std::fabs(c) <= kNewellNoise)
            c = 0;
    const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    // The negated test also refuses a length that is not a number.
    if (!(len > 0))
        return kVlBadPolygon;
    for (int c = 0; c < 3; ++c) {
        centroid[c] = static_cast<float>(sum[c] / n);
        normal[c] = static_cast<float>(nn[c] / len);
    }
    return 0;
}

// A light without a procedure, or whose procedure has no flags slot, yields 0 and so casts no
// volumes.
inline uint16_t lightFlagsOf(const LightEntry& e)
{
    uint16_t flags = 0;
    if (e.proc != nullptr && e.proc->slots.lightFlags != nullptr)
        e.proc->slots.lightFlags(e.proc, &flags);
    return flags;
}

}  // namespace

// ---- The shadow polygon list --------------------------------------------------

ShdPolyList* shdPolyListNew()
{
    auto* b = static_cast<ShdPolyList*>(newObject(sizeof(ShdPolyList)));
    if (b == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    // Set after the clearing above, which would wipe it.
    b->destroy = destroyShdPolyList;
    b->list = newPolyList(kShdPolysFirst, kShdVertsFirst, polyListFloats(kVtxNormal), kVtxNormal, 0, kShdListFlags);
    if (b->list == nullptr) {
        freeBytes(b);
        return nullptr;
    }
    vlRef(b->list);
    return b;
}

// While the list is being built, its polyCount and vertexCount are the room allocated, and
// polysUsed and vertsUsed say how much is filled; shdPolyListDone turns the first pair into true
// counts. Each vertex takes six floats, the position and then the polygon's one normal.
int32_t shdPolyListAdd(ShdPolyList* b, int32_t n, int32_t attribute, const float* points, const float normal[3],
                       uint16_t flags)
{
    VlPolyList* l = b->list;
    // A growth that fails keeps the arrays and counts as they were.
    if (b->polysUsed == static_cast<uint32_t>(l->polyCount)) {
        if (!growArray(&l->polys, static_cast<size_t>(l->polyCount), static_cast<size_t>(l->polyCount) + kShdGrowth))
            return kVlNoMemory;
        l->polyCount += kShdGrowth;
    }
    // The test grows even on an exact fit: with 10 vertices used, 4 to add and room for 14, 14 >=
    // 14 asks for more. The sum in the loop is 64 bits wide so that it cannot wrap before the
    // limit is checked.
    if (b->vertsUsed + static_cast<uint32_t>(n) >= static_cast<uint32_t>(l->vertexCount)) {
        int64_t room = l->vertexCount;
        while (b->vertsUsed + static_cast<int64_t>(n) >= room)
            room += kShdGrowth;
        // The list counts its vertices in 32 bits.
        if (room > INT32_MAX)
            return kVlNoMemory;
        const size_t fpv = l->floatsPerVertex;
        if (!growArray(&l->vertices, static_cast<size_t>(l->vertexCount) * fpv, static_cast<size_t>(room) * fpv))
            return kVlNoMemory;
        l->vertexCount = static_cast<int32_t>(room);
    }
    // The record is written once both arrays have room, so a failed growth leaves no half-made
    // polygon behind.
    VlPolyRecord& r = l->polys[b->polysUsed];
    r.count = static_cast<uint16_t>(n);
    r.attribute = static_cast<uint16_t>(attribute);
    r.first = static_cast<int32_t>(b->vertsUsed);
    r.flags = flags;
    float* v = l->vertices + static_cast<size_t>(b->vertsUsed) * l->floatsPerVertex;
    for (int32_t i = 0; i < n; ++i, v += l->floatsPerVertex) {
        std::memcpy(v, points + 3 * i, 3 * sizeof(float));
        std::memcpy(v + 3, normal, 3 * sizeof(float));
    }
    b->vertsUsed += static_cast<uint32_t>(n);
    b->polysUsed += 1;
    return 0;
}

// An empty builder gives status 0 and a null list, which the caller must tell apart from a
// failure. The list handed out is still held by the builder alone, so whoever keeps it must take a
// reference before the builder is released.
int32_t shdPolyListDone(ShdPolyList* b, VlPolyList** out)
{
    *out = nullptr;
    if (b->polysUsed == 0)
        return 0;
    VlPolyList* l = b->list;
    l->polyCount = static_cast<int32_t>(b->polysUsed);
    l->vertexCount = static_cast<int32_t>(b->vertsUsed);
    // Cutting the arrays down is a saving, not a need: a failure leaves them
    // as large as they were.
    if (auto* p = static_cast<VlPolyRecord*>(reGetBytes(l->polys, b->polysUsed * sizeof(VlPolyRecord))))
        l->polys = p;
    if (auto* v = static_cast<float*>(reGetBytes(l->vertices, b->vertsUsed * l->floatsPerVertex * sizeof(float))))
        l->vertices = v;
    *out = l;
    return 0;
}

// Wraps the list in an old-interface primitive that holds its own reference on it. No reference is
// taken on the primitive here; VfShadows takes one when it receives the caps.
int32_t shdListPrim(VlRenderer* renderer, VlPolyList* list, VlPrim** out)
{
    *out = nullptr;
    VlContext* ctx = renderer->rc.kit;
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassOldIntf, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlOldIntfData*>(data);
    d->kind = kOldIntfPolyList;
    d->value = list;
    vlRef(list);
    VlPrim* p = nullptr;
    status = primCreate(ctx, &p, data, kClassOldIntf);
    if (status != 0) {
        classFreeData(ctx, kClassOldIntf, data);
        return status;
    }
    p->flags |= kPrimKitMade;
    *out = p;
    return 0;
}

// ---- Descriptors -------------------------------------------------------------

char* shdMakeDesc(const float c[4], int32_t backface, int32_t light)
{
    // Colour (0.5, 0.5, 0.5, 1) for light 2, front face, gives "shadow
    // color=0.500000,0.500000,0.500000,1.000000 light=2 backface=0". The words light= and
    // backface= must keep this spelling, because shdDescLight and shdDescBackface search for them.
    char text[192];
    std::snprintf(text,
                  sizeof text,
                  "shadow color=%f,%f,%f,%f light=%d backface=%d",
                  static_cast<double>(c[0]),
                  static_cast<double>(c[1]),
                  static_cast<double>(c[2]),
                  static_cast<double>(c[3]),
                  static_cast<int>(light),
                  backface ? 1 : 0);
    return newProcDesc(text);
}

namespace {

// Compares the key at the start of each blank-separated word and returns the first number that
// follows it, so "light=3 backface=1" with the key "backface=" gives 1. A null text, a missing
// word or one without a number gives 0, which cannot be told from a written 0.
int32_t wordNumber(const char* d, const char* key)
{
    const size_t k = std::strlen(key);
    while (d != nullptr && *d) {
        while (*d == ' ' || *d == '\t')
            ++d;
        int value = 0;
        if (std::strncmp(d, key, k) == 0 && std::sscanf(d + k, "%d", &value) == 1)
            return value;
        while (*d && *d != ' ' && *d != '\t')
            ++d;
    }
    return 0;
}

}  // namespace

int32_t shdDescLight(const char* d) { return wordNumber(d, "light="); }
int32_t shdDescBackface(const char* d) { return wordNumber(d, "backface="); }

// Lays the list out in pairs, front-face descriptor at 2k and back-face descriptor at 2k + 1; pair
// maps an attribute index to its k. VfShdDirPL relies on this order when it adds 1 to reach the
// back face.
static int32_t VfShdwProcsBody(const KitVector<VlPrim*>& collection, ProcList* attrs, int32_t light, ProcList** out,
                               KitVector<uint16_t>* pair)
{
    *out = nullptr;
    const int32_t entries = attrs != nullptr ? attrs->entryCount : 0;
    if (entries <= 0)
        return 32;
    pair->assign(static_cast<size_t>(entries), 0);
    KitVector<char> used(static_cast<size_t>(entries), 0);
    for (const VlPrim* p : collection) {
        const int32_t a = polyOf(p)->attribute;
        // An index out of range is passed over here; the cap loop reports it later.
        if (a >= 0 && a < entries)
            used[static_cast<size_t>(a)] = 1;
    }
    int32_t own = 0;
    bool opaque = false;
    for (int32_t a = 0; a < entries; ++a) {
        if (!used[static_cast<size_t>(a)])
            continue;
        float c[4];
        attributeShadow(attrs, a, c);
        if (c[3] == 1.0f)
            opaque = true;
        else
            ++own;
    }
    // Every translucent attribute in use gets a pair of its own, while all opaque ones share the
    // last. With alphas 0.3, 1 and 0.5 on attributes 0, 1 and 2, own is 2 and P is 3: the list has
    // 6 entries and pair becomes 0, 2, 1.
    const int32_t P = own + (opaque ? 1 : 0);
    ProcList* list = newProcList(2 * P, 0, 0);
    if (list == nullptr)
        return kVlNoMemory;
    int32_t k = 0;
    for (int32_t a = 0; a < entries; ++a) {
        if (!used[static_cast<size_t>(a)])
            continue;
        float c[4];
        // This pass must sort the attributes just as the counting pass did, or k would run past
        // the pairs set aside for it.
        attributeShadow(attrs, a, c);
        if (c[3] == 1.0f) {
            (*pair)[static_cast<size_t>(a)] = static_cast<uint16_t>(P - 1);
            continue;
        }
        list->entries[2 * k].descriptor = shdMakeDesc(c, 0, light);
        list->entries[2 * k + 1].descriptor = shdMakeDesc(c, 1, light);
        (*pair)[static_cast<size_t>(a)] = static_cast<uint16_t>(k);
        ++k;
    }
    if (opaque) {
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        list->entries[2 * (P - 1)].descriptor = shdMakeDesc(grey, 0, light);
        list->entries[2 * (P - 1) + 1].descriptor = shdMakeDesc(grey, 1, light);
    }
    for (int32_t i = 0; i < 2 * P; ++i)
        if (list->entries[i].descriptor == nullptr) {
            // The new list has no reference yet; taking one and dropping it destroys the list with
            // the descriptors already made.
            vlRef(list);
            vlRelease(list);
            return kVlNoMemory;
        }
    *out = list;
    return 0;
}

// Copies the whole list and then repeats its first B entries, the first light's block, under the
// new light number. Indices already stored in caps stay valid because the old entries keep their
// places. With B = 4, a second light fills entries 4 to 7.
static int32_t shdAppendLightBody(ProcList* list, int32_t B, int32_t light, ProcList** out)
{
    *out = nullptr;
    const int32_t n = list->entryCount;
    if (n + B > kProcListMaxEntries)
        return kVlNoMemory;
    ProcList* grown = newProcList(n + B, 0, 0);
    if (grown == nullptr)
        return kVlNoMemory;
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i)
        ok = (grown->entries[i].descriptor = newProcDesc(list->entries[i].descriptor)) != nullptr;
    for (int32_t i = 0; i < B && ok; ++i) {
        float c[4];
        descShadowColor(list->entries[i].descriptor, c);
        const int32_t backface = shdDescBackface(list->entries[i].descriptor);
        ok = (grown->entries[n + i].descriptor = shdMakeDesc(c, backface, light)) != nullptr;
    }
    if (!ok) {
        vlRef(grown);
        vlRelease(grown);
        return kVlNoMemory;
    }
    *out = grown;
    return 0;
}

// Status 0 alone does not mean that d was filled: an ambient light, one whose mask lacks
// kMaskVaries or one without a direction slot also returns 0, with *set false. Callers must test
// both. The first position of the shading context is overwritten on every call.
int32_t VfGetLiteDir(LightEntry* entry, VlShdrContext* sc, const float point[3], float d[3], bool* set)
{
    *set = false;
    std::memcpy(sc->positions, point, 3 * sizeof(float));
    ProcInstance* p = entry->proc;
    if (p == nullptr || (p->state & kProcFailed))
        return kVlProcFailed;
    if ((entry->flags & kLightEntryAmbient) || !(p->mask & kMaskVaries) || p->slots.lightDirection == nullptr)
        return 0;
    int32_t status = p->slots.lightDirection(p, sc, d, 1);
    *set = status == 0;
    return status;
}

// ---- Caps -----------------------------------------------------------------------

static int32_t VfShdCapPLBody(VlRenderer* renderer, VlShdrContext* sc, const KitVector<VlPrim*>& collection,
                              LightList* lights, ProcList* attrs, ProcList** shadowProcs, VlPrim** caps)
{
    *shadowProcs = nullptr;
    *caps = nullptr;
    ShdPolyList* b = shdPolyListNew();
    if (b == nullptr)
        return kVlNoMemory;
    vlRef(b);
    VlContext* ctx = renderer->rc.kit;
    ProcList* list = nullptr;
    KitVector<uint16_t> pair;
    KitVector<float> points;
    int32_t B = 0, offset = 0, status = 0;
    const int32_t entries = attrs != nullptr ? attrs->entryCount : 0;

    // A non-zero status anywhere below ends this loop through its condition, so breaking out of
    // the inner loop is enough to stop the whole run.
    for (int32_t j = 0; j < lights->count && status == 0; ++j) {
        LightEntry& e = lights->entries[j];
        if (!(lightFlagsOf(e) & kLightCastsVolumes))
            continue;
        // A light that cannot tell the way toward it gets no volume here.
        if (!collection.empty()) {
            float c[3], n[3], d[3];
            bool set = false;
            int32_t probe = kVlNoDirection;
            // One polygon with usable geometry is enough to try the light. If there is none, probe
            // keeps kVlNoDirection and the light is passed over before any descriptors are made
            // for it.
            for (const VlPrim* p : collection)
                if (capGeometry(p, &points, c, n) == 0) {
                    probe = VfGetLiteDir(&e, sc, c, d, &set);
                    break;
                }
            if (probe != 0 || !set) {
                // A stop goes up unreported; for anything else the application's answer decides,
                // and 0 moves on to the next light.
                status = vlIsStop(probe) ? probe
                                         : reportError((probe ? probe : kVlNoDirection) | kVlModShadowVolumes, ctx, 0);
                continue;
            }
        }
        if (list == nullptr) {
            status = VfShdwProcs(collection, attrs, j, &list, &pair);
            if (status != 0)
                break;
            vlRef(list);
            B = list->entryCount;
            offset = 0;
        } else {
            ProcList* grown = nullptr;
            status = shdAppendLight(list, B, j, &grown);
            if (status != 0)
                break;
            vlRef(grown);
            vlRelease(list);
            list = grown;
            // The offset counts accepted lights, not light numbers: if lights 0 and 2 are accepted
            // and 1 is not, their blocks start at 0 and B, while the descriptors carry 0 and 2.
            offset += B;
        }
        for (const VlPrim* p : collection) {
            const VlPolyData* pd = polyOf(p);
            if (pd->flags & kPolyNoVolume)
                continue;
            float c[3], n[3];
            // This check also guards the look-up in pair further down, which has one element per
            // attribute entry.
            int32_t bad = pd->attribute < 0 || pd->attribute >= entries ? kVlBadListIndex : 0;
            if (bad == 0)
                bad = capGeometry(p, &points, c, n);
            if (bad != 0) {
                status = reportError(bad | kVlModShadowVolumes, ctx, 0);
                if (status != 0)
                    break;
                continue;
            }
            float d[3];
            bool set = false;
            // The direction is taken once, at the centroid, and decides for the whole polygon.
            status = VfGetLiteDir(&e, sc, c, d, &set);
            if (status != 0 || !set) {
                status = status ? status : reportError(kVlNoDirection | kVlModShadowVolumes, ctx, 0);
                if (status != 0)
                    break;
                continue;
            }
            const float t = static_cast<float>(static_cast<double>(d[0]) * n[0] + static_cast<double>(d[1]) * n[1] +
                                               static_cast<double>(d[2]) * n[2]);
            // With n = (0, 0, 1) and d = (0, 0.6, 0.8), t is 0.8: facing, unless kPrimReversed is
            // set. A polygon edge-on to the light, t = 0, counts as not facing either way.
            const bool facing = (p->flags & kPrimReversed) ? t < 0.0f : t > 0.0f;
            // The front-face entry of the pair within this light's block: offset 6 and pair 1 give
            // 8, with the back face at 9.
            const int32_t attribute = offset + 2 * pair[static_cast<size_t>(pd->attribute)];
            const uint16_t flags = static_cast<uint16_t>(pd->flags);
            const int32_t count = static_cast<int32_t>(points.size() / 3);
            if (!facing) {
                // A one-sided surface culls its back: it gives no cap.
                if (p->mask & kMaskOneSided)
                    continue;
                // The order of the points and the normal are turned together so that they still
                // agree. Of five points, 0 and 4 and then 1 and 3 change places while 2 stays.
                // Working in place is fine, since capGeometry refills points for the next polygon.
                for (int32_t i = 0; i < count / 2; ++i)
                    for (int k = 0; k < 3; ++k)
                        std::swap(points[3 * i + k], points[3 * (count - 1 - i) + k]);
                for (float& v : n)
                    v = -v;
            }
            status = shdPolyListAdd(b, count, attribute, points.data(), n, flags);
            if (status != 0)
                break;
        }
    }

    VlPolyList* done = nullptr;
    if (status == 0)
        status = shdPolyListDone(b, &done);
    if (status == 0 && done != nullptr)
        status = shdListPrim(renderer, done, caps);
    // Must come after shdListPrim, whose reference keeps the finished list alive; on a failure
    // this frees the list as well.
    vlRelease(b);
    // No caps means no procedure list either: VfShadows returns at once on null caps without
    // releasing one.
    if (status != 0 || *caps == nullptr) {
        if (list != nullptr)
            vlRelease(list);
        return status;
    }
    *shadowProcs = list;  // the caller takes the reference
    return 0;
}

int32_t VfShdwProcs(const KitVector<VlPrim*>& collection, ProcList* attrs, int32_t light, ProcList** out,
                    KitVector<uint16_t>* pair)
{
    return kitNoMemoryGuard(0, [&] { return VfShdwProcsBody(collection, attrs, light, out, pair); });
}

int32_t shdAppendLight(ProcList* list, int32_t B, int32_t light, ProcList** out)
{
    return kitNoMemoryGuard(0, [&] { return shdAppendLightBody(list, B, light, out); });
}

// On success with caps, the caller owns one reference on *shadowProcs and must release it. Success
// with both results null means that nothing cast a volume.
int32_t VfShdCapPL(VlRenderer* renderer, VlShdrContext* sc, const KitVector<VlPrim*>& collection, LightList* lights,
                   ProcList* attrs, ProcList** shadowProcs, VlPrim** caps)
{
    return kitNoMemoryGuard(0,
                            [&] { return VfShdCapPLBody(renderer, sc, collection, lights, attrs, shadowProcs, caps); });
}
