// Depth testing, orientation and culling of the basic renderer.
#include <gtest/gtest.h>

#include "basicfixture.h"

namespace {

class Visibility : public BasicFrameTest {};

std::vector<Pixel2> square(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST_F(Visibility, NearerSquareWinsInEitherOrder)
{
    std::vector<std::uint32_t> images[2];
    for (int order = 0; order < 2; ++order) {
        begin();
        ambient();
        BasicSurface* red = surface(1, 0, 0);
        BasicSurface* green = surface(0, 1, 0);
        for (int k = 0; k < 2; ++k) {
            bool nearOne = (k == order);
            basicFrame.surface = nearOne ? red : green;
            // World z 2 is nearer the eye (at z 8) than z -3.
            if (nearOne)
                polygon(square(2.5, 2.5, 10.5, 10.5), 2.0);
            else
                polygon(square(6.5, 6.5, 14.5, 14.5), -3.0);
        }
        images[order].assign(basicFrame.colour, basicFrame.colour + basicFrame.pixelCount);
        EXPECT_EQ(at(8, 8) & 0xFFFFFF, 0xFFu) << "the overlap shows the near square";
        EXPECT_EQ(at(12, 12) & 0xFFFFFF, 0xFFu << 8);
        basicFreeBuffers();
    }
    EXPECT_EQ(images[0], images[1]);
}

TEST_F(Visibility, InterpenetratingQuadsPartAtTheirIntersection)
{
    begin(32, 32);
    ambient();
    BasicSurface* red = surface(1, 0, 0);
    BasicSurface* green = surface(0, 1, 0);
    // Quad A at z = (x - 16) / 2, quad B at z = (16 - x) / 4 + 1 over the
    // same rows: they meet where (x - 16) / 2 = (16 - x) / 4 + 1, x = 17.333.
    auto quad = [&](double (*zOf)(double)) {
        double xs[4] = {1.5, 30.5, 30.5, 1.5}, ys[4] = {4.5, 4.5, 27.5, 27.5};
        std::vector<double> v;
        for (int i = 0; i < 4; ++i) {
            v.push_back(xs[i]);
            v.push_back(worldY(ys[i]));
            v.push_back(zOf(xs[i]));
        }
        return basicTakePolygon(4, v.data(), nullptr);
    };
    basicFrame.surface = red;
    quad([](double x) { return (x - 16) / 2; });
    basicFrame.surface = green;
    quad([](double x) { return (16 - x) / 4 + 1; });
    const double meet = 16 + 4.0 / 3.0;
    for (int y = 5; y <= 27; ++y)
        for (int x = 2; x <= 30; ++x) {
            // Nearer means larger world z.
            std::uint32_t want = x > meet ? 0xFFu : 0xFFu << 8;
            if (std::abs(x - meet) > 1.0) {
                EXPECT_EQ(at(x, y) & 0xFFFFFF, want) << x << "," << y;
            }
        }
}

TEST_F(Visibility, EqualDepthKeepsTheFirstColour)
{
    begin();
    ambient();
    basicFrame.surface = surface(1, 0, 0);
    polygon(square(2.5, 2.5, 12.5, 12.5), 1.0);
    basicFrame.surface = surface(0, 0, 1);
    polygon(square(2.5, 2.5, 12.5, 12.5), 1.0);
    for (int y = 3; y <= 12; ++y)
        for (int x = 3; x <= 12; ++x)
            EXPECT_EQ(at(x, y) & 0xFFFFFF, 0xFFu);
}

TEST_F(Visibility, CullModesAndNegNormal)
{
    // The square runs clockwise as the viewer sees it: without neg_normal
    // such a face is turned toward the viewer; with it the vertices are
    // taken backward and the face is turned away.
    struct Case {
        int cull;
        bool neg;
        bool drawn;
    };
    const Case cases[] = {
        {1, false, true},
        {2, false, true},
        {3, false, false},
        {1, true, true},
        {2, true, false},
        {3, true, true},
    };
    for (bool reversed : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message()
                         << "cull " << k.cull << (k.neg ? " neg_normal" : "") << (reversed ? " reversed" : ""));
            setBasicNegNormal(k.neg);
            begin(16, 16, 1, k.cull);
            ambient();
            std::vector<Pixel2> s = square(2.5, 2.5, 12.5, 12.5);
            if (reversed)
                std::reverse(s.begin(), s.end());
            polygon(s);
            // Reversing the listing turns the face the other way.
            bool drawn = k.cull == 1 ? true : (k.drawn != reversed);
            EXPECT_EQ(covered(7, 7), drawn);
            basicFreeBuffers();
        }
}

}  // namespace
