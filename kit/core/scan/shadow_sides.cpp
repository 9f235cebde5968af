// The sides and the near-plane polygons of the shadow volumes. The sides are
// quads swept from the silhouette edges of the caps away from the light to
// the cube [-L, L]^3 around the camera; the near-plane polygons close a
// volume where it reaches in front of the camera's near plane z = h: each
// cap is cut at the plane and its pieces projected onto it along the shadow
// direction.
#include <cmath>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/shadow_edges.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc_list.h"

namespace {

inline VlPolyList* listOfPrim(VlPrim* p)
{
    return static_cast<VlPolyList*>(static_cast<VlOldIntfData*>(p->data)->value);
}

// The polygons of a cap list one by one, each as its points (the first three
// floats of every vertex), with its attribute index and flags.
struct CapWalk {
    void* user;
    VlPolyList* list;
    KitVector<float> vertex;

    CapWalk(VlRenderer* r, VlPrim* caps) : user(r->userValue), list(listOfPrim(caps))
    {
        plBegin(user, list);
        vertex.resize(list->floatsPerVertex > 3 ? list->floatsPerVertex : 3);
    }
    // 1 after the last polygon; 0x40000000 or 97 for a source that fails.
    int32_t next(KitVector<float>* points, int32_t* attribute, uint32_t* flags)
    {
        void* poly = nullptr;
        int32_t answer = plNextPoly(user, list, &poly, flags, attribute);
        if (answer == -1)
            return kVlStop;
        if (answer == 1)
            return 1;
        uint16_t format = 0;
        int32_t floats = 0;
        answer = plPolyVerts(user, list, poly, &format, &floats);
        if (answer == -1)
            return kVlStop;
        if (answer != 0)
            return kVlBadPolygon;
        points->clear();
        while ((answer = plNextVertex(user, list, poly, vertex.data())) == 0)
            points->insert(points->end(), vertex.begin(), vertex.begin() + 3);
        return answer == -1 ? kVlStop : 0;
    }
};

int32_t directionAt(LightEntry* e, VlShdrContext* sc, const float p[3], float d[3])
{
    bool set = false;
    int32_t status = VfGetLiteDir(e, sc, p, d, &set);
    return status != 0 ? status : (set ? 0 : kVlNoDirection);
}

// Finishes a builder into a list primitive (null when it holds nothing).
int32_t finish(VlRenderer* r, ShdPolyList* b, VlPrim** out)
{
    VlPolyList* done = nullptr;
    int32_t status = shdPolyListDone(b, &done);
    if (status == 0 && done != nullptr)
        status = shdListPrim(r, done, out);
    return status;
}

// The distance along -d from p to the boundary of the cube [-L, L]^3.
double toCube(const float p[3], const float d[3], double L)
{
    double t = 1e20;
    for (int c = 0; c < 3; ++c) {
        const double u = d[c];
        double tc = 1e20;
        if (u > 0)
            tc = (p[c] + L) / u;
        else if (u < 0)
            tc = (L - p[c]) / -u;
        if (tc < t)
            t = tc;
    }
    return t;
}

// ---- Near-plane polygons -------------------------------------------------------------

// A point of an outline with its direction toward the light.
struct Lit {
    float p[3];
    float d[3];
};

struct NearPlane {
    VlShdrContext* sc;
    LightEntry* light;
    double h, L;
    bool backward;  // the part beyond the plane (z > h), shadowing toward the camera

    // The side a direction is flagged on: away from the camera (backward) or
    // toward it.
    bool flagged(const float d[3]) const { return backward ? d[2] > 0.0f : d[2] < 0.0f; }
    bool kept(double z) const { return backward ? z > h : z < h; }

    void project(const Lit& e, float q[3]) const
    {
        const double t = (e.p[2] - h) / e.d[2];
        q[0] = static_cast<float>(e.p[0] - t * e.d[0]);
        q[1] = static_cast<float>(e.p[1] - t * e.d[1]);
        q[2] = static_cast<float>(h);
    }

    // The point on the edge from the flagged end A to the other end B where
    // the projected edge leaves the square [-L, L]^2, by halving: a midpoint
    // whose direction is not flagged replaces B, one that projects inside
    // replaces A. Starts from A's projection; false when even A does not
    // project (its point is then left out).
    bool clip(Lit A, Lit B, float q[3]) const
    {
        if (!flagged(A.d) || A.d[2] == 0.0f)
            return false;
        project(A, q);
        for (int i = 0; i < 64; ++i) {
            Lit M;
            for (int c = 0; c < 3; ++c)
                M.p[c] = (A.p[c] + B.p[c]) * 0.5f;
            if (directionAt(light, sc, M.p, M.d) != 0 || !flagged(M.d)) {
                B = M;
                continue;
            }
            float Q[3];
            project(M, Q);
            std::memcpy(q, Q, sizeof Q);
            if ((Q[0] >= -L && Q[0] <= L) || (Q[1] >= -L && Q[1] <= L))
                A = M;
            else
                break;
        }
        return true;
    }

    // The cap's outline P0 .. Pn (Pn = P0) cut at z = h, the kept side's
    // points projected onto the plane; one polygon or none.
    int32_t build(const KitVector<Lit>& outline, ShdPolyList* b, int32_t attribute, uint16_t flags) const
    {
        KitVector<Lit> kept;
        const size_t n = outline.size() - 1;
        for (size_t k = 0; k < n; ++k) {
            const Lit& a = outline[k];
            const Lit& c = outline[k + 1];
            const bool inA = this->kept(a.p[2]);
            if (inA)
                kept.push_back(a);
            if (inA ? !this->kept(c.p[2]) && c.p[2] != static_cast<float>(h) : this->kept(c.p[2])) {
                Lit x;
                const double s = (h - a.p[2]) / (static_cast<double>(c.p[2]) - a.p[2]);
                x.p[0] = static_cast<float>(a.p[0] + s * (c.p[0] - a.p[0]));
                x.p[1] = static_cast<float>(a.p[1] + s * (c.p[1] - a.p[1]));
                x.p[2] = static_cast<float>(h);
                int32_t status = directionAt(light, sc, x.p, x.d);
                if (status != 0)
                    return status;
                kept.push_back(x);
            }
        }
        if (kept.empty())
            return 0;
        kept.push_back(kept.front());
        const size_t m = kept.size() - 1;
        size_t flags_ = 0;
        for (const Lit& e : kept)
            flags_ += flagged(e.d) ? 1 : 0;
        if (flags_ == 0)
            return 0;
        KitVector<float> q;
        auto emit = [&q](const float* p) { q.insert(q.end(), p, p + 3); };
        float point[3];
        if (flags_ == kept.size()) {
            for (const Lit& e : kept) {
                project(e, point);
                emit(point);
            }
        } else {
            int previous = -1;  // none, 0 unflagged, 1 flagged
            for (size_t i = 0; i <= m; ++i) {
                if (flagged(kept[i].d)) {
                    if (previous == 0 && clip(kept[i], kept[i - 1], point))
                        emit(point);
                    if (i != m) {
                        project(kept[i], point);
                        emit(point);
                        previous = 1;
                    }
                } else {
                    if (previous == 1 && clip(kept[i - 1], kept[i], point))
                        emit(point);
                    previous = 0;
                }
            }
        }
        const size_t r = q.size() / 3;
        if (r == 0)
            return 0;
        double S = 0;
        for (size_t k = 0; k < r; ++k) {
            const float* a = &q[3 * k];
            const float* c = &q[3 * ((k + 1) % r)];
            S += (static_cast<double>(a[0]) - c[0]) * (static_cast<double>(a[1]) + c[1]);
        }
        const float normal[3] = {0, 0, static_cast<float>(backward ? -S : S)};
        return shdPolyListAdd(b, static_cast<int32_t>(r), attribute, q.data(), normal, flags);
    }
};

}  // namespace

// ---- The edge table ----------------------------------------------------------------

namespace {

size_t mixBits(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

// A point's hash from its three floats as bits, -0 taken as 0 (the points
// are compared as floats).
size_t pointHash(const float* p)
{
    uint64_t h = 0;
    for (int c = 0; c < 3; ++c) {
        const float v = p[c] == 0.0f ? 0.0f : p[c];
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    return mixBits(h);
}

size_t edgeHash(uint32_t attribute, uint32_t low, uint32_t high)
{
    return mixBits(((uint64_t{low} << 32 | high) * 0xC2B2AE3D27D4EB4Full) ^ attribute);
}

}  // namespace

template <typename HashOf> void ShdIndexSlots::reserve(size_t n, HashOf&& hashOf)
{
    if (2 * (used + n) <= slots.size())
        return;
    size_t size = 16;
    while (size < 2 * (used + n))
        size *= 2;
    KitVector<uint32_t> grown(size, 0);
    for (uint32_t held : slots)
        if (held != 0) {
            size_t k = hashOf(held - 1) & (size - 1);
            while (grown[k] != 0)
                k = (k + 1) & (size - 1);
            grown[k] = held;
        }
    slots.swap(grown);
}

uint32_t ShdEdgeTable::pointOf(const float* p, bool* known)
{
    const auto index = static_cast<uint32_t>(points.size() / 3);
    *known = false;
    // A coordinate that is not a number equals nothing: the point is new.
    if (p[0] == p[0] && p[1] == p[1] && p[2] == p[2]) {
        pointSlots.reserve(1, [&](uint32_t i) { return pointHash(&points[3 * size_t{i}]); });
        const size_t mask = pointSlots.slots.size() - 1;
        size_t k = pointHash(p) & mask;
        for (; pointSlots.slots[k] != 0; k = (k + 1) & mask) {
            const float* q = &points[3 * size_t{pointSlots.slots[k] - 1}];
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
                *known = true;
                return pointSlots.slots[k] - 1;
            }
        }
        pointSlots.slots[k] = index + 1;
        ++pointSlots.used;
    }
    points.insert(points.end(), p, p + 3);
    return index;
}

void ShdEdgeTable::add(const float* a, const float* b, uint32_t attribute)
{
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
        return;
    bool knownA, knownB;
    const uint32_t ia = pointOf(a, &knownA), ib = pointOf(b, &knownB);
    const uint32_t low = ia < ib ? ia : ib, high = ia < ib ? ib : ia;
    edgeSlots.reserve(1, [&](uint32_t i) {
        const ShdEdge& e = edges[i];
        return edgeHash(e.attribute, e.a < e.b ? e.a : e.b, e.a < e.b ? e.b : e.a);
    });
    const size_t mask = edgeSlots.slots.size() - 1;
    size_t k = edgeHash(attribute, low, high) & mask;
    // Only an edge between two points seen before can have been counted.
    if (knownA && knownB)
        for (; edgeSlots.slots[k] != 0; k = (k + 1) & mask) {
            ShdEdge& e = edges[edgeSlots.slots[k] - 1];
            if (e.attribute == attribute && (e.a == low || e.b == low) && (e.a == high || e.b == high)) {
                e.count += e.a == ia ? 1 : -1;
                return;
            }
        }
    else
        while (edgeSlots.slots[k] != 0)
            k = (k + 1) & mask;
    edgeSlots.slots[k] = static_cast<uint32_t>(edges.size()) + 1;
    ++edgeSlots.used;
    edges.push_back({1, attribute, ia, ib});
}

int32_t shdFillEdgeTable(VlRenderer* renderer, VlPrim* caps, ShdEdgeTable* table)
{
    return kitNoMemoryGuard(0, [&] {
        CapWalk walk(renderer, caps);
        // Each vertex starts one edge and brings at most one point: room
        // for them at once spares the arrays' regrowth.
        const size_t vertices = static_cast<size_t>(listOfPrim(caps)->vertexCount);
        table->edges.reserve(vertices);
        table->points.reserve(3 * vertices);
        KitVector<float> points;
        int32_t attribute = 0, status = 0;
        uint32_t flags = 0;
        while ((status = walk.next(&points, &attribute, &flags)) == 0) {
            const size_t n = points.size() / 3;
            for (size_t i = 0; i < n; ++i)
                table->add(&points[3 * i], &points[3 * ((i + 1) % n)], static_cast<uint32_t>(attribute));
        }
        return status == 1 ? 0 : status;
    });
}

int32_t shdLightOf(ProcList* shadowProcs, LightList* lights, int32_t attribute, LightEntry** entry)
{
    *entry = nullptr;
    if (shadowProcs == nullptr)
        return kVlNoList;
    if (attribute < 0 || attribute >= shadowProcs->entryCount)
        return kVlBadListIndex;
    const char* d = shadowProcs->entries[attribute].descriptor;
    if (d == nullptr)
        return kVlNoDescriptor;
    const int32_t j = shdDescLight(d);
    if (j < 0 || j >= lights->count)
        return kVlBadListIndex;
    *entry = &lights->entries[j];
    return 0;
}

static int32_t VfShdVolPLBody(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights,
                              ProcList* shadowProcs, double L, VlPrim** sides)
{
    *sides = nullptr;
    ShdPolyList* b = shdPolyListNew();
    if (b == nullptr)
        return kVlNoMemory;
    vlRef(b);
    ShdEdgeTable table;
    int32_t status = shdFillEdgeTable(renderer, caps, &table);
    for (const ShdEdge& e : table.edges) {
        if (status != 0)
            break;
        if (e.count == 0)
            continue;
        LightEntry* light = nullptr;
        status = shdLightOf(shadowProcs, lights, static_cast<int32_t>(e.attribute), &light);
        const float* a = &table.points[3 * static_cast<size_t>(e.a)];
        const float* c = &table.points[3 * static_cast<size_t>(e.b)];
        float da[3], db[3];
        if (status == 0)
            status = directionAt(light, sc, a, da);
        if (status == 0)
            status = directionAt(light, sc, c, db);
        if (status != 0)
            break;
        const double ta = toCube(a, da, L), tb = toCube(c, db, L);
        float a2[3], b2[3];
        double edge[3], normal[3];
        for (int k = 0; k < 3; ++k) {
            a2[k] = static_cast<float>(a[k] - ta * da[k]);
            b2[k] = static_cast<float>(c[k] - tb * db[k]);
            edge[k] = e.count > 0 ? static_cast<double>(a[k]) - c[k] : static_cast<double>(c[k]) - a[k];
        }
        normal[0] = da[1] * edge[2] - da[2] * edge[1];
        normal[1] = da[2] * edge[0] - da[0] * edge[2];
        normal[2] = da[0] * edge[1] - da[1] * edge[0];
        const double len2 = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
        if (!(len2 > 0))
            continue;
        const double len = std::sqrt(len2);
        const float unit[3] = {static_cast<float>(normal[0] / len),
                               static_cast<float>(normal[1] / len),
                               static_cast<float>(normal[2] / len)};
        float quad[12];
        const float* order[4] = {a, a2, b2, c};
        const float* reversed[4] = {a2, a, c, b2};
        for (int k = 0; k < 4; ++k)
            std::memcpy(quad + 3 * k, (e.count > 0 ? order : reversed)[k], 3 * sizeof(float));
        for (int32_t i = 0; i < std::abs(e.count) && status == 0; ++i)
            status = shdPolyListAdd(b, 4, static_cast<int32_t>(e.attribute), quad, unit, 0);
    }
    if (status == 0)
        status = finish(renderer, b, sides);
    vlRelease(b);
    return status;
}

static int32_t VfShdClpPLBody(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights,
                              ProcList* shadowProcs, double h, double L, VlPrim** nearPolys)
{
    *nearPolys = nullptr;
    ShdPolyList* b = shdPolyListNew();
    if (b == nullptr)
        return kVlNoMemory;
    vlRef(b);
    CapWalk walk(renderer, caps);
    KitVector<float> points;
    KitVector<Lit> outline;
    int32_t attribute = 0, status = 0;
    uint32_t flags = 0;
    while ((status = walk.next(&points, &attribute, &flags)) == 0) {
        LightEntry* light = nullptr;
        status = shdLightOf(shadowProcs, lights, attribute, &light);
        if (status != 0)
            break;
        const size_t n = points.size() / 3;
        if (n == 0)
            continue;
        outline.resize(n + 1);
        for (size_t i = 0; i < n && status == 0; ++i) {
            std::memcpy(outline[i].p, &points[3 * i], 3 * sizeof(float));
            status = directionAt(light, sc, outline[i].p, outline[i].d);
        }
        if (status != 0)
            break;
        outline[n] = outline[0];
        for (bool backward : {false, true}) {
            const NearPlane plane{sc, light, h, L, backward};
            status = plane.build(outline, b, attribute, static_cast<uint16_t>(flags));
            if (status != 0)
                break;
        }
        if (status != 0)
            break;
    }
    status = status == 1 ? 0 : status;
    if (status == 0)
        status = finish(renderer, b, nearPolys);
    vlRelease(b);
    return status;
}

int32_t VfShdVolPL(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights, ProcList* shadowProcs,
                   double L, VlPrim** sides)
{
    return kitNoMemoryGuard(0, [&] { return VfShdVolPLBody(renderer, sc, caps, lights, shadowProcs, L, sides); });
}

int32_t VfShdClpPL(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights, ProcList* shadowProcs,
                   double h, double L, VlPrim** nearPolys)
{
    return kitNoMemoryGuard(0,
                            [&] { return VfShdClpPLBody(renderer, sc, caps, lights, shadowProcs, h, L, nearPolys); });
}
