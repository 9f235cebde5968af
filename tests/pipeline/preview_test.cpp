// The preview renderer in headless dialogs: a button's action renders
// into the dialog's image tile, whose raster is saved as a PNG under the
// tests' folder (preview-tiles/) for a look. The silhouettes are checked
// against the camera's projection computed here, the colours through the
// display palette the preview maps to, and the progress, break and
// tear-down against what the dialog and the command line received.
#include "pipeline/preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "drawingdata/drawingfixture.h"
#include "drawingdata/material.h"
#include "kit/kit.h"
#include "output/output.h"
#include "pipeline/capture.h"
#include "pipeline/kitpass.h"
#include "pipeline/rendercommand.h"
#include "shell/msgprint.h"
#include "tv/kex.h"

namespace {

constexpr std::uint32_t blueBackground = 0xFF0000;  // red in the low byte
const unsigned char blue[3] = {0, 0, 255};

std::function<int(kex_hdlg)> work;
int workStatus = -9;

void onGo(kex_callback_packet* packet) { workStatus = work(packet->dialog); }

struct TileRun {
    tvhost::TileState tile;
    long vectors = 0;
};

class Preview : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        tvhost::setBackgroundColors(blueBackground, 0xFFFFFF);
        drawingData.prefs.ambientIntensity = 0.5;
        material = materialSetDefaults(materialRecordNew());
        const float red[3] = {1, 0, 0};
        materialSetDiffuse(material, red, 0.8f);
        materialSetAmbient(material, red, 0.3f);
    }
    void TearDown() override
    {
        materialRecordRelease(&material);
        capture() = CaptureState{};
        work = nullptr;
        DrawingFixture::TearDown();
    }
    // Runs the dialog: its button renders with the work, then the tile is
    // saved and the dialog cancelled.
    TileRun run(const char* dialogName, const std::string& png, std::function<int(kex_hdlg)> w)
    {
        TileRun result;
        int dialogs = -1;
        EXPECT_EQ(kex_load_dialog(TAVREL_SOURCE_DIR "/tests/pipeline/fixtures/preview.dcl", &dialogs), TV_NORMAL);
        kex_hdlg d = nullptr;
        EXPECT_EQ(kex_new_dialog(dialogName, dialogs, nullptr, &d), TV_NORMAL);
        kex_action_tile(d, "go", onGo);
        work = std::move(w);
        workStatus = -9;
        std::filesystem::create_directories("preview-tiles");
        tvhost::DialogStep go, save, cancel;
        go.kind = tvhost::DialogStep::Click;
        go.key = "go";
        save.kind = tvhost::DialogStep::SaveImage;
        save.key = "tile";
        save.value = "preview-tiles/" + png;
        cancel.kind = tvhost::DialogStep::Cancel;
        tvhost::queueDialog(dialogName, {go, save, cancel});
        long before = tvhost::imageVectorsDrawn();
        int status = -1;
        kex_start_dialog(d, &status);
        result.vectors = tvhost::imageVectorsDrawn() - before;
        kex_unload_dialog(dialogs);
        std::vector<tvhost::TileState> tiles;
        EXPECT_TRUE(tvhost::lastDialog(dialogName, &status, &tiles));
        for (const tvhost::TileState& t : tiles)
            if (t.key == "tile")
                result.tile = t;
        return result;
    }
    // The colour a cell shows through the palette the preview maps to.
    void colourOf(int16_t cell, unsigned char rgb[3])
    {
        unsigned char r[256], g[256], b[256];
        paletteFromTci(r, g, b, 1.0);
        ASSERT_GE(cell, 0);
        rgb[0] = r[cell];
        rgb[1] = g[cell];
        rgb[2] = b[cell];
    }
    bool isBackground(int16_t cell)
    {
        unsigned char rgb[3] = {1, 1, 1};
        colourOf(cell, rgb);
        return rgb[0] == blue[0] && rgb[1] == blue[1] && rgb[2] == blue[2];
    }
    // Every cell whose centre lies `inside` pixels within the shape is the
    // object's, every one `outside` pixels beyond it the background's;
    // signedDistance > 0 inside.
    void expectSilhouette(const tvhost::TileState& t, const std::function<double(double, double)>& signedDistance)
    {
        int objectCells = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                int16_t cell = t.raster[static_cast<size_t>(y * t.width + x)];
                ASSERT_GE(cell, 0) << "undrawn at " << x << ", " << y;
                double s = signedDistance(x + 0.5, y + 0.5);
                if (s > 1.5) {
                    EXPECT_FALSE(isBackground(cell)) << x << ", " << y;
                    ++objectCells;
                } else if (s < -3.0) {
                    EXPECT_TRUE(isBackground(cell)) << x << ", " << y;
                }
            }
        EXPECT_GT(objectCells, 50);
    }
    MaterialRecord* material = nullptr;
};

// A list of facets of n corners each (3 doubles a corner) of one
// material, colour 1, each starting its run.
class Facets {
public:
    Facets(const std::vector<double>& corners, MaterialRecord* material, int n = 0)
    {
        int each = n > 0 ? n : (corners.size() % 12 == 0 ? 4 : 3);
        size_t count = corners.size() / (3 * static_cast<size_t>(each));
        records.resize(count);
        nodes.resize(count);
        for (size_t i = 0; i < count; ++i) {
            records[i].assign(facetBytes(static_cast<size_t>(each)) / sizeof(double) + 1, 0.0);
            auto* f = reinterpret_cast<FacetRecord*>(records[i].data());
            f->material = material;
            f->colour = 1;
            f->vertexCount = static_cast<std::int16_t>(each);
            std::copy(corners.begin() + static_cast<std::ptrdiff_t>(i * 3 * each),
                      corners.begin() + static_cast<std::ptrdiff_t>((i + 1) * 3 * each),
                      facetVertices(f));
            nodes[i] = PreviewFacetNode{f, nullptr, 0, runFirst | runLast, nullptr};
        }
        for (size_t i = 0; i + 1 < count; ++i)
            nodes[i].next = &nodes[i + 1];
    }
    PreviewFacetNode* head() { return nodes.empty() ? nullptr : nodes.data(); }

private:
    std::vector<std::vector<double>> records;
    std::vector<PreviewFacetNode> nodes;
};

// The material camera: eye (30, 30, -50) at the origin, up y, field of
// view 25; a tile of w x h has the scale min(w, h) / 2 / tan(12.5 deg).
struct SampleProjection {
    double w, h;
    void project(const double p[3], double out[2]) const
    {
        const double eye[3] = {30, 30, -50};
        double n[3] = {-eye[0], -eye[1], -eye[2]};
        double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& c : n)
            c /= ln;
        // u = up x n, v = n x u (the kit's left-handed camera frame).
        double u[3] = {n[2], 0, -n[0]};
        double lu = std::sqrt(u[0] * u[0] + u[2] * u[2]);
        u[0] /= lu;
        u[2] /= lu;
        double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        double xc = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        double yc = d[0] * v[0] + d[1] * v[1] + d[2] * v[2];
        double zc = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        double scale = std::min(w, h) / 2 / std::tan(12.5 * std::numbers::pi / 180);
        out[0] = w / 2 + scale * xc / zc;
        out[1] = h / 2 - scale * yc / zc;
    }
};

// Distance of (x, y) inside a convex polygon (negative outside).
double insideConvex(const std::vector<std::array<double, 2>>& hull, double x, double y)
{
    double best = 1e9;
    size_t n = hull.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& a = hull[i];
        const auto& b = hull[(i + 1) % n];
        double ex = b[0] - a[0], ey = b[1] - a[1];
        double len = std::sqrt(ex * ex + ey * ey);
        // Counter-clockwise hull in y-down pixels: inside is to the left.
        double s = ((x - a[0]) * ey - (y - a[1]) * ex) / len;
        best = std::min(best, -s);
    }
    return best;
}

std::vector<std::array<double, 2>> convexHull(std::vector<std::array<double, 2>> points)
{
    std::sort(points.begin(), points.end());
    std::vector<std::array<double, 2>> hull;
    auto cross = [](const auto& o, const auto& a, const auto& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    for (int pass = 0; pass < 2; ++pass) {
        size_t start = hull.size();
        for (const auto& p : points) {
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    return hull;
}

TEST_F(Preview, TheSphereFillsItsCircle)
{
    TileRun r = run("preview_tile", "sphere.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeSphere);
    });
    EXPECT_EQ(workStatus, 0);
    ASSERT_EQ(r.tile.width, 96);
    ASSERT_EQ(r.tile.height, 64);
    // Seen from |eye| the sphere of radius 10 spans asin(10 / |eye|).
    double distance = std::sqrt(30.0 * 30 + 30 * 30 + 50 * 50);
    double radius = std::tan(std::asin(10 / distance)) * 32 / std::tan(12.5 * std::numbers::pi / 180);
    expectSilhouette(r.tile, [&](double x, double y) { return radius - std::hypot(x - 48, y - 32); });
}

TEST_F(Preview, TheCubeFillsTheHullOfItsCorners)
{
    TileRun r = run("preview_tile", "cube.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeCube);
    });
    EXPECT_EQ(workStatus, 0);
    SampleProjection projection{96, 64};
    std::vector<std::array<double, 2>> corners;
    for (int k = 0; k < 8; ++k) {
        const double p[3] = {k & 1 ? 7.5 : -7.5, k & 2 ? 7.5 : -7.5, k & 4 ? 7.5 : -7.5};
        double s[2];
        projection.project(p, s);
        corners.push_back({s[0], s[1]});
    }
    std::vector<std::array<double, 2>> hull = convexHull(corners);
    expectSilhouette(r.tile, [&](double x, double y) { return insideConvex(hull, x, y); });
}

TEST_F(Preview, AMappedSampleShowsItsMap)
{
    // A map of one green: every texel the sample shows is green where the
    // plain material is red.
    std::string picture = dir.file("green.png");
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('RGB', (8, 8), "
                          "(0, 255, 0)).save(sys.argv[1])\" '" +
                          picture + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
    materialSetDiffuseMap(material, picture.c_str(), 1.0f);
    for (int shape : {previewShapeCube, previewShapeSphere}) {
        SCOPED_TRACE(shape);
        TileRun r = run("preview_tile", "green-" + std::to_string(shape) + ".png", [&](kex_hdlg d) {
            return renderMaterialPreview(material, d, "tile", shape);
        });
        EXPECT_EQ(workStatus, 0);
        int green = 0, red = 0;
        for (int16_t cell : r.tile.raster) {
            unsigned char rgb[3] = {0, 0, 0};
            colourOf(cell, rgb);
            green += rgb[1] > rgb[0] + 40 ? 1 : 0;
            red += rgb[0] > rgb[1] + 40 ? 1 : 0;
        }
        EXPECT_GT(green, 1000);
        EXPECT_EQ(red, 0);
    }
}

// Counts the runs of one colour number along each row of the raster.
long rowRuns(const tvhost::TileState& t)
{
    long runs = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (x == 0 ||
                t.raster[static_cast<size_t>(y * t.width + x)] != t.raster[static_cast<size_t>(y * t.width + x - 1)])
                ++runs;
    return runs;
}

TEST_F(Preview, RowsAreDrawnAsRunsOfOneColour)
{
    // One vector a run, and a tile of one colour is one vector a row.
    TileRun sphere = run("preview_tile", "runs.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeSphere);
    });
    EXPECT_EQ(sphere.vectors, rowRuns(sphere.tile));
    EXPECT_GT(sphere.vectors, 64);
    // A facet far outside the framed extents leaves the tile to the
    // background.
    std::vector<double> far = {100, 100, 0, 101, 100, 0, 101, 101, 0};
    Facets list(far, material);
    const double c1[3] = {0, 0, 0}, c2[3] = {1, 1, 1}, p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {0, 0, -1};
    TileRun empty = run("preview_tile", "background.png", [&](kex_hdlg d) {
        return renderLightPreview(list.head(), c1, c2, 2, 0, p, q, r, d, "tile");
    });
    EXPECT_EQ(workStatus, 0);
    EXPECT_EQ(empty.vectors, 64);
    for (int16_t cell : empty.tile.raster)
        ASSERT_TRUE(isBackground(cell));
}

TEST_F(Preview, ProgressEveryTenthRowThenTheEnd)
{
    // Without an "error" tile the texts go to the command line.
    TileRun r = run("preview_rows", "rows.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeCube);
    });
    EXPECT_EQ(workStatus, 0);
    ASSERT_EQ(r.tile.height, 30);
    std::string expected;
    const char spinner[] = "|/-";
    for (int row : {0, 10, 20})
        expected +=
            "\r" + msgFormat(60, 4, 100 - (30 - row) * 100 / 30, row + 1, 30, std::string(1, spinner[row / 10]));
    expected += "\r" + msgFormat(60, 5, 30, 30);
    EXPECT_EQ(transcript, expected);
    EXPECT_EQ(msgFormat(60, 4, 34, 11, 30, std::string("/")), "Preview: 34% (row 11 of 30) /");
}

TEST_F(Preview, TheErrorTileShowsTheProgressAndIsClearedAfter)
{
    std::string during;
    TileRun r = run("preview_tile", "error.png", [&](kex_hdlg d) {
        int s = renderMaterialPreview(material, d, "tile", previewShapeSphere);
        char text[128] = "x";
        kex_get_tile(d, "error", text, sizeof text);
        during = text;
        return s;
    });
    EXPECT_EQ(workStatus, 0);
    EXPECT_EQ(during, "");
    EXPECT_EQ(transcript.find("Preview"), std::string::npos) << transcript;
}

TEST_F(Preview, SamplingZeroBecomesTwoAndTheTileSizesStay)
{
    std::string picture = dir.file("map.png");
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('RGB', (8, 8), "
                          "(200, 100, 50)).save(sys.argv[1])\" '" +
                          picture + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
    materialSetDiffuseMap(material, picture.c_str(), 1.0f);
    BitmapSlot& b = material->diffuse.map1->main.bitmap;
    layerElementSet(&b.u, 2.0f, 0.25f, 1);
    layerElementSet(&b.v, 3.0f, 0.5f, 1);
    b.flags &= ~mapFlagTile;
    struct Case {
        int sampling, after;
    };
    for (Case c : {Case{0, 2}, Case{1, 1}, Case{3, 3}}) {
        drawingData.options.textureSampling = c.sampling;
        for (int shape : {previewShapeCube, previewShapeSphere}) {
            run("preview_tile", "mapped-" + std::to_string(shape) + ".png", [&](kex_hdlg d) {
                return renderMaterialPreview(material, d, "tile", shape);
            });
            EXPECT_EQ(workStatus, 0);
            EXPECT_EQ(drawingData.options.textureSampling, c.after);
            EXPECT_EQ(b.u.tileSize, 2.0f);
            EXPECT_EQ(b.v.tileSize, 3.0f);
            EXPECT_EQ(b.u.offset, 0.25f);
        }
    }
}

TEST_F(Preview, ABreakPrintsOnceAndLeavesNoKitContext)
{
    std::int64_t before = vlBytesInUse();
    tvhost::breakAtPoll(3);
    TileRun r = run("preview_tile", "break.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeSphere);
    });
    tvhost::breakAtPoll(0);
    std::string stopped = msgGet(60, 2);
    size_t first = transcript.find(stopped);
    ASSERT_NE(first, std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(stopped, first + 1), std::string::npos) << transcript;
    EXPECT_EQ(passState().context, nullptr);
    EXPECT_EQ(passState().renderer, nullptr);
    EXPECT_EQ(passState().kind, passNone);
    EXPECT_EQ(renderBreakSeen(), 0);
    EXPECT_EQ(vlBytesInUse(), before);
    // Rows after the break are never drawn.
    EXPECT_LT(r.tile.raster.back(), 0);
    // The next preview renders whole.
    TileRun again = run("preview_tile", "after-break.png", [&](kex_hdlg d) {
        return renderMaterialPreview(material, d, "tile", previewShapeSphere);
    });
    EXPECT_EQ(workStatus, 0);
    EXPECT_GE(again.tile.raster.back(), 0);
}

TEST_F(Preview, TheObjectsFillTheirFramedExtents)
{
    // Two quads of [0, 4] x [0, 2] at z = 0 and z = 2, looked at down -z
    // with y up. The larger side of mode 2 (x, y) is 4: scaled by
    // 16348 / (1.3 x 4) into a parallel view 16384 wide, whose 96 x 64
    // tile shows 32 pixels a half width of 8192.
    std::vector<double> quads = {0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0, 0, 0, 2, 4, 0, 2, 4, 2, 2, 0, 2, 2};
    Facets list(quads, material);
    const double c1[3] = {0, 0, 0}, c2[3] = {4, 2, 2}, p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {0, 0, -1};
    capture().mode = captureScanLine;
    TileRun t = run("preview_tile", "objects.png", [&](kex_hdlg d) {
        return renderLightPreview(list.head(), c1, c2, 2, 0, p, q, r, d, "tile");
    });
    EXPECT_EQ(workStatus, 0);
    EXPECT_EQ(capture().mode, captureScanLine);
    double pixels = 16348.0 / (1.3 * 4) * 32 / 8192;
    double halfWidth = 2 * pixels, halfHeight = 1 * pixels;
    expectSilhouette(t.tile, [&](double x, double y) {
        return std::min(halfWidth - std::fabs(x - 48), halfHeight - std::fabs(y - 32));
    });
}

TEST_F(Preview, ADegenerateSelectionRenders)
{
    // Every corner at one point: the size would be 0.
    std::vector<double> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    Facets list(quad, material);
    const double c[3] = {0, 0, 0}, p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {0, 0, -1};
    TileRun t = run("preview_tile", "degenerate.png", [&](kex_hdlg d) {
        return renderLightPreview(list.head(), c, c, 2, 0, p, q, r, d, "tile");
    });
    EXPECT_EQ(workStatus, 0);
    for (int16_t cell : t.tile.raster)
        ASSERT_GE(cell, 0);
}

TEST_F(Preview, AListThatFeedsNothingIsReported)
{
    // A facet of two corners makes no polygon.
    std::vector<double> line = {0, 0, 0, 1, 0, 0};
    Facets list(line, material, 2);
    const double c1[3] = {0, 0, 0}, c2[3] = {1, 1, 1}, p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {0, 0, -1};
    run("preview_tile", "nothing.png", [&](kex_hdlg d) {
        return renderLightPreview(list.head(), c1, c2, 2, 0, p, q, r, d, "tile");
    });
    EXPECT_EQ(workStatus, -5001);
    EXPECT_NE(transcript.find(msgGet(60, 6)), std::string::npos) << transcript;
    EXPECT_EQ(passState().context, nullptr);
}

}  // namespace
