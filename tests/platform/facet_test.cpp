// The faceter: the face file of a drawing with nested inserts read back by
// a reader of its own (record counts, the inserts' matrices, colours and
// layers resolved, the layers as named records, world coordinates), the
// meshes of each entity type, curves cut by FACETRES and SPLINESEGS, a
// large mesh split in records, and the render callout's calls in their
// order with and without the face file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "entitylists.h"
#include "facereader.h"
#include "hostfixture.h"
#include "tv/kexi.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvre.h"
#include "tv/tvut.h"

namespace {

using testlists::make;

// The same digits as the turn of insert 31 in the drawing below, so the expected matrix uses the
// angle the host reads.
constexpr double halfPi = 1.5707963267948966;
constexpr double pi = 3.14159265358979323846;

// Insert 41 places OUTER on WALLS; OUTER holds insert 31 of INNER and face 32. INNER's base point
// is (1, 0, 0), away from its origin, and insert 31 scales unevenly and turns, so a wrong order of
// the steps shows in the numbers. Colour 62 . 0 means by block, 70 . 1 freezes a layer and a
// negative layer colour switches it off. The layers' order in the table gives the indices the
// tests expect: 0, FLOOR 1, WALLS 2.
const char* nestedDrawing = R"((tvdrawing 1
 (tables
  (LAYER
   ((5 . "10") (2 . "0") (62 . 7) (70 . 0))
   ((5 . "11") (2 . "FLOOR") (62 . 8) (70 . 0))
   ((5 . "12") (2 . "WALLS") (62 . 5) (70 . 0))
   ((5 . "13") (2 . "FROZEN") (62 . 3) (70 . 1))
   ((5 . "14") (2 . "OFF") (62 . -4) (70 . 0)))
  (STYLE ((5 . "15") (2 . "STANDARD") (3 . "txt") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))
 (blocks
  (block ((5 . "20") (2 . "INNER") (10 1.0 0.0 0.0) (70 . 0))
   ((0 . "ATTDEF") (5 . "23") (8 . "0") (10 0 0 0) (40 . 0.2) (1 . "") (2 . "TAG") (3 . "Tag") (70 . 0))
   ((0 . "3DFACE") (5 . "21") (8 . "0") (62 . 0) (10 1 0 0) (11 2 0 0) (12 2 1 0) (13 1 1 0))
   ((0 . "3DFACE") (5 . "22") (8 . "FLOOR") (10 1 0 1) (11 2 0 1) (12 1 1 1)))
  (block ((5 . "30") (2 . "OUTER") (10 0.0 0.0 0.0) (70 . 0))
   ((0 . "INSERT") (5 . "31") (2 . "INNER") (8 . "0") (62 . 3) (10 0 2 0) (41 . 2.0) (42 . 3.0) (43 . 1.0) (50 . 1.5707963267948966))
   ((0 . "3DFACE") (5 . "32") (8 . "0") (10 0 0 0) (11 1 0 0) (12 0 1 0))))
 (entities
  ((0 . "3DFACE") (5 . "40") (8 . "FLOOR") (10 0 0 0) (11 4 0 0) (12 4 3 0) (13 0 3 0))
  ((0 . "INSERT") (5 . "41") (2 . "OUTER") (8 . "WALLS") (10 10 0 0))
  ((0 . "3DFACE") (5 . "42") (8 . "FROZEN") (10 0 0 0) (11 1 0 0) (12 0 1 0))
  ((0 . "3DFACE") (5 . "43") (8 . "OFF") (10 0 0 0) (11 1 0 0) (12 0 1 0))
  ((0 . "3DFACE") (5 . "44") (8 . "0") (62 . 0) (10 0 0 5) (11 1 0 5) (12 0 1 5))
  ((0 . "TEXT") (5 . "45") (8 . "0") (1 . "words") (10 0 0 0) (40 . 1.0))))
)";

// A matrix as rows, the translation in the fourth column.
struct Matrix {
    // Starts as the identity, so translate() and scaleTurn() set just the elements that differ.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Column vectors: in a * b the matrix b acts on the point first.
    Matrix operator*(const Matrix& b) const
    {
        Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                r.m[i][j] = 0;
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * b.m[k][j];
            }
        return r;
    }
    // Takes p as a point, so the translation is added. The array out must not be p, since out[0]
    // is written before p[0] is read for the second row.
    void apply(const double* p, double* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
    }
};

Matrix translate(double x, double y, double z)
{
    Matrix t;
    t.m[0][3] = x;
    t.m[1][3] = y;
    t.m[2][3] = z;
    return t;
}

// Scales along the axes first, then turns about Z by an angle in radians. With (2, 3, 1, halfPi)
// the point (1, 0, 0) goes to (0, 2, 0) and (0, 1, 0) to (-3, 0, 0).
Matrix scaleTurn(double sx, double sy, double sz, double angle)
{
    Matrix r;
    double c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c * sx;
    r.m[0][1] = -s * sy;
    r.m[1][0] = s * sx;
    r.m[1][1] = c * sy;
    r.m[2][2] = sz;
    return r;
}

// Sums over the edges of the closed polygon, the modulo joining the last corner to the first. The
// result points to the side from which the corners run counter-clockwise, and its length is twice
// the area: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1). Repeated corners add nothing.
void newell(const std::vector<double>& v, const std::vector<int32_t>& idx, double* n)
{
    n[0] = n[1] = n[2] = 0;
    for (size_t i = 0; i < idx.size(); ++i) {
        const double* a = &v[3 * idx[i]];
        const double* b = &v[3 * idx[(i + 1) % idx.size()]];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
}

// A test opens a drawing first, then names entities by their handles, since the lookups work on
// the open document.
class FacetTest : public HostTest {
protected:
    void open(const std::string& drawing)
    {
        std::string path = write("drawing.tvds", drawing);
        std::string error;
        // A fatal assertion here leaves open() but not the test that called it; the test is still
        // marked as failed.
        ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
    }

    tvdsName entity(const char* handle)
    {
        tvdsName n{};
        EXPECT_EQ(tvdbHandEnt(handle, &n), TV_NORMAL) << handle;
        return n;
    }

    // Builds a selection set in the order of the handles, which is also the order in which the
    // tests expect the records.
    tvdsName setOf(std::initializer_list<const char*> handles)
    {
        tvdsName set{};
        bool first = true;
        for (const char* h : handles) {
            tvdsName e = entity(h);
            // A null set on the first call makes a new set; later calls pass the set as both input
            // and output, so it grows in place.
            EXPECT_EQ(tvedSSAdd(&e, first ? nullptr : &set, &set), TV_NORMAL);
            first = false;
        }
        return set;
    }

    // Facets the set into a face file, read back and deleted.
    facereader::File facet(const tvdsName& set, int flags = 0)
    {
        char* name = nullptr;
        // The transcript is printed on failure because the host's messages tell why the run was
        // refused.
        EXPECT_EQ(kexi_ent2face(&set, &name, flags), TV_NORMAL) << transcript;
        EXPECT_NE(name, nullptr);
        if (!name)
            return facereader::File();
        std::string path = name;
        // The name is the caller's to free with tvrl_free. It is copied into path before that, as
        // path is still needed to read and remove the file.
        tvrl_free(name);
        facereader::File f = facereader::read(path);
        // An expectation, not an assertion, so the file is removed even when the reader rejects
        // it.
        EXPECT_TRUE(f.ok) << f.why;
        std::filesystem::remove(path);
        return f;
    }

    // The file stores an entity's key as two 32-bit words, hence the casts of the name's words
    // before comparing.
    void expectKey(const uint32_t* key, const char* handle)
    {
        tvdsName n = entity(handle);
        EXPECT_EQ(key[0], static_cast<uint32_t>(n.w[0])) << handle;
        EXPECT_EQ(key[1], static_cast<uint32_t>(n.w[1])) << handle;
    }

    // The code in the buffer has to match the member of the union that is filled: a real for
    // FACETRES, a 16-bit integer for SPLINESEGS.
    void setVar(const char* name, double value, bool real)
    {
        tvResbuf rb{};
        rb.code = real ? TVT_REAL : TVT_SHORT;
        if (real)
            rb.value.real = value;
        else
            rb.value.i16 = static_cast<int16_t>(value);
        ASSERT_EQ(tvedSetVar(name, &rb), TV_NORMAL) << name;
    }

    // Files left in the temporary folder.
    size_t tempFiles()
    {
        char folder[4096];
        if (tvedGetEnv("TempDirectory", folder, sizeof folder) != TV_NORMAL)
            return 0;
        size_t n = 0;
        // Counts regular files directly in the folder, not in its subfolders. The tests compare
        // the number before and after a run.
        for (auto& e : std::filesystem::directory_iterator(folder))
            n += e.is_regular_file();
        return n;
    }
};

// Checks the records first against a table, then the matrices against ones built here, then the
// points of the meshes under those matrices.
TEST_F(FacetTest, NestedInsertsReadBackRecordByRecord)
{
    open(nestedDrawing);
    facereader::File f = facet(setOf({"40", "41", "42", "43", "44", "45"}));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.version, 1);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.name, "drawing.tvds");
    EXPECT_EQ(f.layers, (std::vector<std::string>{"0", "FLOOR", "WALLS", "FROZEN", "OFF"}));
    // The frozen and the switched-off faces and the text give nothing.
    struct Expected {
        char letter;
        const char* handle;
        // Flag 2 says a matrix follows, and 4 marks the records of what lies inside a block.
        // Insert 31 is both, hence 6; its 'O' record carries no matrix and keeps 4.
        int flags;
        int colour;
        uint32_t layer;
    };
    // The 'U' and 'O' records pair up like brackets with the same key: 41 opens, 31 opens, faces
    // 21 and 22, 31 closes, face 32, 41 closes. INNER's attribute definition, handle 23, has no
    // row because it yields no record.
    const Expected expected[] = {
        {'E', "40", 0, 8, 1},      // by layer: FLOOR's colour
        {'U', "41", 2, 5, 2},      // the outer insert, by layer on WALLS
        {'U', "31", 2 | 4, 3, 2},  // its member insert on layer "0": the outer insert's layer
        {'E', "21", 4, 3, 2},      // by block: the inner insert's colour; layer "0" its insert's
        {'E', "22", 4, 8, 1},      // its own layer decides
        {'O', "31", 4, 3, 2},
        {'E', "32", 4, 5, 2},  // layer "0" in the outer insert: WALLS and its colour
        {'O', "41", 0, 5, 2},
        {'E', "44", 0, 7, 0},  // by block at the top: 7
    };
    // Both counts are checked, the one in the header and the records read. They are assertions
    // because the loop and the fixed indices below need nine records.
    ASSERT_EQ(f.recordCount, std::size(expected));
    ASSERT_EQ(f.records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const facereader::Record& r = f.records[i];
        EXPECT_EQ(r.letter, expected[i].letter);
        EXPECT_EQ(r.flags, expected[i].flags);
        EXPECT_EQ(r.colour, expected[i].colour);
        EXPECT_EQ(r.layer, expected[i].layer);
        expectKey(r.key, expected[i].handle);
        // The faces repeat the record's colour, layer and key. 'U' and 'O' records have none, so
        // the loop does nothing for them.
        for (const facereader::Face& face : r.faces) {
            EXPECT_EQ(face.colour, expected[i].colour);
            EXPECT_EQ(face.layer, static_cast<int>(expected[i].layer));
            EXPECT_EQ(face.key[0], r.key[0]);
            EXPECT_EQ(face.flags, 0);
        }
    }
    // The matrices run from each block to the world.
    Matrix outer = translate(10, 0, 0);
    // Read from the right: the block's base point moves to the origin, then comes scale and turn,
    // the insertion point, and last the outer insert. Corner (2, 1, 0) becomes (1, 1, 0), (2, 3,
    // 0), (-3, 2, 0), (-3, 4, 0) and finally (7, 4, 0).
    Matrix inner = outer * translate(0, 2, 0) * scaleTurn(2, 3, 1, halfPi) * translate(-1, 0, 0);
    for (int i = 0; i < 16; ++i) {
        // The file holds the matrix row by row, so the x translation is element 3: i / 4 is 0 and
        // i % 4 is 3, which is 10 for the outer insert.
        EXPECT_NEAR(f.records[1].matrix[i], outer.m[i / 4][i % 4], 1e-12) << i;
        EXPECT_NEAR(f.records[2].matrix[i], inner.m[i / 4][i % 4], 1e-12) << i;
    }
    // Members stand in world coordinates.
    struct Mesh {
        // An index into f.records. The gaps in the table below, 1, 2, 5 and 7, are the inserts'
        // records.
        size_t record;
        Matrix to;
        std::vector<std::vector<double>> points;
    };
    const Mesh meshes[] = {
        {0, Matrix(), {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}},
        {3, inner, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}},
        {4, inner, {{1, 0, 1}, {2, 0, 1}, {1, 1, 1}}},
        {6, outer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {8, Matrix(), {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}},
    };
    for (const Mesh& m : meshes) {
        SCOPED_TRACE(m.record);
        const facereader::Record& r = f.records[m.record];
        ASSERT_EQ(r.vertexCount, m.points.size());
        ASSERT_EQ(r.faceCount, 1u);
        // Without KEXI_NORMALS in the flags no normals are written.
        EXPECT_TRUE(r.normals.empty());
        ASSERT_EQ(r.faces[0].indices.size(), m.points.size());
        for (size_t k = 0; k < m.points.size(); ++k) {
            double w[3];
            m.to.apply(m.points[k].data(), w);
            // The points are reached through the face's indices, so the test fixes the order of
            // the corners but not the order in which the vertices are stored.
            const double* got = &r.vertices[3 * r.faces[0].indices[k]];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], w[c], 1e-12) << k;
        }
    }
}

TEST_F(FacetTest, AnEmptySetGivesTheHeaderAndTheLayers)
{
    open(nestedDrawing);
    tvdsName face = entity("40"), set{};
    // Adding an entity and taking it out again leaves a set that exists but is empty, which
    // differs from a name that is no set at all.
    ASSERT_EQ(tvedSSAdd(&face, nullptr, &set), TV_NORMAL);
    ASSERT_EQ(tvedSSDel(&face, &set), TV_NORMAL);
    facereader::File f = facet(set);
    EXPECT_EQ(f.recordCount, 0u);
    // The layers of the drawing are written though no record refers to them.
    EXPECT_EQ(f.layers.size(), 5u);
    EXPECT_TRUE(f.records.empty());
    // A set that is none is refused.
    tvdsName none{{12345, 0}};
    // Starts as null, so the last expectation shows that a refused run hands out no name.
    char* name = nullptr;
    EXPECT_EQ(kexi_ent2face(&none, &name, 0), TV_ERROR);
    EXPECT_EQ(name, nullptr);
}

// Handles 50 to 5F cover the types one by one. In a POLYLINE, 70 holds bits: 64 a polyface, 16 a
// mesh, 49 (1 + 16 + 32) a mesh closed both ways, 8 a 3D polyline, 1 a closed 2D one. The third
// face of polyface 53 names vertex 9 of four, and the first row of mesh 55 is one point four
// times. Changing a shape means changing its row in the table of the test below, and often the
// fixed record indices there.
const char* shapesDrawing = R"((tvdrawing 1
 (tables
  (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0)))
  (STYLE ((5 . "15") (2 . "STANDARD") (3 . "txt") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))
 (entities
  ((0 . "SOLID") (5 . "50") (8 . "0") (10 0 0 0) (11 2 0 0) (12 0 1 0) (13 2 1 0) (39 . 2.0))
  ((0 . "SOLID") (5 . "51") (8 . "0") (10 0 0 0) (11 2 0 0) (12 0 1 0))
  ((0 . "TRACE") (5 . "52") (8 . "0") (10 0 0 1) (11 2 0 1) (12 0 1 1) (13 2 1 1) (39 . -1.0) (210 0 0 -1))
  ((0 . "POLYLINE") (5 . "53") (8 . "0") (66 . 1) (70 . 64) (71 . 4) (72 . 3)
   (sub ((0 . "VERTEX") (5 . "531") (8 . "0") (10 0 0 0) (70 . 192))
        ((0 . "VERTEX") (5 . "532") (8 . "0") (10 1 0 0) (70 . 192))
        ((0 . "VERTEX") (5 . "533") (8 . "0") (10 1 1 0) (70 . 192))
        ((0 . "VERTEX") (5 . "534") (8 . "0") (10 0 1 1) (70 . 192))
        ((0 . "VERTEX") (5 . "535") (8 . "0") (10 0 0 0) (70 . 128) (71 . 1) (72 . -2) (73 . 3))
        ((0 . "VERTEX") (5 . "536") (8 . "0") (10 0 0 0) (70 . 128) (71 . 1) (72 . 3) (73 . -4) (74 . 2))
        ((0 . "VERTEX") (5 . "537") (8 . "0") (10 0 0 0) (70 . 128) (71 . 1) (72 . 2) (73 . 9))
        ((0 . "SEQEND") (5 . "538") (8 . "0"))))
  ((0 . "POLYLINE") (5 . "54") (8 . "0") (66 . 1) (70 . 16) (71 . 3) (72 . 4)
   (sub ((0 . "VERTEX") (5 . "5401") (10 0 0 0) (70 . 64)) ((0 . "VERTEX") (5 . "5402") (10 1 0 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5403") (10 2 0 0) (70 . 64)) ((0 . "VERTEX") (5 . "5404") (10 3 0 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5405") (10 0 1 0) (70 . 64)) ((0 . "VERTEX") (5 . "5406") (10 1 1 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5407") (10 2 1 0) (70 . 64)) ((0 . "VERTEX") (5 . "5408") (10 3 1 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5409") (10 0 2 0) (70 . 64)) ((0 . "VERTEX") (5 . "540A") (10 1 2 0) (70 . 64))
        ((0 . "VERTEX") (5 . "540B") (10 2 2 0) (70 . 64)) ((0 . "VERTEX") (5 . "540C") (10 3 2 0) (70 . 64))
        ((0 . "SEQEND") (5 . "540D"))))
  ((0 . "POLYLINE") (5 . "55") (8 . "0") (66 . 1) (70 . 49) (71 . 3) (72 . 4)
   (sub ((0 . "VERTEX") (5 . "5501") (10 0 0 0) (70 . 64)) ((0 . "VERTEX") (5 . "5502") (10 0 0 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5503") (10 0 0 0) (70 . 64)) ((0 . "VERTEX") (5 . "5504") (10 0 0 0) (70 . 64))
        ((0 . "VERTEX") (5 . "5505") (10 1 0 1) (70 . 64)) ((0 . "VERTEX") (5 . "5506") (10 0 1 1) (70 . 64))
        ((0 . "VERTEX") (5 . "5507") (10 -1 0 1) (70 . 64)) ((0 . "VERTEX") (5 . "5508") (10 0 -1 1) (70 . 64))
        ((0 . "VERTEX") (5 . "5509") (10 1 0 2) (70 . 64)) ((0 . "VERTEX") (5 . "550A") (10 0 1 2) (70 . 64))
        ((0 . "VERTEX") (5 . "550B") (10 -1 0 2) (70 . 64)) ((0 . "VERTEX") (5 . "550C") (10 0 -1 2) (70 . 64))
        ((0 . "SEQEND") (5 . "550D"))))
  ((0 . "CIRCLE") (5 . "56") (8 . "0") (10 5 5 0) (40 . 2.0))
  ((0 . "CIRCLE") (5 . "57") (8 . "0") (10 5 5 0) (40 . 2.0) (39 . 3.0))
  ((0 . "ARC") (5 . "58") (8 . "0") (10 0 0 0) (40 . 1.0) (50 . 0.0) (51 . 1.5707963267948966) (39 . 1.0))
  ((0 . "ARC") (5 . "59") (8 . "0") (10 0 0 0) (40 . 1.0) (50 . 0.0) (51 . 1.0))
  ((0 . "LINE") (5 . "5A") (8 . "0") (10 0 0 0) (11 1 0 0))
  ((0 . "LINE") (5 . "5B") (8 . "0") (10 0 0 0) (11 1 0 0) (39 . 3.0))
  ((0 . "POLYLINE") (5 . "5C") (8 . "0") (66 . 1) (70 . 1) (10 0 0 2) (39 . 1.0)
   (sub ((0 . "VERTEX") (5 . "5C1") (10 0 0 0)) ((0 . "VERTEX") (5 . "5C2") (10 4 0 0))
        ((0 . "VERTEX") (5 . "5C3") (10 4 4 0)) ((0 . "VERTEX") (5 . "5C4") (10 0 4 0))
        ((0 . "SEQEND") (5 . "5C5"))))
  ((0 . "POLYLINE") (5 . "5D") (8 . "0") (66 . 1) (70 . 0) (39 . 1.0)
   (sub ((0 . "VERTEX") (5 . "5D1") (10 0 0 0) (42 . 1.0)) ((0 . "VERTEX") (5 . "5D2") (10 2 0 0))
        ((0 . "SEQEND") (5 . "5D3"))))
  ((0 . "POLYLINE") (5 . "5E") (8 . "0") (66 . 1) (70 . 8)
   (sub ((0 . "VERTEX") (5 . "5E1") (10 0 0 0) (70 . 32)) ((0 . "VERTEX") (5 . "5E2") (10 2 0 0) (70 . 32))
        ((0 . "SEQEND") (5 . "5E3"))))
  ((0 . "POLYLINE") (5 . "5F") (8 . "0") (66 . 1) (70 . 0)
   (sub ((0 . "VERTEX") (5 . "5F1") (10 0 0 0)) ((0 . "VERTEX") (5 . "5F2") (10 2 0 0))
        ((0 . "SEQEND") (5 . "5F3"))))))
)";

// Closed meshes' faces look away from their inside point.
void expectOutwards(const facereader::Record& r, const double* inside)
{
    // Works for a convex body and a point strictly inside it: there a face looks outwards when its
    // normal has a positive product with the way from that point to the face's centre.
    for (const facereader::Face& face : r.faces) {
        double n[3], c[3] = {0, 0, 0};
        newell(r.vertices, face.indices, n);
        for (int32_t i : face.indices)
            for (int k = 0; k < 3; ++k)
                c[k] += r.vertices[3 * i + k] / face.indices.size();
        // For the top of the solid 50, two by one at height 2, the centre lies 1 above the inside
        // point and the normal is (0, 0, 4), so d is 4. A face with its corners reversed would
        // give -4.
        double d = (c[0] - inside[0]) * n[0] + (c[1] - inside[1]) * n[1] + (c[2] - inside[2]) * n[2];
        EXPECT_GT(d, 0);
    }
}

// Records are matched to the table by position, so the handles given to setOf and the rows of the
// table have to stay in the same order.
TEST_F(FacetTest, EachTypeGivesItsMesh)
{
    open(shapesDrawing);
    facereader::File f =
        facet(setOf({"50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "5A", "5B", "5C", "5D", "5E", "5F"}));
    // The arc and the line without thickness, the 3D polyline and the 2D
    // polyline without thickness give nothing.
    struct Expected {
        const char* handle;
        uint32_t vertices;
        // The number of corners of each face, in the order of the file.
        std::vector<size_t> faceSizes;
    };
    // 16 segments a circle at FACETRES 0.5 and SPLINESEGS 8.
    std::vector<size_t> cylinder(16, 4), arcWall(4, 4);
    // The two caps come after the 16 walls, each a single polygon of 16 corners, which makes 18
    // faces.
    cylinder.push_back(16);
    cylinder.push_back(16);
    // An open mesh of 3 by 4 points has 2 * 3 = 6 quads; closed both ways it has 3 * 4 = 12. Of
    // those, quads 0 to 3 start at the first row and 8 to 11 wrap back to it.
    std::vector<size_t> square(4, 4), halfDisc(8, 4), mesh(6, 4), closed(12, 4);
    // The closed mesh's first row is one point: the quads on either side
    // of it lose a corner each.
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11})
        closed[i] = 3;
    // Extruded outlines store their points twice, at the bottom and at the top: the quarter arc
    // has 4 pieces, so 5 points and 10 vertices, and the half circle has 8 pieces, so 9 points and
    // 18 vertices.
    const Expected expected[] = {
        {"50", 8, {4, 4, 4, 4, 4, 4}},
        {"51", 3, {3}},
        {"52", 8, {4, 4, 4, 4, 4, 4}},
        {"53", 4, {3, 4}},  // the face with an index past the vertices is left out
        {"54", 12, mesh},
        {"55", 12, closed},
        {"56", 16, {16}},
        {"57", 32, cylinder},
        {"58", 10, arcWall},
        {"5B", 4, {4}},
        {"5C", 8, square},
        {"5D", 18, halfDisc},
    };
    ASSERT_EQ(f.records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].handle);
        const facereader::Record& r = f.records[i];
        expectKey(r.key, expected[i].handle);
        EXPECT_EQ(r.vertexCount, expected[i].vertices);
        std::vector<size_t> sizes;
        for (const auto& face : r.faces)
            sizes.push_back(face.indices.size());
        EXPECT_EQ(sizes, expected[i].faceSizes);
        // The run asked for no normals, so flag 8 has to be clear even for the cylinder.
        EXPECT_EQ(r.flags & 8, 0);
        for (const auto& face : r.faces)
            for (int32_t k : face.indices)
                EXPECT_TRUE(k >= 0 && static_cast<uint32_t>(k) < r.vertexCount);
    }
    // The solid's corners run 1-2-4-3; extruded it is a closed box.
    const double boxInside[3] = {1, 0.5, 1};
    expectOutwards(f.records[0], boxInside);
    const std::vector<int32_t> base = f.records[1].faces[0].indices;
    const double* v = f.records[1].vertices.data();
    // The three-cornered solid without thickness keeps its corners as drawn, in their order, and
    // they are compared exactly.
    EXPECT_EQ(std::vector<double>(v, v + 9), (std::vector<double>{0, 0, 0, 2, 0, 0, 0, 1, 0}));
    // The trace seen from below (extrusion -Z): its corners mirrored in x,
    // at elevation 1 along -Z, thickness -1 back towards 0.
    const double traceInside[3] = {-1, 0.5, -0.5};
    // With the extrusion along -Z, a point (x, y, z) of the entity lands at (-x, y, -z): corner
    // (2, 1, 1) goes to (-2, 1, -1), and the thickness of -1 brings its partner to height 0. The
    // middle of that box is (-1, 0.5, -0.5).
    expectOutwards(f.records[2], traceInside);
    for (size_t k = 0; k < f.records[2].vertices.size(); k += 3) {
        EXPECT_LE(f.records[2].vertices[k], 0.0);
        EXPECT_TRUE(f.records[2].vertices[k + 2] == -1.0 || f.records[2].vertices[k + 2] == 0.0);
    }
    // The polyface's faces take the indices (counted from 1) as corners,
    // invisible edges too.
    EXPECT_EQ(f.records[3].faces[0].indices, (std::vector<int32_t>{0, 1, 2}));
    // The vertex lists 1, 3, -4, 2. The minus only marks an invisible edge, so its sign is dropped
    // before 1 is taken off.
    EXPECT_EQ(f.records[3].faces[1].indices, (std::vector<int32_t>{0, 2, 3, 1}));
    // The disc: every point at the radius, in the circle's plane.
    for (size_t k = 0; k < f.records[6].vertices.size(); k += 3) {
        const double* p = &f.records[6].vertices[k];
        EXPECT_NEAR(std::hypot(p[0] - 5, p[1] - 5), 2.0, 1e-12);
        EXPECT_EQ(p[2], 0.0);
    }
    // The circle's centre at half its thickness of 3.
    const double cylinderInside[3] = {5, 5, 1.5};
    expectOutwards(f.records[7], cylinderInside);
    // The half disc of the bulge: a wall a piece, eight pieces round the
    // half circle over (0,0)-(2,0) and the straight edge back.
    for (size_t k = 0; k < f.records[11].vertices.size(); k += 6) {
        const double* p = &f.records[11].vertices[k];
        // The chord from (0, 0) to (2, 0) with a bulge of 1 is a diameter, so the centre is (1, 0)
        // and the radius 1, and the two ends pass the test as well. The step of six doubles looks
        // at every second vertex.
        double r = std::hypot(p[0] - 1, p[1]);
        EXPECT_TRUE(std::fabs(r - 1.0) < 1e-12) << p[0] << " " << p[1];
    }
}

// The disc and the solid are in the set to show that asking for normals does not give them to flat
// circles or to other types.
TEST_F(FacetTest, NormalsOnlyForArcsAndCirclesWithThickness)
{
    open(shapesDrawing);
    facereader::File f = facet(setOf({"56", "57", "58", "50"}), KEXI_NORMALS);
    ASSERT_EQ(f.records.size(), 4u);
    EXPECT_EQ(f.records[0].flags & 8, 0);
    EXPECT_EQ(f.records[3].flags & 8, 0);
    // The cylinder: 16 points twice on the wall, twice for the caps.
    const facereader::Record& c = f.records[1];
    ASSERT_EQ(c.flags & 8, 8);
    // A point on the rim needs one normal for the wall and another for the cap, so it is stored
    // twice: 2 * 16 on the wall and 2 * 16 on the caps, against 32 without normals.
    ASSERT_EQ(c.vertexCount, 64u);
    ASSERT_EQ(c.normals.size(), c.vertices.size());
    int walls = 0, tops = 0, bottoms = 0;
    for (size_t k = 0; k < c.vertices.size(); k += 3) {
        const double* p = &c.vertices[k];
        const double* n = &c.normals[k];
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-12);
        // The caps' normals are compared exactly; whatever is not exactly up or down has to pass
        // as a wall.
        if (n[2] == 1.0) {
            ++tops;
            EXPECT_EQ(p[2], 3.0);
        } else if (n[2] == -1.0) {
            ++bottoms;
            EXPECT_EQ(p[2], 0.0);
        } else {
            ++walls;
            EXPECT_NEAR(n[2], 0.0, 1e-15);
            // The wall's normal is the way from the axis divided by the radius: at (7, 5) it is
            // (1, 0).
            EXPECT_NEAR(n[0], (p[0] - 5) / 2, 1e-12);
            EXPECT_NEAR(n[1], (p[1] - 5) / 2, 1e-12);
        }
    }
    EXPECT_EQ(walls, 32);
    EXPECT_EQ(tops, 16);
    EXPECT_EQ(bottoms, 16);
    const facereader::Record& a = f.records[2];
    ASSERT_EQ(a.flags & 8, 8);
    for (size_t k = 0; k < a.vertices.size(); k += 3) {
        // The arc has its centre at the origin and radius 1, so a point's x and y are its normal.
        EXPECT_NEAR(a.normals[k], a.vertices[k], 1e-12);
        EXPECT_NEAR(a.normals[k + 1], a.vertices[k + 1], 1e-12);
    }
}

// The insert scales by -1 and 2, which mirrors the post and makes its circle an ellipse. The
// normals need the inverse scale, and the corners have to be reversed, or the faces would look
// inwards.
TEST_F(FacetTest, NormalsFollowAMirroringInsert)
{
    open(R"((tvdrawing 1
 (tables (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0))))
 (blocks
  (block ((5 . "20") (2 . "POST") (10 0.0 0.0 0.0) (70 . 0))
   ((0 . "CIRCLE") (5 . "21") (8 . "0") (10 1 0 0) (40 . 1.0) (39 . 1.0))))
 (entities
  ((0 . "INSERT") (5 . "30") (2 . "POST") (8 . "0") (10 0 0 0) (41 . -1.0) (42 . 2.0) (43 . 1.0)))))");
    facereader::File f = facet(setOf({"30"}), KEXI_NORMALS);
    // The insert's 'U', the mesh and the 'O'; the mesh is therefore record 1.
    ASSERT_EQ(f.records.size(), 3u);
    const facereader::Record& c = f.records[1];
    ASSERT_EQ(c.flags & 8, 8);
    // The ellipse x = -1 - cos t, y = 2 sin t: its outward normal is
    // along ((x + 1) / 1, y / 4), normalised.
    for (size_t k = 0; k < c.vertices.size(); k += 3) {
        const double* p = &c.vertices[k];
        const double* n = &c.normals[k];
        // The caps' normals stand along Z and the formula below does not hold for them.
        if (std::fabs(n[2]) > 0.5)
            continue;
        // The circle's normal (0.6, 0.8) belongs to the point (-1.6, 1.6) and gives e = (-0.6,
        // 0.4). Scaling the normal like the points would give (-0.6, 1.6), which leans the wrong
        // way.
        double e[2] = {p[0] + 1, p[1] / 4};
        double length = std::hypot(e[0], e[1]);
        EXPECT_NEAR(n[0], e[0] / length, 1e-12);
        EXPECT_NEAR(n[1], e[1] / length, 1e-12);
    }
    const double inside[3] = {-1, 0, 0.5};
    // The normals of the vertices do not show how the corners run, so the faces are checked on
    // their own.
    expectOutwards(c, inside);
}

TEST_F(FacetTest, CurvesAreCutByFacetresAndSplinesegs)
{
    open(shapesDrawing);
    struct Case {
        double facetres;
        int splinesegs;
        uint32_t disc;
    };
    // A full circle is cut into round(4 |SPLINESEGS| FACETRES) pieces,
    // from 8 to 2048.
    const Case cases[] = {{0.5, 8, 16}, {1.0, 8, 32}, {0.01, 8, 8}, {10.0, 100, 2048}, {2.0, -6, 48}, {0.3, 5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        setVar("FACETRES", c.facetres, true);
        setVar("SPLINESEGS", c.splinesegs, false);
        // The flat circle shows its pieces as vertices, the arc with thickness as walls. The
        // variables are set before the run, as the cutting takes place in it.
        facereader::File f = facet(setOf({"56", "58"}));
        ASSERT_EQ(f.records.size(), 2u);
        EXPECT_EQ(f.records[0].vertexCount, c.disc);
        // A quarter arc: a quarter of the pieces, at least one.
        uint32_t quarter = static_cast<uint32_t>(std::ceil(c.disc / 4.0));
        EXPECT_EQ(f.records[1].faceCount, quarter);
    }
}

TEST_F(FacetTest, AMeshOfMoreThan32767FacesGoesOnInContinuedRecords)
{
    open(nestedDrawing);
    const int m = 200, n = 200;
    // The mesh is made in parts, the header first, then its vertices row by row, then SEQEND. The
    // lists given to tvutBuildList end with a 0 in place of a code.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "POLYLINE", 8, "FLOOR", 66, 1, 70, 16, 71, m, 72, n, 0)), TV_NORMAL);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            // The column is x and the row is y, so a vertex read back tells its own place in the
            // mesh. The z only keeps the mesh from being flat.
            double p[3] = {static_cast<double>(j), static_cast<double>(i), static_cast<double>((i * j) % 7)};
            ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "VERTEX", 10, p, 70, 64, 0)), TV_NORMAL);
        }
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
    // The whole mesh is one entity by now, and it is the last one in the drawing.
    tvdsName mesh = testlists::last(), set{};
    ASSERT_EQ(tvedSSAdd(&mesh, nullptr, &set), TV_NORMAL);
    facereader::File f = facet(set);
    // 199 * 199 = 39601 quads, so the second record holds 39601 - 32767 = 6834.
    const size_t faces = (m - 1) * (n - 1);
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].flags, 0);
    // Flag 16 marks a record that continues the one before it; both carry the key of the same
    // mesh.
    EXPECT_EQ(f.records[1].flags, 16);
    EXPECT_EQ(f.records[0].faceCount, 32767u);
    EXPECT_EQ(f.records[1].faceCount, faces - 32767);
    // Each record carries the vertices its faces use; together the faces
    // are the mesh's quads in order.
    size_t quad = 0;
    for (const facereader::Record& r : f.records) {
        EXPECT_EQ(r.key[0], static_cast<uint32_t>(mesh.w[0]));
        for (const facereader::Face& face : r.faces) {
            ASSERT_EQ(face.indices.size(), 4u);
            // Row and column of the quad by its number over both records. The second record starts
            // with quad 32767, which is row 164, column 131, as 164 * 199 + 131 = 32767.
            int i = static_cast<int>(quad / (n - 1)), j = static_cast<int>(quad % (n - 1));
            const double* p = &r.vertices[3 * face.indices[0]];
            EXPECT_EQ(p[0], j);
            EXPECT_EQ(p[1], i);
            // Corner 2 lies diagonally across from corner 0, one column and one row further.
            const double* q = &r.vertices[3 * face.indices[2]];
            EXPECT_EQ(q[0], j + 1);
            EXPECT_EQ(q[1], i + 1);
            // The count is not reset between the records, so a quad lost or repeated at the split
            // would shift the rest and fail.
            ++quad;
        }
    }
    EXPECT_EQ(quad, faces);
    // The second record needs the rows from 164 on, not the whole grid, so it must hold fewer than
    // 40000 vertices.
    EXPECT_LT(f.records[1].vertexCount, static_cast<uint32_t>(m * n));
}

// A callout that writes down what it is handed.
class RecordingCallout final : public TvReCallout {
public:
    // The steps in order, as text, so that a whole run can be compared with one list.
    std::vector<std::string> calls;
    std::map<std::string, std::vector<double>> vertices;  // by key word 0 and record index
    // The index of the call that throws, counted from 0. At -1 none does, as the size of calls
    // never equals it.
    int throwAt = -1;
    std::string name;

    void calloutHeader(const TvReHeader* h) override
    {
        note("header " + std::to_string(h->recordCount) + " " + std::to_string(h->namedCount) + " " +
             std::to_string(h->status));
        name = h->name;
    }
    void calloutNamedRecord(const TvReNamed* n) override { note("named " + std::string(n->text, n->length)); }
    void calloutView(const TvReRecord* v, const TvReMatrix* m) override
    {
        // Element 3 of the matrix is the x translation, enough to tell the place of the inserts in
        // this drawing.
        note(std::string("view ") + static_cast<char>(v->letter) + " " + std::to_string(v->flags) + " " +
             std::to_string(v->colour) + " " + std::to_string(m->m[3]));
    }
    void calloutEntityBegin(const TvReRecord* e) override
    {
        // The calls that follow hand over bare arrays, and their lengths stand only in this
        // record, so it is copied for them.
        current = *e;
        note("entity " + std::to_string(e->flags) + " " + std::to_string(e->faceCount) + " " +
             std::to_string(e->vertexCount));
    }
    void calloutSetWordA(const double* v) override
    {
        note("vertices");
        // The number of calls so far makes the key unique, even for meshes that share key word 0.
        // The doubles are copied, three for a vertex.
        vertices[std::to_string(current.key[0]) + "/" + std::to_string(calls.size())] =
            std::vector<double>(v, v + 3 * current.vertexCount);
    }
    // Called for a mesh without normals too, then with a null pointer.
    void calloutSetWordB(const double* n) override { note(n ? "normals" : "no normals"); }
    void calloutPolygons(const TvReFace* faces, const int32_t* const* lists) override
    {
        std::string s = "polygons";
        for (uint32_t f = 0; f < current.faceCount; ++f) {
            s += " " + std::to_string(faces[f].vertexCount) + ":";
            // The indices are joined without a separator, so a quad reads 4:0123. This is clear as
            // long as they have one digit, as in the drawing used.
            for (int k = 0; k < faces[f].vertexCount; ++k)
                s += std::to_string(lists[f][k]);
        }
        note(s);
    }

private:
    void note(const std::string& s)
    {
        // Throws before the call is written down, so calls then holds the throwAt steps that came
        // before.
        if (static_cast<int>(calls.size()) == throwAt)
            throw std::runtime_error("refused at " + s);
        calls.push_back(s);
    }
    TvReRecord current{};
};

TEST_F(FacetTest, TheCalloutHearsEachStepInOrderAndIsForgotten)
{
    open(nestedDrawing);
    // Eight records and five layers are announced first. A view line gives letter, flags, colour
    // and x translation. The inner insert also shows 10, because its turned base point moves it
    // along y alone. Unlike in the file, an 'O' view comes with a matrix too.
    const std::vector<std::string> order = {
        "header 8 5 0",
        "named 0",
        "named FLOOR",
        "named WALLS",
        "named FROZEN",
        "named OFF",
        "entity 0 1 4",
        "vertices",
        "no normals",
        "polygons 4:0123",
        "view U 2 5 10.000000",
        "view U 6 3 10.000000",
        "entity 4 1 4",
        "vertices",
        "no normals",
        "polygons 4:0123",
        "entity 4 1 3",
        "vertices",
        "no normals",
        "polygons 3:012",
        "view O 4 3 10.000000",
        "entity 4 1 3",
        "vertices",
        "no normals",
        "polygons 3:012",
        "view O 0 5 10.000000",
    };
    // The calls must be the same whether the face file is kept or not; what differs is the name
    // handed back and the file left behind.
    for (uint32_t keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        RecordingCallout callout;
        callout.keepFaceFile = keep;
        // Registered again in each pass, since a registration serves a single run.
        ASSERT_EQ(tvreRegisterCallout(&callout), TV_NORMAL);
        tvdsName set = setOf({"40", "41"});
        size_t before = tempFiles();
        char* name = nullptr;
        ASSERT_EQ(kexi_ent2face(&set, &name, 0), TV_NORMAL);
        EXPECT_EQ(callout.calls, order);
        EXPECT_EQ(callout.name, "drawing.tvds");
        if (keep == 0) {
            EXPECT_EQ(name, nullptr);
            // Without keepFaceFile the run must not leave a file behind either.
            EXPECT_EQ(tempFiles(), before);
        } else {
            ASSERT_NE(name, nullptr);
            // The file holds what the callout was handed.
            facereader::File f = facereader::read(name);
            ASSERT_TRUE(f.ok) << f.why;
            ASSERT_EQ(f.records.size(), 8u);
            std::vector<std::vector<double>> heard;
            for (const auto& [key, v] : callout.vertices)
                heard.push_back(v);
            std::vector<std::vector<double>> inFile;
            for (const auto& r : f.records)
                if (r.letter == 'E')
                    inFile.push_back(r.vertices);
            // The map sorts its keys as text, where "/13" comes before "/8", so its order is not
            // the order of the calls. Both sides are sorted and compared as collections.
            std::sort(heard.begin(), heard.end());
            std::sort(inFile.begin(), inFile.end());
            EXPECT_EQ(heard, inFile);
            std::filesystem::remove(name);
            tvrl_free(name);
        }
        // The callout was for that run only: the next writes the file alone.
        size_t heardBefore = callout.calls.size();
        // No callout is registered now, so the run must give a file even in the pass that did not
        // keep one.
        ASSERT_EQ(kexi_ent2face(&set, &name, 0), TV_NORMAL);
        EXPECT_EQ(callout.calls.size(), heardBefore);
        ASSERT_NE(name, nullptr);
        std::filesystem::remove(name);
        tvrl_free(name);
    }
}

TEST_F(FacetTest, ACalloutThatThrowsFailsTheRunAndLeavesNoFile)
{
    open(nestedDrawing);
    // Step 0 is the header, 3 the layer WALLS and 8 the normals of the first mesh, so the run
    // breaks off before the layers, among them and in the middle of an entity.
    for (int at : {0, 3, 8}) {
        SCOPED_TRACE(at);
        RecordingCallout callout;
        // The file is asked for, so its absence afterwards comes from the failure and not from the
        // setting.
        callout.keepFaceFile = 1;
        callout.throwAt = at;
        ASSERT_EQ(tvreRegisterCallout(&callout), TV_NORMAL);
        tvdsName set = setOf({"40", "41"});
        size_t before = tempFiles();
        char* name = nullptr;
        // Emptied so that the message of the pass before can't satisfy the search below.
        transcript.clear();
        EXPECT_EQ(kexi_ent2face(&set, &name, 0), TV_ERROR);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(tempFiles(), before);
        EXPECT_NE(transcript.find("threw: refused at"), std::string::npos) << transcript;
    }
    // A refused registration leaves the run without a callout.
    tvhost::refuseNextCallout();
    RecordingCallout refused;
    // A refusal is the return value 0. The run after it must succeed, write its file and leave
    // this callout unheard.
    EXPECT_EQ(tvreRegisterCallout(&refused), 0);
    tvdsName set = setOf({"40"});
    char* name = nullptr;
    ASSERT_EQ(kexi_ent2face(&set, &name, 0), TV_NORMAL);
    EXPECT_TRUE(refused.calls.empty());
    ASSERT_NE(name, nullptr);
    std::filesystem::remove(name);
    tvrl_free(name);
}

TEST_F(FacetTest, AFaceFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    open(nestedDrawing);
    tvdsName set = setOf({"40", "41"});
    size_t before = tempFiles();
    // The failure is set for the closing of the file, the last step, after the records have been
    // handed over for writing.
    tvhost::failFileWriteStep(tvhost::WriteStep::Close, 1);
    char* name = nullptr;
    EXPECT_EQ(kexi_ent2face(&set, &name, 0), TV_ERROR);
    // Set back right after the run, so that the failure does not reach the file writes that
    // follow.
    tvhost::failFileWriteStep(tvhost::WriteStep::Close, 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(tempFiles(), before);
    EXPECT_NE(transcript.find("the faceter: can't write"), std::string::npos) << transcript;
}

}  // namespace
