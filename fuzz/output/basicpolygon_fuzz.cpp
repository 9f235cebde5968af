// Arbitrary facets for the basic renderer: any doubles (not numbers,
// infinities, huge values), 0 to 50 vertices, with or without normals, in
// every shading and culling mode, through parallel and perspective views
// with every kind of light. The frame must stay inside its buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "output/basiclights.h"
#include "output/basicrender.h"

namespace {

// Hands out the input from front to back. Past the end byte() gives 0 and stays put, so a facet
// cut short is filled up with zeros.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // The eight bytes are copied as a bit pattern, not converted. With three bytes left, the other
    // five are 0.
    double real()
    {
        std::uint8_t b[8] = {};
        for (auto& v : b)
            v = byte();
        double d;
        std::memcpy(&d, b, sizeof d);
        return d;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    std::uint8_t setup = in.byte();
    BasicCamera camera{};
    camera.kind = (setup & 1) != 0 ? 2 : 1;
    // Eye and target share x and y, the middle of the 40 by 30 image, and the target's z stays 0,
    // so the view looks straight along +z.
    camera.eye[0] = camera.target[0] = 20;
    camera.eye[1] = camera.target[1] = 15;
    camera.eye[2] = -30;
    camera.up[1] = 1;
    camera.lensAngle = 60;
    camera.nearDistance = 1;
    camera.farDistance = 200;
    std::uint8_t* row = nullptr;
    BasicImageDesc image{};
    image.width = 40;
    image.height = 30;
    image.pixelAspect = 1.0f;
    image.rowBuffer = &row;
    if ((setup & 0x40) != 0) {
        image.cropFlag = 1;
        const std::uint16_t crop[4] = {5, 4, 33, 21};
        std::memcpy(image.crop, crop, sizeof crop);
    }
    // The remainders take in all higher bits of setup, so the modes also vary with the crop and
    // normal bits: 0x4A gives 37 % 3 + 1 = 2 and 9 % 3 + 1 = 1.
    int modes[3] = {1 + (setup >> 1) % 3, 1 + (setup >> 3) % 3, 1};
    setBasicNegNormal((setup & 0x80) != 0);
    if (basicBeginFrame(&camera, &image, modes) != 0)
        return 0;
    const BasicLightInput lights[] = {
        {basicLightAmbient, {0.3f, 0.3f, 0.3f}, 1, {}, {}, 0, 0, 0},
        {basicLightDistant, {1, 1, 1}, 1, {}, {0.3f, 0.4f, -0.866f}, 0, 0, 0},
        {basicLightPoint, {1, 0.8f, 0.6f}, 2, {10, 10, -10}, {}, 1, 0, 0},
        {basicLightSpot, {0.5f, 0.5f, 1}, 1, {30, 20, -15}, {0, 0, -1}, 2, 30, 60},
    };
    for (const BasicLightInput& l : lights)
        basicAddLight(&l);
    float surface[10] = {0.2f, 0.2f, 0.2f, 0.7f, 0.5f, 0.3f, 1, 1, 1, 0.5f};
    setBasicCurrentSurface(basicInternSurface(surface));
    std::vector<double> vertices, normals;
    // Each pass takes at least the count byte, so the loop ends. A facet of 50 vertices with
    // normals uses 2 + 2400 bytes.
    while (in.more()) {
        int count = in.byte() % 51;
        bool withNormals = (in.byte() & 1) != 0;
        vertices.assign(static_cast<std::size_t>(count) * 3, 0.0);
        normals.assign(static_cast<std::size_t>(count) * 3, 0.0);
        for (double& v : vertices)
            v = in.real();
        if (withNormals)
            for (double& v : normals)
                v = in.real();
        // A null second pointer stands for a facet without normals; with a count of 0 the first
        // may be null too.
        basicTakePolygon(count, vertices.data(), withNormals ? normals.data() : nullptr);
    }
    basicDeliverImage();
    basicFreeBuffers();
    basicFreeScratch();
    // The flag outlives this call, and the fuzzer runs many inputs in one process.
    setBasicNegNormal(false);
    return 0;
}
