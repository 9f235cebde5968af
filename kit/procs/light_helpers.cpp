// The shared light helpers.
#include "kit/procs/light_helpers.h"

#include <cmath>

#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/vector.h"
#include "kit/procs/shading_context.h"

// Plain geometry for lights, working on packed arrays with three floats per vector and four per
// colour. The functions keep no state between calls, and the direction and normal helpers finish
// by normalising their results. viewFrustumCorners gives its corners in the camera's own frame,
// with z as the distance from the eye.
void lightFalloff(const float lightPos[3], const VlShdrContext* sc, int32_t count, float* colors,
                  const float falloff[3])
{
    const float c0 = falloff[0], c1 = falloff[1], c2 = falloff[2];
    if (c1 == 0.0f && c2 == 0.0f)
        return;  // a = 1: nothing changes
    for (int32_t i = 0; i < count; ++i) {
        const float* p = sc->positions + 3 * i;
        float dx = p[0] - lightPos[0], dy = p[1] - lightPos[1], dz = p[2] - lightPos[2];
        float d2 = dx * dx + dy * dy + dz * dz;
        float a = c1 != 0.0f ? c1 * std::sqrt(d2) + c0 : c2 * d2 + c0;
        // Falloff only ever dims. With c0 = 1, c1 = 0.5 and a distance of 2 the divisor is 2, and
        // all four channels, alpha included, are halved.
        if (!(a > 1.0f))
            continue;
        float f = 1.0f / a;
        for (int k = 0; k < 4; ++k)
            colors[4 * i + k] *= f;
    }
}

// A sample exactly at the light's position gets a zero direction, which normalising leaves at
// zero.
void getLocLitDir(const VlShdrContext* sc, const float lightPos[3], float* directions, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            directions[3 * i + k] = lightPos[k] - sc->positions[3 * i + k];
    normalizeVecs(directions, count);
}

void normalizeVecs(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        normalizeVec(v + 3 * i, v + 3 * i);
}

void xformPoints(const Matrix4f* matrix, const float in[3], float out[3])
{
    const float* m = matrix->m;
    // Reading the input first lets in and out be the same array.
    float x = in[0], y = in[1], z = in[2];
    float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
    float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
    float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
    float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    // Dividing by a w of 0 would give infinities, so such a point keeps its undivided coordinates.
    if (w != 0.0f && w != 1.0f) {
        rx /= w, ry /= w, rz /= w;
    }
    out[0] = rx, out[1] = ry, out[2] = rz;
}

void xformNormals(const Matrix4f* matrix, const float in[3], float out[3])
{
    transformDirection(matrix, in, out);
    normalizeVec(out, out);
}

void perpendicularUnit(const float d[3], float out[3])
{
    // Starts from the y axis, or from the x axis when y is the largest part of d, so that the
    // start is never parallel to d. Taking away its share along d leaves the perpendicular part: d
    // = (0, 1, 0) gives (1, 0, 0). k is that share only if d has unit length.
    float e[3] = {0.0f, 1.0f, 0.0f};
    float k = d[1];
    if (std::fabs(d[0]) <= std::fabs(d[1]) && std::fabs(d[2]) < std::fabs(d[1])) {
        e[0] = 1.0f, e[1] = 0.0f;
        k = d[0];
    }
    for (int i = 0; i < 3; ++i)
        out[i] = e[i] - k * d[i];
    normalizeVec(out, out);
}

int32_t viewFrustumCorners(const VlCamera* camera, const VlRenderView* view, float corners[8][3])
{
    // The view's sizes are read as signed 16-bit numbers.
    const float width = static_cast<int16_t>(view->width), height = static_cast<int16_t>(view->height);
    // A view 0 wide or high, or a pixel of no size, has no corners.
    if (!(width > 0.0f) || !(height > 0.0f))
        return 1;
    const float hw = width / 2.0f, hh = height / 2.0f;
    float aw = hw, ah = hh;
    const float a1 = view->pixelWidth, a2 = view->pixelHeight;
    if (!(a1 > 0.0f) || !(a2 > 0.0f))
        return 1;
    // A flag fixes which axis is adjusted for the pixel shape; without one, the axis that gets
    // wider is chosen. With pixel sizes 2 and 1 and a width of 100, aw drops from 50 to 25, so x
    // runs from -2 to 2 instead of -1 to 1.
    if (view->flags & kViewScaleY)
        ah = hh * a1 / a2;
    else if (view->flags & kViewScaleX)
        aw = hw * a2 / a1;
    else if (a1 > a2)
        aw = hw * a2 / a1;
    else
        ah = hh * a1 / a2;
    const bool perspective = camera->kind == kCameraPerspective;
    const float s = camera->viewWidth / 2.0f;
    // Half the view angle, from degrees to radians; times a distance it gives the half extent
    // there.
    const float t = static_cast<float>(std::tan(camera->fov / 2.0 * M_PI / 180.0));
    int32_t k = 0;
    // The corners come in the order (0, 0), (0, height), (width, 0), (width, height), and each far
    // corner sits four places after its near one.
    for (float x : {0.0f, width})
        for (float y : {0.0f, height}) {
            float* nearCorner = corners[k];
            float* farCorner = corners[k + 4];
            if (perspective) {
                nearCorner[0] = camera->nearDist * t * (x - hw) / aw;
                nearCorner[1] = camera->nearDist * t * (y - hh) / ah;
                farCorner[0] = camera->farDist * t * (x - hw) / aw;
                farCorner[1] = camera->farDist * t * (y - hh) / ah;
            } else {
                // Without perspective the volume is a box, so near and far corners share x and y.
                nearCorner[0] = farCorner[0] = (x - hw) * s / aw;
                nearCorner[1] = farCorner[1] = (y - hh) * s / ah;
            }
            nearCorner[2] = camera->nearDist;
            farCorner[2] = camera->farDist;
            ++k;
        }
    return 0;
}
