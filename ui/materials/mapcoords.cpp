// Mapping coordinates: the per-vertex services of the render and the
// mapping commands, which take no allocation and no host call.
#include "ui/materials/mapcoords.h"

#include <cmath>

#include "drawingdata/material.h"

// Computes mapping coordinates for points and picks the bitmap placement of a material channel.
// For the round projections projectCoordinates turns angles into fractions of a turn and then
// repairs the seam where the fraction jumps from 1 to 0. getMapTransform stands apart: it chooses
// a slot and leaves the combination with the entity's record to mergeMappingRecords. Nothing here
// keeps state between calls.
void transformPoint34(const float m[12], const double p[3], double out[3])
{
    // The result is gathered in r first, so p and out may be the same array.
    double r[3];
    for (int row = 0; row < 3; ++row) {
        const float* e = m + 4 * row;
        r[row] = double(e[0]) * p[0] + double(e[1]) * p[1] + double(e[2]) * p[2] + double(e[3]);
    }
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

double angleDegrees(double a, double b)
{
    if (std::fabs(a) < 1e-15 && std::fabs(b) < 1e-15)
        return 0.0;
    double degrees = std::atan2(a, b) * 57.29577951308232;
    if (degrees < 0.0)
        degrees += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which becomes 0 to keep the result
    // below 360.
    return degrees >= 360.0 ? 0.0 : degrees;
}

double angleFraction(double a, double b) { return angleDegrees(a, b) * (1.0 / 360.0); }

// Gives 0 towards +z, 0.5 at right angles to it and 1 towards -z; a vector of almost no length
// gives 0.
double polarFraction(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length < 1e-15)
        return 0.0;
    // The quotient may leave [-1, 1] by a rounding step.
    double q = z / length;
    q = q > 1.0 ? 1.0 : q < -1.0 ? -1.0 : q;
    return std::acos(q) * (1.0 / 3.14159265358979323846);
}

int fixSeamCoordinates(float* pairs, int count)
{
    if (count < 1)
        return 0;
    float largest = pairs[0];
    for (int i = 1; i < count; ++i)
        if (pairs[2 * i] > largest)
            largest = pairs[2 * i];
    int changed = 0;
    // Only the first value of each pair moves. For 0.95, 0.05 and 0.98 the largest is 0.98, so
    // 0.05 becomes 1.05 and the triangle no longer spans the whole map. Results may thus exceed 1.
    for (int i = 0; i < count; ++i)
        if (largest - pairs[2 * i] > 0.5f) {
            pairs[2 * i] += 1.0f;
            changed = 1;
        }
    return changed;
}

int fixTriangleSeam(float pairs[6]) { return fixSeamCoordinates(pairs, 3); }

int projectCoordinates(int kind, const double points[9], float out[6])
{
    for (int i = 0; i < 3; ++i) {
        const double* p = points + 3 * i;
        double u = p[0], v = p[1];
        if (kind == projectionCylindrical || kind == projectionSpherical) {
            u = angleFraction(-p[0], p[1]);
            // The height is passed negated, so on a sphere v runs from 0 at the bottom to 1 at the
            // top.
            v = kind == projectionCylindrical ? p[2] : polarFraction(p[1], -p[0], -p[2]);
        }
        out[2 * i] = static_cast<float>(u);
        out[2 * i + 1] = static_cast<float>(v);
    }
    return kind == projectionCylindrical || kind == projectionSpherical ? fixTriangleSeam(out) : 0;
}

int isSolidMaterial(const MaterialRecord* material) { return material != nullptr && materialProcKind(material) != 0; }

namespace {

// The first layer wins when both hold a bitmap; null means that neither does.
const MapSlot* bitmapSlot(const MapLayer* first, const MapLayer* second)
{
    if (first != nullptr && first->main.kind == mapSlotBitmap)
        return &first->main;
    if (second != nullptr && second->main.kind == mapSlotBitmap)
        return &second->main;
    return nullptr;
}

}  // namespace

Placement* getMapTransform(Placement* out, const Placement* entity, const MaterialRecord* material, int channel)
{
    // Tile size 1 with no offset or rotation, used when there is no material or its channel has no
    // bitmap. The merge with the entity's record runs in that case too.
    Placement map{1.0f, 0.0f, 0, 1.0f, 0.0f, 0, 0.0f, 0};
    const MapSlot* slot = nullptr;
    if (material != nullptr) {
        if (channel == mapChannelDiffuse)
            slot = bitmapSlot(material->diffuse.map1, material->diffuse.map2);
        else if (channel == mapChannelBump)
            slot = bitmapSlot(material->bump.map1, material->bump.map2);
        else if (channel == mapChannelOpacity) {
            // Opacity keeps separate layers for its value and colour kinds, and the kind in force
            // decides which are searched.
            const ChannelValue& cv = material->opacity.value;
            if (cv.kind == channelKindValue)
                slot = bitmapSlot(cv.valueLayer.map1, cv.valueLayer.map2);
            else if (cv.kind == channelKindColour)
                slot = bitmapSlot(cv.colourLayer.map1, cv.colourLayer.map2);
        }
    }
    if (slot != nullptr) {
        const BitmapSlot& b = slot->bitmap;
        map = Placement{b.u.tileSize, b.u.offset, b.u.mode, b.v.tileSize, b.v.offset, b.v.mode, b.rotation, b.flags};
    }
    return mergeMappingRecords(out, &map, entity);
}
