// Geometry capture: every consumer of the drawing's geometry (the kit
// passes, the basic renderer, the previews, the materials' extents) takes
// it as facets, one planar polygon at a time, through two callbacks it
// installs before the gathering. The face-file decoder, the render callout
// and the geometry providers fill the facets by the same rules: repeated
// and closing indices dropped, material runs, vertex normals computed
// from the adjacent faces within the smoothing angle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv/tvcore.h"

struct MaterialRecord;

// A facet: a 24-byte header and three doubles a vertex. The material is
// kept in the header's first (unused) eight bytes, where a reference fits
// whole on this machine.
struct FacetRecord {
    MaterialRecord* material;
    std::uint16_t flags;  // the face's flags; 1 when the normals were computed here
    std::uint16_t colour;
    std::int16_t vertexCount;
    std::uint16_t unused14;
    std::uint32_t unused16;
    std::uint32_t key0;  // first word of the entity key
};
static_assert(sizeof(FacetRecord) == 24);

inline double* facetVertices(FacetRecord* f) { return reinterpret_cast<double*>(f + 1); }
inline const double* facetVertices(const FacetRecord* f) { return reinterpret_cast<const double*>(f + 1); }
inline constexpr std::size_t facetBytes(std::size_t n) { return (n + 1) * 24; }

// One normal a vertex, from the eighth byte on.
struct NormalsRecord {
    std::int16_t count;
    std::uint16_t unused2;
    std::uint32_t unused4;
};
static_assert(sizeof(NormalsRecord) == 8);

inline double* recordNormals(NormalsRecord* r) { return reinterpret_cast<double*>(r + 1); }
inline const double* recordNormals(const NormalsRecord* r) { return reinterpret_cast<const double*>(r + 1); }
inline constexpr std::size_t normalsBytes(std::size_t n) { return n * 24 + 8; }

// Who takes the facets.
enum CaptureMode {
    captureBasic = 5,
    captureScanLine = 6,
    captureRayTracer = 7,
    capturePreview = 8,
    captureExtents = 9,
};

// The run flags of a facet.
enum FacetRunFlag {
    runFirst = 1,      // the facet starts a material run
    runContinued = 2,  // another facet of the same entity came before
    runLast = 4,       // the entity's last facet
};

// The face flags' bit of a face that carries its own entity key.
inline constexpr std::uint16_t faceOwnKey = 4;
// The facet flags of a facet whose normals were computed here.
inline constexpr std::uint16_t facetNormalsComputed = 1;

// 0 to go on; anything else is an error of the gathering.
using FacetCallback = int (*)(const FacetRecord* facet, const NormalsRecord* normals);
// At the start of every material run: the run's material, the key the run
// resolved it with, the entity's nested flag and the entity's key.
using EntityCallback = int (*)(MaterialRecord* material, const tvdsName* runKey, int nested, const tvdsName* key);

struct CaptureState {
    int mode;
    FacetCallback facetCallback;
    EntityCallback entityCallback;
    int runFlags;
    double smoothCos;  // cosine of the smoothing angle
    // The facet scratch (capacity in vertices) and the normals scratch.
    FacetRecord* facet;
    std::size_t facetCapacity;
    NormalsRecord* normals;
    std::size_t normalsCapacity;
    // The texture flags of the entity being delivered (the feeder's).
    int texFlags;
};

CaptureState& capture();
// True for the kit's two renderers.
bool captureKitMode();

// The scratch grows to at least n vertices; false after message 66/22.
bool facetScratchReserve(std::size_t n);
bool normalScratchReserve(std::size_t n);
// Drops both buffers without freeing them, as a new faceting run starts
// (the run frees what it used through facetScratchFree).
void facetScratchForget();
void facetScratchFree();

FacetRecord* copyPolygonRecord(const FacetRecord* facet);
NormalsRecord* copyNormalRecord(const NormalsRecord* normals);

// The cosine of the preferences' smoothing angle.
double smoothingCosine();

// A face's normal by Newell's method over the vertices (three doubles
// each) that the indices name; the zero vector when no three of them
// differ pairwise by at least 1e-6 in some coordinate.
void faceNormal(const double* vertices, const std::int32_t* indices, int count, double out[3]);
