// The landscape module's plants: "lsobj-plant" makes an LSPLANT entity with
// its groups, "objectIsAPlant" knows it when it is opened, arguments out
// of range are refused, and the faceter gives it the basic renderer's
// quads: along the plant's X axis, crossed, or across the view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "entitylists.h"
#include "facereader.h"
#include "hostfixture.h"
#include "tv/kexi.h"
#include "tv/lsobj.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::group;
using testlists::List;
using testlists::text;

// Exercises the plant service and the faceter against a drawing made anew for each test. SetUp
// opens that drawing and loads the module, plant() invokes the service and hands back the entity's
// name, and facet() turns that one entity into a face file and reads it back. The tests then
// compare groups or corners with numbers worked out from the position and sizes plant() passes in,
// so changing those arguments means reworking the expected values.
class LandscapeTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The face with handle 40 is there to be the entity that is not a plant.
        std::string path = write("d.tvds", R"((tvdrawing 1
 (tables (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0))))
 (entities ((0 . "3DFACE") (5 . "40") (8 . "0") (10 0 0 0) (11 1 0 0) (12 0 1 0)))))");
        std::string error;
        ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
        ASSERT_TRUE(tvhost::loadModule(bin() + "/tvLsObj.tvx", &error)) << error;
    }

    // (lsobj-plant position height name image opacity alignment aspect)
    bool plant(int alignment, double height, double aspect, tvdsName* made)
    {
        // The expected corners below are worked out from this foot point.
        const double at[3] = {2, 3, 0};
        List args(tvutBuildList(TVT_POINT3D,
                                at,
                                TVT_REAL,
                                height,
                                TVT_STR,
                                "Oak",
                                TVT_STR,
                                "oak.png",
                                TVT_STR,
                                "oakop.png",
                                TVT_SHORT,
                                alignment,
                                TVT_REAL,
                                aspect,
                                0));
        tvResbuf* result = nullptr;
        // A refused plant must also come back as Value; the refusal shows only in a result that is
        // not an entity name, and then made stays untouched.
        EXPECT_EQ(tvhost::invoke("lsobj-plant", args.rb, &result), tvhost::Outcome::Value);
        bool ok = result && result->code == TVT_ENAME;
        if (ok)
            *made = result->value.name;
        tvutRelRb(result);
        return ok;
    }

    // Puts the entity alone in a selection set, so the records read back belong to it and to
    // nothing else.
    facereader::File facet(const tvdsName& entity)
    {
        tvdsName set{};
        EXPECT_EQ(tvedSSAdd(&entity, nullptr, &set), TV_NORMAL);
        char* name = nullptr;
        EXPECT_EQ(kexi_ent2face(&set, &name, 0), TV_NORMAL);
        facereader::File f = facereader::read(name ? name : "");
        EXPECT_TRUE(f.ok) << f.why;
        if (name) {
            // The file goes first, since its path is read from the buffer that is freed next.
            std::filesystem::remove(name);
            tvrl_free(name);
        }
        return f;
    }
};

TEST_F(LandscapeTest, APlantIsAnEntityThePlantServiceKnows)
{
    tvdsName made{};
    ASSERT_TRUE(plant(1, 4.0, 0.5, &made));
    List entity(tvdbEntGet(&made));
    EXPECT_EQ(text(entity.rb, 0), "LSPLANT");
    // The groups do not follow the argument order: name, image and opacity land in 2, 1 and 3.
    EXPECT_EQ(text(entity.rb, 2), "Oak");
    EXPECT_EQ(text(entity.rb, 1), "oak.png");
    EXPECT_EQ(text(entity.rb, 3), "oakop.png");
    EXPECT_EQ(group(entity.rb, 40)->value.real, 4.0);
    EXPECT_EQ(group(entity.rb, 41)->value.real, 0.5);
    EXPECT_EQ(group(entity.rb, 70)->value.i16, 1);
    EXPECT_EQ(group(entity.rb, 10)->value.point[1], 3.0);
    EXPECT_EQ(group(entity.rb, 13)->value.point[2], 1.0);
    // Fetched by name from the loaded module, so the cast must match the exported function's real
    // signature.
    auto isPlant = reinterpret_cast<TvLsObjectIsAPlantFn>(tvhost::moduleSymbol("tvLsObj.tvx", "objectIsAPlant"));
    ASSERT_NE(isPlant, nullptr);
    // "plant" is only a marker that keeps the name made above; "40" is a real handle and is looked
    // up.
    for (const char* handle : {"plant", "40"}) {
        tvdsName name = made;
        if (std::string(handle) == "40") {
            ASSERT_EQ(tvdbHandEnt("40", &name), TV_NORMAL);
        }
        TvDbObjectId id;
        ASSERT_EQ(tvdbGetObjectId(&id, &name), tvdbOk);
        TvDbObject* object = nullptr;
        ASSERT_EQ(tvdbOpenTvDbObject(&object, id, tvdbForRead), tvdbOk);
        EXPECT_EQ(isPlant(object), std::string(handle) == "plant" ? 1 : 0) << handle;
        object->close();
    }
    // Out of range: no entity.
    tvdsName none{};
    // Each call breaks one argument and keeps the others valid: alignment past 3, zero height,
    // negative aspect.
    EXPECT_FALSE(plant(4, 4.0, 0.5, &none));
    EXPECT_FALSE(plant(0, 0.0, 0.5, &none));
    EXPECT_FALSE(plant(0, 4.0, -1.0, &none));
}

TEST_F(LandscapeTest, TheFaceterGivesPlantsTheirQuads)
{
    struct Case {
        int alignment;
        // Twelve numbers a quad, x y z for each corner in the order the face lists them.
        std::vector<std::vector<double>> corners;  // per quad, four corners
    };
    // Height 4, half width 4 x 0.5 / 2 = 1, standing on (2, 3, 0).
    const Case fixed[] = {
        {1, {{1, 3, 0, 3, 3, 0, 3, 3, 4, 1, 3, 4}}},
        {2, {{1, 3, 0, 3, 3, 0, 3, 3, 4, 1, 3, 4}, {2, 2, 0, 2, 4, 0, 2, 4, 4, 2, 2, 4}}},
    };
    for (const Case& c : fixed) {
        SCOPED_TRACE(c.alignment);
        tvdsName made{};
        ASSERT_TRUE(plant(c.alignment, 4.0, 0.5, &made));
        facereader::File f = facet(made);
        ASSERT_EQ(f.records.size(), 1u);
        const facereader::Record& r = f.records[0];
        // The crossed plant puts both quads in one record, so the face count tells alignment 1
        // from 2.
        ASSERT_EQ(r.faces.size(), c.corners.size());
        for (size_t q = 0; q < c.corners.size(); ++q) {
            ASSERT_EQ(r.faces[q].indices.size(), 4u);
            // Vertices are a flat x y z array, so corner k starts at three times its index.
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(r.vertices[3 * r.faces[q].indices[k] + i], c.corners[q][3 * k + i], 1e-12)
                        << q << " " << k << " " << i;
        }
    }
    // Turning plants stand across the view and face the eye.
    tvResbuf view{};
    // The eye looks from (1, -1, 1), off both axes, so a quad left along X or Y would fail the
    // edge check.
    view.code = TVT_POINT3D;
    view.value.point[0] = 1;
    view.value.point[1] = -1;
    view.value.point[2] = 1;
    ASSERT_EQ(tvhost::forceVar("VIEWDIR", &view), TV_NORMAL);
    for (int alignment : {0, 3}) {
        SCOPED_TRACE(alignment);
        tvdsName made{};
        ASSERT_TRUE(plant(alignment, 4.0, 0.5, &made));
        facereader::File f = facet(made);
        ASSERT_EQ(f.records.size(), 1u);
        const facereader::Record& r = f.records[0];
        // Alignment 3 gives a second quad; only the first is measured below.
        ASSERT_EQ(r.faces.size(), alignment == 3 ? 2u : 1u);
        const std::vector<int32_t>& idx = r.faces[0].indices;
        const double* a = &r.vertices[3 * idx[0]];
        const double* b = &r.vertices[3 * idx[1]];
        // Bottom edge across the view: (1, 1, 0) / sqrt 2, one wide each way.
        EXPECT_NEAR(b[0] - a[0], std::sqrt(2.0), 1e-12);
        // The edge is 2 long, so each of x and y grows by 2 / sqrt 2 = sqrt 2; the sign also fixes
        // the edge as running left to right for the eye.
        EXPECT_NEAR(b[1] - a[1], std::sqrt(2.0), 1e-12);
        EXPECT_EQ(a[2], 0.0);
        // The quad's normal points at the eye's side.
        double n[3] = {0, 0, 0};
        // Newell's sum over the edges, with % 4 closing the loop; its length is twice the area. An
        // upright quad 2 wide and 4 high gives about (11.3, -11.3, 0), whose product with the view
        // direction is about 22.6; the reverse winding would give -22.6.
        for (size_t k = 0; k < 4; ++k) {
            const double* p = &r.vertices[3 * idx[k]];
            const double* q = &r.vertices[3 * idx[(k + 1) % 4]];
            n[0] += (p[1] - q[1]) * (p[2] + q[2]);
            n[1] += (p[2] - q[2]) * (p[0] + q[0]);
            n[2] += (p[0] - q[0]) * (p[1] + q[1]);
        }
        EXPECT_GT(n[0] * 1 + n[1] * -1 + n[2] * 1, 0);
    }
}

}  // namespace
