// Geometry capture: face files built here byte by byte from the file's
// layout and decoded (repeated and closing indices, smoothing within the
// angle, material runs, damage refused), the index of meshes with nested
// inserts, the host's faceting through the render callout against the
// decoding of the face file it keeps, and the geometry providers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drawingdata/drawingfixture.h"
#include "files.h"
#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/facedecode.h"
#include "pipeline/facefile.h"
#include "pipeline/gather.h"
#include "pipeline/hostframe.h"
#include "pipeline/pipeline.h"
#include "pipeline/providers.h"
#include "pipeline/rendercommand.h"
#include "selectionsets.h"
#include "shell/blockhandles.h"
#include "shell/bracket.h"
#include "shell/memory.h"
#include "shell/renderupdate.h"
#include "tv/tvdb.h"

namespace {

// A face file written field by field, little-endian.
class FaceFileBuilder {
public:
    std::vector<unsigned char> bytes;
    void u8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void real(double d)
    {
        std::uint64_t b;
        std::memcpy(&b, &d, 8);
        u32(static_cast<std::uint32_t>(b));
        u32(static_cast<std::uint32_t>(b >> 32));
    }
    void header(std::uint32_t records, const std::vector<std::string>& layers, unsigned status = 0)
    {
        u8(1);
        u8(0);
        u16(0);
        u16(status);
        u16(0);
        u32(records);
        u32(0);
        u32(static_cast<std::uint32_t>(layers.size()));
        u32(0);
        u16(0);
        u16(0);
        u32(0);
        for (int i = 0; i < 32; ++i)
            u8(i < 4 ? "test"[i] : 0);
        for (const std::string& l : layers) {
            u8(1);
            u16(static_cast<unsigned>(l.size()));
            for (char c : l)
                u8(static_cast<unsigned char>(c));
            u8(0);
        }
    }
    void record(char letter, unsigned flags, std::uint32_t key, std::uint32_t faces, std::uint32_t vertices, int colour,
                std::uint32_t layer)
    {
        u8(static_cast<unsigned char>(letter));
        u8(0);
        u8(flags);
        u8(0);
        u32(0);
        u32(key);
        u32(0);
        u32(faces);
        u32(vertices);
        u16(static_cast<unsigned>(colour));
        u16(0);
        u32(layer);
    }
    void matrix(const double m[16])
    {
        u8(1);
        u16(0);
        for (int i = 0; i < 16; ++i)
            real(m[i]);
    }
    void vertices(const std::vector<double>& v)
    {
        u8('V');
        for (double d : v)
            real(d);
    }
    void face(const std::vector<int>& indices, int colour, int layer, unsigned flags = 0, std::uint32_t key = 0)
    {
        u8('P');
        u8(0);
        u16(flags);
        u32(key);
        u32(0);
        u16(static_cast<unsigned>(layer));
        u16(0);
        u16(static_cast<unsigned>(colour));
        u16(static_cast<unsigned>(indices.size()));
        for (int i : indices) {
            u8('X');
            u8(0);
            u16(0);
            u32(static_cast<std::uint32_t>(i));
        }
    }
};

struct SeenFacet {
    int flags, colour, count, runFlags;
    std::uint32_t key0;
    std::vector<double> vertices;
    std::vector<double> normals;  // empty without a normals record
};
std::vector<SeenFacet> seen;
int entityCalls = 0;

int recordFacet(const FacetRecord* f, const NormalsRecord* n)
{
    SeenFacet s{f->flags, f->colour, f->vertexCount, capture().runFlags, f->key0, {}, {}};
    s.vertices.assign(facetVertices(f), facetVertices(f) + 3 * f->vertexCount);
    if (n != nullptr)
        s.normals.assign(recordNormals(n), recordNormals(n) + 3 * n->count);
    seen.push_back(s);
    return 0;
}

int countEntity(MaterialRecord*, const tvdsName*, int, const tvdsName*)
{
    ++entityCalls;
    return 0;
}

class Capture : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        seen.clear();
        entityCalls = 0;
        capture() = CaptureState{};
        capture().mode = captureScanLine;
        capture().facetCallback = recordFacet;
        capture().entityCallback = countEntity;
        clearRenderBusy();
    }
    void TearDown() override
    {
        facetScratchFree();
        namedRecordsFree();
        freeFaceIndex();
        cacheDiscard();
        capture() = CaptureState{};
        DrawingFixture::TearDown();
    }
    std::string save(const FaceFileBuilder& b, const char* name = "faces.tvf")
    {
        std::string path = dir.file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<std::streamsize>(b.bytes.size()));
        return path;
    }
    // Opens in cache mode and decodes: the decoder's answer, or -1 when the
    // file was refused.
    int decode(const FaceFileBuilder& b)
    {
        char* name = rendStrDup(save(b).c_str());
        FaceFile* f = nullptr;
        std::uint64_t offset = 0;
        int result = -1;
        EXPECT_TRUE(runProtected([&] {
            if (openFaceFile(faceCacheMode, &f, &name, &offset) == TV_NORMAL)
                result = readFaceRecords(f, offset);
        }));
        faceFileClose(&f);
        rendFreeNull(&name);
        return result;
    }
    bool has(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    std::string message(int set, int number) const
    {
        std::string m = msgGet(set, number);
        return m.substr(0, m.find('%'));
    }
};

// A unit square's four corners and a fifth point.
const std::vector<double> squareVertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0};

TEST_F(Capture, RepeatedAndClosingIndicesAreDropped)
{
    struct Case {
        std::vector<int> indices;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {{3, 3, 0, 1, 3}, {3, 0, 1}},
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{0, 1, 2, 0}, {0, 1, 2}},
        {{0, 0, 1, 1}, {0, 1}},
        {{2, 2, 2}, {2}},
    };
    for (const Case& c : cases) {
        seen.clear();
        FaceFileBuilder b;
        b.header(1, {"0"});
        b.record('E', 0, 7, 1, 5, 3, 0);
        b.vertices(squareVertices);
        b.face(c.indices, 3, 0);
        ASSERT_EQ(decode(b), decodeDone) << transcript;
        ASSERT_EQ(seen.size(), 1u);
        // Facets below three vertices still reach the capture: the kit's
        // feeder is the one that leaves them out.
        ASSERT_EQ(seen[0].count, static_cast<int>(c.kept.size()));
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(seen[0].vertices[3 * i + k], squareVertices[3 * c.kept[i] + k]);
        EXPECT_EQ(seen[0].key0, 7u);
        EXPECT_EQ(seen[0].runFlags & (runFirst | runLast), runFirst | runLast);
        namedRecordsFree();
    }
}

TEST_F(Capture, RefusedHeadersAndDamage)
{
    {
        // Status not 0: refused before the named records are read.
        FaceFileBuilder b;
        b.header(0, {"FLOOR"}, 1);
        EXPECT_EQ(decode(b), -1);
        EXPECT_TRUE(has(message(70, 9))) << transcript;
        EXPECT_EQ(namedRecordCount(), 0u);
    }
    struct Case {
        const char* name;
        FaceFileBuilder file;
        int set, number;
    };
    std::vector<Case> cases;
    {
        // An unknown letter after a good entity: the decoding stops.
        FaceFileBuilder b;
        b.header(2, {"0"});
        b.record('E', 0, 1, 1, 5, 3, 0);
        b.vertices(squareVertices);
        b.face({0, 1, 2}, 3, 0);
        b.record('Q', 0, 2, 0, 0, 3, 0);
        cases.push_back({"unknown letter", b, 66, 37});
    }
    {
        // Counts that the file cannot hold.
        FaceFileBuilder b;
        b.header(1, {"0"});
        b.record('E', 0, 1, 0x7FFFFFFF, 0x7FFFFFFF, 3, 0);
        b.vertices({0, 0, 0});
        cases.push_back({"counts", b, 66, 39});
    }
    {
        // A face item without its marker.
        FaceFileBuilder b;
        b.header(1, {"0"});
        b.record('E', 0, 1, 1, 5, 3, 0);
        b.vertices(squareVertices);
        b.face({0, 1, 2}, 3, 0);
        b.bytes[b.bytes.size() - 8] = 'Y';
        cases.push_back({"item marker", b, 66, 27});
    }
    {
        // A file that ends inside a record.
        FaceFileBuilder b;
        b.header(2, {"0"});
        b.record('E', 0, 1, 1, 5, 3, 0);
        b.vertices(squareVertices);
        b.face({0, 1, 2}, 3, 0);
        b.bytes.resize(b.bytes.size() + 10, 0);
        cases.push_back({"short record", b, 66, 8});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        transcript.clear();
        int r = decode(c.file);
        EXPECT_TRUE(r == decodeError || r == -1) << r;
        EXPECT_TRUE(has(message(c.set, c.number))) << transcript;
        namedRecordsFree();
    }
}

TEST_F(Capture, AFaceNamingAVertexItLacksIsLeftOut)
{
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 1, 3, 5, 3, 0);
    b.vertices(squareVertices);
    b.face({0, 1, 2}, 3, 0);
    b.face({0, 5, 2}, 3, 0);
    b.face({-1, 1, 2}, 3, 0);
    ASSERT_EQ(decode(b), decodeDone) << transcript;
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(has(message(66, 38))) << transcript;
}

TEST_F(Capture, NamedRecordsAndLayerIndices)
{
    FaceFileBuilder b;
    b.header(0, {"FLOOR", "WALLS"});
    // Each named record takes its length and four bytes.
    EXPECT_EQ(b.bytes.size(), 64u + (5 + 4) + (5 + 4));
    ASSERT_EQ(decode(b), decodeDone);
    ASSERT_EQ(namedRecordCount(), 2u);
    EXPECT_STREQ(namedRecordByIndex(0), "FLOOR");
    EXPECT_STREQ(namedRecordByIndex(1), "WALLS");
    // Past the end: the last.
    EXPECT_STREQ(namedRecordByIndex(7), "WALLS");
    namedRecordsFree();
    EXPECT_EQ(namedRecordByIndex(0), nullptr);
}

TEST_F(Capture, MaterialRunsOnColourLayerAndOwnKey)
{
    FaceFileBuilder b;
    b.header(1, {"0", "FLOOR"});
    b.record('E', 0, 1, 5, 5, 3, 0);
    b.vertices(squareVertices);
    b.face({0, 1, 2}, 3, 0);         // the entity's run
    b.face({0, 2, 3}, 3, 0);         // the same run
    b.face({0, 1, 2}, 5, 0);         // colour
    b.face({0, 1, 2}, 5, 1);         // layer
    b.face({0, 1, 2}, 5, 1, 4, 99);  // its own key
    ASSERT_EQ(decode(b), decodeDone) << transcript;
    ASSERT_EQ(seen.size(), 5u);
    const int first[] = {1, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].runFlags & runFirst, first[i]) << i;
        EXPECT_EQ((seen[i].runFlags & runContinued) != 0, i > 0) << i;
        EXPECT_EQ((seen[i].runFlags & runLast) != 0, i == 4) << i;
    }
    EXPECT_EQ(entityCalls, 4);
    // The basic renderer's capture makes no entity calls.
    seen.clear();
    entityCalls = 0;
    capture().mode = captureBasic;
    namedRecordsFree();
    ASSERT_EQ(decode(b), decodeDone);
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(entityCalls, 0);
}

// Two triangles sharing the edge (0,0,0)-(1,0,0), the second turned up by
// the angle about it.
FaceFileBuilder hinge(double degrees)
{
    double a = degrees * M_PI / 180.0;
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 1, 2, 4, 3, 0);
    b.vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -std::cos(a), std::sin(a)});
    b.face({0, 1, 2}, 3, 0);
    b.face({1, 0, 3}, 3, 0);
    return b;
}

TEST_F(Capture, SmoothingWithinTheAngle)
{
    drawingData.prefs.toggles[toggleSmooth] = 1;
    drawingData.prefs.smoothingAngle = 45.0;
    struct Case {
        double degrees;
        bool shared;
    };
    for (Case c : {Case{30.0, true}, Case{60.0, false}}) {
        SCOPED_TRACE(c.degrees);
        seen.clear();
        namedRecordsFree();
        ASSERT_EQ(decode(hinge(c.degrees)), decodeDone) << transcript;
        ASSERT_EQ(seen.size(), 2u);
        // The first face's own normal is +z; the second's is turned by the
        // angle about the x axis.
        double a = c.degrees * M_PI / 180.0;
        double second[3] = {0, std::sin(a), std::cos(a)};
        double mean[3] = {0, second[1], 1 + second[2]};
        double len = std::sqrt(mean[1] * mean[1] + mean[2] * mean[2]);
        for (const SeenFacet& f : seen) {
            EXPECT_EQ(f.flags, facetNormalsComputed);
            ASSERT_EQ(f.normals.size(), 9u);
        }
        // Vertex 0 of the first facet is the shared (0,0,0).
        if (c.shared) {
            EXPECT_NEAR(seen[0].normals[1], mean[1] / len, 1e-12);
            EXPECT_NEAR(seen[0].normals[2], mean[2] / len, 1e-12);
        } else {
            EXPECT_EQ(seen[0].normals[1], 0.0);
            EXPECT_NEAR(seen[0].normals[2], 1.0, 1e-12);
        }
        // Its third vertex belongs to it alone.
        EXPECT_NEAR(seen[0].normals[8], 1.0, 1e-12);
    }
}

TEST_F(Capture, AFlatFaceGoesWithoutNormals)
{
    drawingData.prefs.toggles[toggleSmooth] = 1;
    drawingData.prefs.smoothingAngle = 45.0;
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 1, 1, 3, 3, 0);
    // Three points within 1e-6 of a line's two ends.
    b.vertices({0, 0, 0, 1, 0, 0, 1 + 1e-7, 0, 0});
    b.face({0, 1, 2}, 3, 0);
    ASSERT_EQ(decode(b), decodeDone);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].normals.empty());
    EXPECT_EQ(seen[0].flags, 0);
}

TEST_F(Capture, ADotProductRoundedPastOneExcludesTheNeighbour)
{
    // Two coplanar faces whose computed normals differ in the last bit, so
    // that their dot product comes out above 1.0: found by searching for
    // such a pair with the same arithmetic.
    drawingData.prefs.toggles[toggleSmooth] = 1;
    drawingData.prefs.smoothingAngle = 10.0;
    auto normal = [](const double* v, const int* idx, double out[3]) {
        double s[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const double* p = v + 3 * idx[i];
            const double* q = v + 3 * idx[(i + 1) % 3];
            s[0] += (p[2] + q[2]) * (p[1] - q[1]);
            s[1] += (p[0] + q[0]) * (p[2] - q[2]);
            s[2] += (p[1] + q[1]) * (p[0] - q[0]);
        }
        double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (int c = 0; c < 3; ++c)
            out[c] = s[c] / l;
    };
    std::vector<double> v;
    bool found = false;
    for (int t = 1; t < 2000 && !found; ++t) {
        double z = 0.1 * t;
        // A plane through the x axis tilted so that its normal has three
        // inexact components.
        v = {0, 0, 0, 1, 0, 0.3, 0, 1, z, 1, 1, 0.3 + z};
        const int f0[] = {0, 1, 2}, f1[] = {1, 3, 2};
        double p[3], q[3];
        normal(v.data(), f0, p);
        normal(v.data(), f1, q);
        found = q[0] * p[0] + q[1] * p[1] + q[2] * p[2] > 1.0;
    }
    ASSERT_TRUE(found);
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 1, 2, 4, 3, 0);
    b.vertices(v);
    b.face({0, 1, 2}, 3, 0);
    b.face({1, 3, 2}, 3, 0);
    ASSERT_EQ(decode(b), decodeDone);
    ASSERT_EQ(seen.size(), 2u);
    // Vertex 1 of face 0 (kept slot 1) is shared, yet takes face 0's normal
    // alone.
    double p[3];
    const int f0[] = {0, 1, 2};
    normal(v.data(), f0, p);
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(seen[0].normals[3 + c], p[c]);
}

TEST_F(Capture, TheIndexKeepsEachInsertsOwnMatrix)
{
    const double outer[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double inner[16] = {2, 0, 0, 10, 0, 2, 0, 5, 0, 0, 2, 0, 0, 0, 0, 1};
    FaceFileBuilder b;
    b.header(6, {"0"});
    b.record('U', 2, 100, 0, 0, 7, 0);
    b.matrix(outer);
    b.record('U', 2 | 4, 200, 0, 0, 7, 0);
    b.matrix(inner);
    b.record('E', 4, 300, 1, 3, 7, 0);
    b.vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.face({0, 1, 2}, 7, 0);
    b.record('O', 4, 200, 0, 0, 7, 0);
    // An insert without its matrix places its block as it is.
    b.record('U', 0, 400, 0, 0, 7, 0);
    b.record('O', 0, 400, 0, 0, 7, 0);
    char* name = rendStrDup(save(b).c_str());
    FaceFile* f = nullptr;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(openFaceFile(faceIndexMode, &f, &name, nullptr), TV_NORMAL); }))
        << transcript;
    faceFileClose(&f);
    FaceKeyChain chainOuter{100, 0, nullptr};
    FaceKeyChain chain{200, 0, &chainOuter};
    FaceFileMesh* m = readFaceFileMesh(300, 0, &chain, 2, true, false, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->parent, nullptr);
    EXPECT_EQ(m->parent->key0, 200u);
    EXPECT_EQ(m->parent->matrix[0][0], 2.0);
    EXPECT_EQ(m->parent->matrix[1][3], 5.0);
    ASSERT_NE(m->parent->parent, nullptr);
    EXPECT_EQ(m->parent->parent->matrix[0][0], 1.0);
    EXPECT_EQ(m->parent->parent->matrix[0][3], 10.0);
    ASSERT_NE(m->faces, nullptr);
    EXPECT_EQ(m->faces[0].vertexCount, 3);
    EXPECT_EQ(m->faces[0].indices[2], 2);
    EXPECT_EQ(m->vertices[3], 1.0);
    freeMesh(m);
    FaceFileMesh* plain = readFaceFileMesh(400, 0, nullptr, 0, false, false, 0);
    ASSERT_NE(plain, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(plain->matrix[i][j], i == j ? 1.0 : 0.0);
    freeMesh(plain);
    // A second occurrence of a key that has one: none.
    EXPECT_EQ(readFaceFileMesh(300, 0, nullptr, 0, false, false, 1), nullptr);
    // Without read data the file is never touched.
    std::remove(name);
    FaceFileMesh* still = readFaceFileMesh(300, 0, nullptr, 0, false, false, 0);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->faceCount, 1u);
    freeMesh(still);
    rendFreeNull(&name);
}

// A mesh read through the index leaves out the faces that name a vertex
// it lacks, as the decoder does, and says so once.
TEST_F(Capture, AMeshReadLeavesOutAFaceNamingAVertexItLacks)
{
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 500, 4, 3, 7, 0);
    b.vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.face({0, 1, 2}, 7, 0);
    b.face({0, 3, 2}, 7, 0);
    b.face({-1, 1, 2}, 7, 0);
    b.face({2, 1, 0}, 7, 0);
    char* name = rendStrDup(save(b).c_str());
    FaceFile* f = nullptr;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(openFaceFile(faceIndexMode, &f, &name, nullptr), TV_NORMAL); }))
        << transcript;
    faceFileClose(&f);
    transcript.clear();
    FaceFileMesh* m = nullptr;
    ASSERT_TRUE(runProtected([&] { m = readFaceFileMesh(500, 0, nullptr, 0, true, false, 0); }));
    ASSERT_NE(m, nullptr) << transcript;
    ASSERT_EQ(m->faceCount, 4u);
    const int kept[4] = {3, 0, 0, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m->faces[i].vertexCount, kept[i]);
        for (int k = 0; k < m->faces[i].vertexCount; ++k) {
            EXPECT_GE(m->faces[i].indices[k], 0);
            EXPECT_LT(m->faces[i].indices[k], 3);
        }
    }
    EXPECT_EQ(m->faces[3].indices[0], 2);
    std::size_t first = transcript.find(message(66, 38));
    EXPECT_NE(first, std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(message(66, 38), first + 1), std::string::npos) << transcript;
    freeMesh(m);
    std::remove(name);
    rendFreeNull(&name);
}

TEST_F(Capture, AnUnknownLetterStopsTheIndexWalk)
{
    FaceFileBuilder b;
    b.header(2, {"0"});
    b.record('Z', 0, 1, 0, 0, 7, 0);
    b.record('E', 0, 2, 0, 0, 7, 0);
    b.vertices({});
    char* name = rendStrDup(save(b).c_str());
    FaceFile* f = nullptr;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(openFaceFile(faceIndexMode, &f, &name, nullptr), TV_ERROR); }));
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(has(message(70, 8))) << transcript;
    EXPECT_EQ(faceIndexHead(), nullptr);
    rendFreeNull(&name);
}

// A checked allocation that fails while the file is read ends the call;
// the file is closed all the same, for the index and for a single mesh.
TEST_F(Capture, AnAbortWhileReadingClosesTheFaceFile)
{
    FaceFileBuilder b;
    b.header(1, {"0"});
    b.record('E', 0, 300, 1, 3, 7, 0);
    b.vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.face({0, 1, 2}, 7, 0);
    char* name = rendStrDup(save(b).c_str());
    FaceFile* f = nullptr;
    const int before = openDescriptors();
    // The index node of the one entity is the first allocation.
    tvhost::failAllocationsAfter(0);
    bool finished = runProtected([&] { openFaceFile(faceIndexMode, &f, &name, nullptr); });
    tvhost::failAllocationsAfter(-1);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(internalErrorReported()) << transcript;
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(openDescriptors(), before);
    freeFaceIndex();
    internalErrorReset();

    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(openFaceFile(faceIndexMode, &f, &name, nullptr), TV_NORMAL); }))
        << transcript;
    faceFileClose(&f);
    ASSERT_EQ(openDescriptors(), before);
    // The mesh record comes first, then its vertices fail.
    FaceFileMesh* mesh = nullptr;
    tvhost::failAllocationsAfter(1);
    finished = runProtected([&] { mesh = readFaceFileMesh(300, 0, nullptr, 0, true, false, 0); });
    tvhost::failAllocationsAfter(-1);
    EXPECT_FALSE(finished);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(openDescriptors(), before);
    rendFreeNull(&name);
}

const char* drawingWithInserts = R"((tvdrawing 1
 (tables
  (LAYER
   ((5 . "10") (2 . "0") (62 . 7) (70 . 0))
   ((5 . "11") (2 . "FLOOR") (62 . 8) (70 . 0))))
 (blocks
  (block ((5 . "20") (2 . "INNER") (10 0.0 0.0 0.0) (70 . 0))
   ((0 . "3DFACE") (5 . "21") (8 . "0") (62 . 0) (10 0 0 0) (11 1 0 0) (12 1 1 0) (13 0 1 0)))
  (block ((5 . "30") (2 . "OUTER") (10 0.0 0.0 0.0) (70 . 0))
   ((0 . "INSERT") (5 . "31") (2 . "INNER") (8 . "0") (62 . 3) (10 0 2 0))
   ((0 . "3DFACE") (5 . "32") (8 . "0") (10 0 0 0) (11 1 0 0) (12 0 1 0))))
 (entities
  ((0 . "3DFACE") (5 . "40") (8 . "FLOOR") (10 0 0 0) (11 4 0 0) (12 4 3 0) (13 0 3 0))
  ((0 . "INSERT") (5 . "41") (2 . "OUTER") (8 . "FLOOR") (10 10 0 0))))
)";

// The drawing with inserts, written to path, as the current document;
// every entity of it in *set.
void openWithInserts(const std::string& path, tvdsName* set)
{
    std::ofstream(path) << drawingWithInserts;
    std::string error;
    ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
    ASSERT_EQ(tvedSSGet("_X", nullptr, nullptr, nullptr, set), TV_NORMAL);
}

TEST_F(Capture, TheCalloutAndTheKeptFaceFileDeliverTheSame)
{
    tvdsName set{};
    ASSERT_NO_FATAL_FAILURE(openWithInserts(dir.file("inserts.tvds"), &set));
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        drawingData.prefs.toggles[toggleCache] = keep;
        seen.clear();
        FaceFile* file = nullptr;
        char* name = nullptr;
        int status = 0;
        ASSERT_TRUE(runProtected([&] { status = entityToFaces(&set, true, &file, &name, 0); })) << transcript;
        ASSERT_EQ(status, TV_NORMAL) << transcript;
        std::vector<SeenFacet> fromCallout = seen;
        // The floor (a square), the outer block's triangle and the inner
        // block's square, in world coordinates.
        ASSERT_EQ(fromCallout.size(), 3u);
        EXPECT_EQ(fromCallout[0].count, 4);
        EXPECT_EQ(fromCallout[0].vertices[6], 4.0);
        EXPECT_EQ(fromCallout[0].vertices[7], 3.0);
        bool innerAt12 = false;
        for (const SeenFacet& f : fromCallout)
            if (f.count == 4 && f.vertices[0] == 10.0 && f.vertices[1] == 2.0)
                innerAt12 = true;
        EXPECT_TRUE(innerAt12);
        if (keep == 0) {
            EXPECT_EQ(name, nullptr);
            namedRecordsFree();
            continue;
        }
        ASSERT_NE(name, nullptr);
        namedRecordsFree();
        seen.clear();
        FaceFile* f = nullptr;
        std::uint64_t offset = 0;
        ASSERT_TRUE(runProtected([&] {
            ASSERT_EQ(openFaceFile(faceCacheMode, &f, &name, &offset), TV_NORMAL);
            EXPECT_EQ(readFaceRecords(f, offset), decodeDone);
        }));
        faceFileClose(&f);
        ASSERT_EQ(seen.size(), fromCallout.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].vertices, fromCallout[i].vertices) << i;
            EXPECT_EQ(seen[i].colour, fromCallout[i].colour) << i;
            EXPECT_EQ(seen[i].key0, fromCallout[i].key0) << i;
            EXPECT_EQ(seen[i].runFlags, fromCallout[i].runFlags) << i;
        }
        std::remove(name);
        rendFreeNull(&name);
        namedRecordsFree();
    }
    tvedSSFree(&set);
}

// An abort in a callout operation (an insert's record that cannot be
// allocated) never unwinds the host's faceter: it is kept, the faceting
// fails, and the abort ends the call once the faceting has returned. The
// next run starts clean.
TEST_F(Capture, AnAbortInTheCalloutEndsTheCallAfterTheFaceting)
{
    tvdsName set{};
    ASSERT_NO_FATAL_FAILURE(openWithInserts(dir.file("inserts.tvds"), &set));
    drawingData.prefs.toggles[toggleCache] = 0;
    FaceFile* file = nullptr;
    char* name = nullptr;
    int status = 0;
    tvhost::failAllocationsAfter(0);
    bool finished = runProtected([&] { status = entityToFaces(&set, true, &file, &name, 0); });
    tvhost::failAllocationsAfter(-1);
    EXPECT_FALSE(finished) << transcript;
    EXPECT_TRUE(internalErrorReported()) << transcript;
    EXPECT_FALSE(has("threw")) << transcript;
    EXPECT_EQ(name, nullptr);
    viewRecordsFree();
    namedRecordsFree();

    seen.clear();
    transcript.clear();
    ASSERT_TRUE(runProtected([&] { status = entityToFaces(&set, true, &file, &name, 0); })) << transcript;
    EXPECT_EQ(status, TV_NORMAL) << transcript;
    EXPECT_EQ(seen.size(), 3u);
    tvedSSFree(&set);
}

}  // namespace

namespace {

const char* providerDrawing = R"((tvdrawing 1
 (tables
  (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0)))
  (APPID ((5 . "13") (2 . "LMV_INVOKE"))))
 (entities
  ((0 . "3DFACE") (5 . "40") (8 . "0") (10 0 0 0) (11 1 0 0) (12 0 1 0)
   (-3 ("LMV_INVOKE" (1000 . "TVPROVIDER"))))
  ((0 . "3DFACE") (5 . "41") (8 . "0") (10 5 0 0) (11 6 0 0) (12 5 1 0))))
)";

tvResbuf* join(std::initializer_list<tvResbuf*> parts)
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    for (tvResbuf* part : parts) {
        *tail = part;
        while (*tail != nullptr)
            tail = &(*tail)->next;
    }
    return head;
}

// (letter colour flags count (points)) with count points on a row.
tvResbuf* providerRecord(const char* letter, int colour, int count, int points)
{
    tvResbuf* list =
        tvutBuildList(TVT_LB, TVT_STR, letter, TVT_SHORT, colour, TVT_SHORT, 0, TVT_SHORT, count, TVT_LB, 0);
    for (int i = 0; i < points; ++i) {
        double p[3] = {double(i), double(i * i), 1.0};
        list = join({list, tvutBuildList(TVT_POINT3D, p, 0)});
    }
    return join({list, tvutBuildList(TVT_LE, TVT_LE, 0)});
}

tvResbuf* providerBatch(int answer, int count, std::vector<tvResbuf*> records)
{
    tvResbuf* list = count >= 0 ? tvutBuildList(TVT_LB, TVT_SHORT, answer, TVT_SHORT, count, 0)
                                : tvutBuildList(TVT_LB, TVT_SHORT, answer, 0);
    for (tvResbuf* r : records)
        list = join({list, r});
    return join({list, tvutBuildList(TVT_LE, 0)});
}

class Providers : public Capture {
protected:
    void SetUp() override
    {
        Capture::SetUp();
        std::string path = dir.file("providers.tvds");
        std::ofstream(path) << providerDrawing;
        std::string error;
        ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
        ASSERT_TRUE(tvhost::loadModule(PROVIDER_MODULE, &error)) << error;
        ASSERT_EQ(tvdbHandEnt("40", &provided), TV_NORMAL);
        ASSERT_EQ(tvdbHandEnt("41", &plain), TV_NORMAL);
    }
    void plan(tvResbuf* batches)
    {
        tvResbuf* result = nullptr;
        ASSERT_EQ(tvhost::invoke("c:tvprovider-plan", batches, &result), tvhost::Outcome::Value);
        tvutRelRb(result);
        tvutRelRb(batches);
    }
    // The second shorts of the provider's calls.
    std::vector<int> calls()
    {
        tvResbuf* result = nullptr;
        EXPECT_EQ(tvhost::invoke("c:tvprovider-calls", nullptr, &result), tvhost::Outcome::Value);
        std::vector<int> seconds;
        int at = 0;
        for (const tvResbuf* rb = result; rb != nullptr; rb = rb->next) {
            if (rb->code == TVT_LB)
                at = 0;
            else if (rb->code == TVT_SHORT && ++at == 2)
                seconds.push_back(rb->value.i16);
        }
        tvutRelRb(result);
        return seconds;
    }
    // Runs the providers over the drawing's selection: the answer, and
    // whether the provided entity is still in the set.
    int run(bool* stillThere)
    {
        tvdsName all{}, providers{};
        EXPECT_EQ(tvedSSGet("_X", nullptr, nullptr, nullptr, &all), TV_NORMAL);
        EXPECT_EQ(tvedSSAdd(&provided, nullptr, &providers), TV_NORMAL);
        int result = 0;
        EXPECT_TRUE(runProtected([&] { result = invokeGeometryProviders(&providers, &all); })) << transcript;
        *stillThere = tvedSSMemb(&provided, &all) == TV_NORMAL;
        EXPECT_EQ(tvedSSMemb(&plain, &all), TV_NORMAL);
        tvedSSFree(&all);
        tvedSSFree(&providers);
        return result;
    }
    tvdsName provided{}, plain{};
};

TEST_F(Providers, AnswersAndBatches)
{
    struct Case {
        const char* name;
        std::vector<std::function<tvResbuf*()>> batches;
        std::size_t facets;
        bool stays;
        std::vector<int> seconds;
    };
    const std::vector<Case> cases = {
        {"last batch",
         {[] {
             return providerBatch(7, -1, {providerRecord("U", 3, 3, 3), providerRecord("W", 4, 4, 4)});
         }},
         2,
         false,
         {2}},
        {"more, then last",
         {[] { return providerBatch(6, -1, {providerRecord("V", 3, 3, 3)}); },
          [] { return providerBatch(7, -1, {providerRecord("U", 3, 4, 4)}); }},
         2,
         false,
         {2, 2}},
        {"the host facets it", {[] { return providerBatch(8, -1, {providerRecord("U", 3, 3, 3)}); }}, 0, true, {2}},
        {"an empty last batch", {[] { return providerBatch(7, -1, {}); }}, 0, true, {2}},
        {"an empty batch, more to come: the stop call", {[] { return providerBatch(6, -1, {}); }}, 0, true, {2, 8}},
        // Vertex counts the slot cannot hold, or that make no polygon.
        {"counts outside 3..4",
         {[] {
             return providerBatch(
                 7, -1, {providerRecord("U", 3, 9, 4), providerRecord("U", 3, 2, 2), providerRecord("U", 3, 3, 3)});
         }},
         1,
         false,
         {2}},
        // A count past what the buffer can hold stops at its end.
        {"a count past the buffer",
         {[] { return providerBatch(7, 400, {providerRecord("U", 3, 3, 3)}); }},
         1,
         false,
         {2}},
        // An unknown letter ends the batch.
        {"an unknown letter",
         {[] {
             return providerBatch(
                 7, -1, {providerRecord("U", 3, 3, 3), providerRecord("Q", 3, 3, 3), providerRecord("U", 3, 3, 3)});
         }},
         1,
         false,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        transcript.clear();
        tvResbuf* batches = nullptr;
        for (const auto& b : c.batches)
            batches = join({batches, b()});
        plan(batches);
        bool stays = false;
        EXPECT_EQ(run(&stays), 1);
        EXPECT_EQ(seen.size(), c.facets);
        EXPECT_EQ(stays, c.stays);
        EXPECT_EQ(calls(), c.seconds);
        if (std::string(c.name) == "an unknown letter") {
            EXPECT_NE(transcript.find(message(66, 4)), std::string::npos) << transcript;
        }
    }
}

// The exchange slots free now, counted by taking them all.
int freeExchangeSlots()
{
    std::vector<BlockHandle> taken;
    BlockHandle slot;
    while (blockHandleNew(&slot, 16) >= 0)
        taken.push_back(slot);
    for (BlockHandle& t : taken)
        blockHandleRelease(&t);
    return static_cast<int>(taken.size());
}

int abortingFeed(const FacetRecord*, const NormalsRecord*) { abortToRecoveryPoint(0); }

// The render's feed ends the call while a provider's batch is taken: the
// exchange slot is given back, so that providers still run after many
// such calls.
TEST_F(Providers, AnAbortInTheFeedGivesTheExchangeSlotBack)
{
    const int before = freeExchangeSlots();
    ASSERT_GT(before, 0);
    tvdsName all{}, providers{};
    ASSERT_EQ(tvedSSGet("_X", nullptr, nullptr, nullptr, &all), TV_NORMAL);
    ASSERT_EQ(tvedSSAdd(&provided, nullptr, &providers), TV_NORMAL);
    plan(providerBatch(7, -1, {providerRecord("U", 3, 3, 3)}));
    capture().facetCallback = abortingFeed;
    bool finished = runProtected([&] { invokeGeometryProviders(&providers, &all); });
    capture().facetCallback = recordFacet;
    EXPECT_FALSE(finished);
    EXPECT_EQ(freeExchangeSlots(), before);
    tvedSSFree(&all);
    tvedSSFree(&providers);
}

// The same abort through the scene's gathering: the set of providers it
// made is let go; the caller's own set stays the caller's.
TEST_F(Providers, AnAbortInTheFeedLetsTheProvidersSetGo)
{
    const int before = freeSelectionSets();
    tvdsName all{};
    ASSERT_EQ(tvedSSGet("_X", nullptr, nullptr, nullptr, &all), TV_NORMAL);
    plan(providerBatch(7, -1, {providerRecord("U", 3, 3, 3)}));
    capture().facetCallback = abortingFeed;
    bool finished = runProtected([&] { collectSceneGeometry(&all); });
    capture().facetCallback = recordFacet;
    EXPECT_FALSE(finished);
    EXPECT_EQ(tvedSSFree(&all), TV_NORMAL);
    EXPECT_EQ(freeSelectionSets(), before);
}

TEST_F(Providers, NormalsOnlyWithSmooth)
{
    for (int smooth : {0, 1}) {
        SCOPED_TRACE(smooth);
        drawingData.prefs.toggles[toggleSmooth] = smooth;
        seen.clear();
        plan(providerBatch(7, -1, {providerRecord("V", 3, 3, 3)}));
        bool stays = false;
        EXPECT_EQ(run(&stays), 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].normals.empty(), smooth == 0);
        if (smooth == 0) {
            EXPECT_EQ(seen[0].flags, 0);
        }
        // The points as the provider wrote them: (i, i*i, 1).
        EXPECT_EQ(seen[0].vertices[6], 2.0);
        EXPECT_EQ(seen[0].vertices[7], 4.0);
        EXPECT_EQ(seen[0].vertices[8], 1.0);
    }
}

}  // namespace

namespace {

class Gather : public Capture {
protected:
    void SetUp() override
    {
        Capture::SetUp();
        std::string path = dir.file("gather.tvds");
        std::ofstream(path) << drawingWithInserts;
        std::string error;
        ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        drawingData.prefs.toggles[toggleCache] = 1;
        drawingData.prefs.toggles[toggleSmooth] = 0;
        ASSERT_TRUE(runProtected([] { prefSetSelectMode(0, 1); }));
        // No refresh asked for by the render update mode.
        setRenderUpdateMode(renderUpdateNever);
        renderUpdateStep();
        // The module's own changes so far are its own.
        entmodsReset();
        entmodsAfter();
        clearDrawingChanged();
        transcript.clear();
    }
    void TearDown() override
    {
        renderSelectionFree();
        Capture::TearDown();
    }
    // One gathering: whether the drawing was faceted again, and the facets.
    bool gather(std::vector<SeenFacet>* facets)
    {
        seen.clear();
        transcript.clear();
        entmodsBefore();
        tvdsName set{};
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = selectAndGatherEntities(&set); })) << transcript;
        entmodsAfter();
        EXPECT_EQ(status, 0) << transcript;
        namedRecordsFree();
        *facets = seen;
        return has(message(67, 26));
    }
    static void setReal(const char* name, double value)
    {
        tvResbuf v{};
        v.code = TVT_REAL;
        v.value.real = value;
        tvhost::forceVar(name, &v);
    }
};

// A facet the render cannot take (its feed aborts) ends the gathering from
// inside the host's faceting: the abort reaches the call, the sets are let
// go, and the next gathering facets the drawing afresh.
TEST_F(Gather, AnAbortInTheFacetingLetsTheSetsGo)
{
    capture().facetCallback = [](const FacetRecord*, const NormalsRecord*) -> int { abortToRecoveryPoint(0); };
    tvdsName set{};
    bool finished = runProtected([&] { selectAndGatherEntities(&set); });
    capture().facetCallback = recordFacet;
    EXPECT_FALSE(finished) << transcript;
    EXPECT_FALSE(has("threw")) << transcript;
    EXPECT_EQ(set.w[0], 0);
    EXPECT_EQ(set.w[1], 0);
    EXPECT_EQ(pipelineData.renderSelection.w[0], 0);
    EXPECT_EQ(pipelineData.renderSelection.w[1], 0);
    EXPECT_EQ(viewRecordByIndex(0), nullptr);
    namedRecordsFree();

    std::vector<SeenFacet> facets;
    EXPECT_TRUE(gather(&facets));
    EXPECT_EQ(facets.size(), 3u);
}

TEST_F(Gather, TheCacheServesUntilTheFacetingWouldChange)
{
    std::vector<SeenFacet> first, again;
    ASSERT_TRUE(gather(&first));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_TRUE(renderCache().valid);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool refacets;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"FACETRES", [] { setReal("FACETRES", 2.5); }, true},
        {"SPLINESEGS", [] { setShort("SPLINESEGS", 12); }, true},
        {"SMOOTH turned on", [] { drawingData.prefs.toggles[toggleSmooth] = 1; }, true},
        {"SMOOTH turned off", [] { drawingData.prefs.toggles[toggleSmooth] = 0; }, false},
        {"an edit",
         [] {
             tvdsName e{};
             ASSERT_EQ(tvdbHandEnt("40", &e), TV_NORMAL);
             tvResbuf* list = tvdbEntGet(&e);
             for (tvResbuf* rb = list; rb != nullptr; rb = rb->next)
                 if (rb->code == 11)
                     rb->value.point[0] = 4.0;
             ASSERT_EQ(tvdbEntMod(list), TV_NORMAL);
             tvutRelRb(list);
         },
         true},
        {"nothing changed again", [] {}, false},
        // RENDERUPDATE asks for a refresh before the next render only.
        {"RENDERUPDATE",
         [] {
             setRenderUpdateMode(renderUpdateNextOnly);
             renderUpdateStep();
         },
         true},
        {"after the refresh", [] { renderUpdateStep(); }, false},
        // A drawing prepared (the next drawing opened) gives the face file
        // up.
        {"the drawing prepared", [] { renderSelectionFree(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        bool refaceted = gather(&again);
        EXPECT_EQ(refaceted, c.refacets) << transcript;
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < again.size(); ++i)
            if (drawingData.prefs.toggles[toggleSmooth] == 0 && !c.refacets) {
                EXPECT_EQ(again[i].vertices, first[i].vertices) << i;
            }
        first = again;
    }
    // With CACHE off nothing is kept and the face file is gone.
    std::string kept = renderCache().name != nullptr ? renderCache().name : "";
    ASSERT_FALSE(kept.empty());
    drawingData.prefs.toggles[toggleCache] = 0;
    gather(&again);
    EXPECT_FALSE(renderCache().valid);
    EXPECT_FALSE(std::ifstream(kept).good());
}

}  // namespace
