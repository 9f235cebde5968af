// The basic renderer's frame: the block allocator of its small records, the
// buffers, the view transform and the delivery of the finished image. The
// z and colour buffers are allocated once per frame and every small record
// is released at once at the frame's end.
#include "output/basicrender.h"

#include <cmath>
#include <cstring>

#include "output/basicframe.h"
#include "shell/memory.h"

// Holds the single frame that all the renderer's functions share, so one render can run at a time.
// basicBeginFrame drops what an earlier frame left, sets up the view and clears the buffers;
// polygons then fill them, and basicDeliverImage merges the drawn pixels into the caller's row
// buffer and calls the output callbacks. The frame keeps the caller's image pointer, which must
// stay valid through delivery. Small records come from chained blocks that blockTake spends, and
// their pointers die in blockFreeAll.
BasicFrame basicFrame;

namespace {

constexpr std::size_t blockSize = 20000;
// A request above this gets a block of its own.
constexpr std::size_t ownBlockLimit = blockSize / 10;
// The depth range: the view transform maps the near distance to 0 and the far distance to this.
constexpr float farthest = 32767.0f;
constexpr double pi = 3.14159265358979323846;

struct BlockHeader {
    BlockHeader* next;
    std::size_t size;
};

BlockHeader* sharedBlocks = nullptr;
BlockHeader* ownBlocks = nullptr;
unsigned char* currentBlock = nullptr;  // usable bytes after the header
// Bytes still free at the low end of currentBlock. Signed, because blockTake subtracts before it
// tests.
long long remaining = 0;

void* allocBlock(std::size_t usable, BlockHeader** list)
{
    bool wasMayFail = mayFail();
    setMayFail(true);
    auto* h = static_cast<BlockHeader*>(rendMalloc(sizeof(BlockHeader) + usable));
    setMayFail(wasMayFail);
    if (h == nullptr)
        return nullptr;
    h->next = *list;
    h->size = usable;
    *list = h;
    // The caller gets the bytes just past the header; freeList works from the header itself.
    return h + 1;
}

void freeList(BlockHeader** list)
{
    while (*list != nullptr) {
        // The link has to be read before its block is freed.
        BlockHeader* next = (*list)->next;
        rendFree(*list);
        *list = next;
    }
}

// Requests are rounded up so that every record stays aligned.
std::size_t aligned(std::size_t size) { return (size + 15) & ~static_cast<std::size_t>(15); }

typedef double Matrix[4][4];

void identity(Matrix m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void multiply(const Matrix a, const Matrix b, Matrix out)
{
    // The local result lets out be one of the inputs, as basicViewSetup does with screen.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

void unit(double v[3])
{
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void renderSize(const BasicImageDesc* image, int* w, int* h)
{
    if (image->cropFlag == 1) {
        *w = image->crop[2] - image->crop[0] + 1;
        *h = image->crop[3] - image->crop[1] + 1;
    } else {
        *w = image->width;
        *h = image->height;
    }
}

}  // namespace

void* blockAlloc(std::size_t size)
{
    if (size > ownBlockLimit) {
        // Undoes the subtraction in blockTake, so the current block stays in use: with 500 left, a
        // request of 4000 gives -3500 and then 500 again.
        remaining += static_cast<long long>(size);
        return allocBlock(size, &ownBlocks);
    }
    void* b = allocBlock(blockSize, &sharedBlocks);
    if (b == nullptr) {
        // A failed request restores the count as well, and smaller records can still come from the
        // old block.
        remaining += static_cast<long long>(size);
        return nullptr;
    }
    currentBlock = static_cast<unsigned char*>(b);
    remaining = static_cast<long long>(blockSize - size);
    // Records are handed out from the top of the block down: after a first one of 48 bytes, 19952
    // remain. Since 20000 is a multiple of 16, rounded sizes keep the offsets aligned.
    return currentBlock + remaining;
}

void* blockTake(std::size_t size)
{
    size = aligned(size);
    remaining -= static_cast<long long>(size);
    if (remaining >= 0)
        return currentBlock + remaining;
    return blockAlloc(size);
}

void blockFreeAll()
{
    freeList(&sharedBlocks);
    freeList(&ownBlocks);
    currentBlock = nullptr;
    // With nothing left, the next record opens a new block instead of using the freed one.
    remaining = 0;
}

double vecNormalizeLength(float v[3])
{
    double len = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                           static_cast<double>(v[2]) * v[2]);
    // Squares are summed in double, where the square of any finite float fits. A zero or
    // non-finite length leaves v as it was.
    if (len != 0 && std::isfinite(len))
        for (int i = 0; i < 3; ++i)
            v[i] = static_cast<float>(v[i] / len);
    return len;
}

void basicViewSetup(const BasicCamera* camera, const BasicImageDesc* image)
{
    BasicFrame& f = basicFrame;
    std::memcpy(f.eye, camera->eye, sizeof f.eye);
    double eye[3], D[3], U0[3], R[3], U[3];
    for (int i = 0; i < 3; ++i) {
        eye[i] = camera->eye[i];
        D[i] = static_cast<double>(camera->target[i]) - camera->eye[i];
        U0[i] = camera->up[i];
    }
    // Taken before D is made unit, since the parallel scale needs the distance to the target.
    double dist = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    unit(D);
    for (int i = 0; i < 3; ++i)
        f.viewVector[i] = static_cast<float>(-D[i]);
    unit(U0);
    // The second product makes U perpendicular to both D and R, so the camera's up vector need not
    // be square to the view. D = (0,0,1) with up (0,1,0) gives R = (1,0,0).
    cross(U0, D, R);
    unit(R);
    cross(D, R, U);
    unit(U);

    Matrix rotation, translation, eyeMatrix;
    identity(rotation);
    for (int i = 0; i < 3; ++i) {
        // Points are row vectors, so the axes stand in the columns and the translation is
        // multiplied in first.
        rotation[i][0] = R[i];
        rotation[i][1] = U[i];
        rotation[i][2] = D[i];
    }
    identity(translation);
    for (int i = 0; i < 3; ++i)
        translation[3][i] = -eye[i];
    multiply(translation, rotation, eyeMatrix);

    int rw = 0, rh = 0;
    renderSize(image, &rw, &rh);
    double W = image->width, H = image->height;
    double a = W / H * image->pixelAspect;
    bool parallel = camera->kind != 2;
    double nearD = camera->nearDistance, farD = camera->farDistance;
    // lensAngle is the full angle in degrees, halved here: 60 gives tan 30, about 0.577.
    double t = std::tan(static_cast<double>(camera->lensAngle) * pi / 360.0);
    double s, k;
    // s is the half extent along the longer side, and the lens angle spans the shorter. For 200 by
    // 100 square pixels, t = 0.5 and distance 10, s is 10 and the half height 5.
    if (a <= 1) {
        s = (parallel ? dist : nearD) / a * t;
        k = rh / 2.0;
    } else {
        s = t * a * (parallel ? dist : nearD);
        k = rw / 2.0;
    }
    Matrix viewport;
    identity(viewport);
    viewport[0][0] = k;
    // Negative because rows count downwards while U points up.
    viewport[1][1] = -k;
    viewport[2][2] = farthest;
    viewport[3][0] = (rw - 1) / 2.0;
    viewport[3][1] = (rh - 1) / 2.0;

    // The crop shifts the full image's centre onto the crop's: in units of
    // the full image's half extent, so that the crop's pixels fall where
    // they fall in the whole image.
    double ox = 0, oy = 0;
    if (image->cropFlag == 1) {
        double x1 = image->crop[0], y1 = image->crop[1], x2 = image->crop[2], y2 = image->crop[3];
        double divisor = a <= 1 ? H : W;
        // In a 100 by 100 image, columns 0 to 49 give -0.5; with r = 2 the shift is 1, and the
        // full image's centre lands at 49.5 as before.
        ox = (x2 + x1 - W + 1) / divisor;
        oy = (H - y2 - y1 - 1) / divisor;
    }
    // Cancels the crop size in k: rh / 2 times H / rh is H / 2, the scale of the whole image.
    double r = a <= 1 ? H / rh : W / rw;
    Matrix crop;
    identity(crop);
    crop[0][0] = crop[1][1] = r;
    crop[3][0] = -r * ox;
    crop[3][1] = -r * oy;

    Matrix projection;
    identity(projection);
    if (parallel) {
        projection[0][0] = projection[1][1] = 1 / s;
        projection[2][2] = 1 / (farD - nearD);
        projection[3][2] = -nearD / (farD - nearD);
    } else {
        // w grows with the distance z, and the depth after division is farD * (z - nearD) / (z *
        // (farD - nearD)): 0 at the near plane and 1 at the far one.
        projection[3][3] = 0;
        projection[2][3] = s / nearD;
        projection[3][2] = -(s * farD) / (farD - nearD);
        projection[2][2] = -projection[3][2] / nearD;
    }
    Matrix screen, total;
    multiply(projection, crop, screen);
    multiply(screen, viewport, screen);
    multiply(eyeMatrix, screen, total);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            f.worldToEye[i][j] = static_cast<float>(eyeMatrix[i][j]);
            f.total[i][j] = static_cast<float>(total[i][j]);
        }
    // Pixel centres lie on whole numbers, so the limits reach half a pixel beyond the outermost
    // centres.
    f.clip[0] = -0.5f;
    f.clip[1] = static_cast<float>(rw - 1) + 0.5f;
    f.clip[2] = -0.5f;
    f.clip[3] = static_cast<float>(rh - 1) + 0.5f;
    f.clip[4] = 0.0f;
    f.clip[5] = farthest;
}

int basicBeginFrame(const BasicCamera* camera, BasicImageDesc* image, const int modes[3])
{
    BasicFrame& f = basicFrame;
    // Comes before the checks, so a refused frame leaves no buffers of the previous one behind.
    basicFreeBuffers();
    int rw = 0, rh = 0;
    renderSize(image, &rw, &rh);
    // Screen positions are 16.16: a larger side would overflow them. An
    // empty crop (corners clamped together the wrong way) renders nothing.
    if (image->width > basicMaxSide || image->height > basicMaxSide || image->width < 1 || image->height < 1 ||
        rw < 1 || rh < 1 ||
        (image->cropFlag == 1 && (image->crop[2] >= image->width || image->crop[3] >= image->height)))
        return -1;
    basicViewSetup(camera, image);
    f.image = image;
    f.projection = camera->kind;
    f.renderWidth = rw;
    f.renderHeight = rh;
    f.pixelCount = static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh);
    // A mode outside 1 to 3 falls back to 1: flat shading, and no culling on the next line.
    f.shadingMode = modes[0] >= 1 && modes[0] <= 3 ? modes[0] : 1;
    f.cullMode = modes[1] >= 1 && modes[1] <= 3 ? modes[1] : 1;
    f.thirdMode = modes[2];
    f.depth = static_cast<std::uint32_t*>(mallocChecked(f.pixelCount * 4));
    // Not requested once the depth buffer has failed, so the one test below covers both.
    f.colour = f.depth != nullptr ? static_cast<std::uint32_t*>(mallocChecked(f.pixelCount * 4)) : nullptr;
    if (f.colour == nullptr) {
        rendFreeNull(&f.depth);
        return basicOutOfMemory;
    }
    // All bits set is the largest unsigned depth. A colour of zero has a zero top byte, which
    // basicDeliverImage takes as not drawn.
    std::memset(f.depth, 0xFF, f.pixelCount * 4);
    std::memset(f.colour, 0, f.pixelCount * 4);
    basicLightsReset();
    f.weights = f.shadingMode != shadingFlat;
    f.polygons = f.triangles = 0;
    buildInvSqrtTable();
    return 0;
}

int basicFreeBuffers()
{
    BasicFrame& f = basicFrame;
    blockFreeAll();
    rendFreeNull(&f.depth);
    rendFreeNull(&f.colour);
    basicLightsReset();
    // Without a surface basicTakePolygon drops what it gets, so one must be set after the frame
    // has begun.
    f.surface = nullptr;
    return 0;
}

void setBasicOutputCallbacks(BasicFrameCallback begin, BasicRowCallback row, BasicFrameCallback end)
{
    basicFrame.begin = begin;
    basicFrame.row = row;
    basicFrame.end = end;
}

void setBasicEndCallback(int (*end)()) { basicFrame.finish = end; }

int basicDeliverImage()
{
    BasicFrame& f = basicFrame;
    BasicImageDesc* image = f.image;
    if (f.begin != nullptr) {
        int r = f.begin(image);
        // A refused begin ends the delivery without calling end; a failing row below does call it,
        // but the row's code is returned.
        if (r != 0)
            return r;
    }
    bool crop = image->cropFlag == 1;
    // Callbacks count rows from 1 in the full image: a crop starting at y = 10 reports 11 first.
    int firstRow = crop ? image->crop[1] + 1 : 1;
    int firstColumn = crop ? image->crop[0] : 0;
    for (int y = 0; y < f.renderHeight; ++y) {
        // Looked up again for every row, so a callback may switch to another buffer.
        std::uint8_t* row = image->rowBuffer != nullptr ? *image->rowBuffer : nullptr;
        const std::uint32_t* source = f.colour + static_cast<std::size_t>(y) * f.renderWidth;
        if (row != nullptr)
            for (int x = 0; x < f.renderWidth; ++x)
                if ((source[x] >> 24) != 0)
                    std::memcpy(row + 4 * static_cast<std::size_t>(firstColumn + x), source + x, 4);
        if (f.row != nullptr) {
            int r = f.row(image, firstRow + y, image->height);
            if (r != 0) {
                if (f.end != nullptr)
                    f.end(image);
                return r;
            }
        }
    }
    return f.end != nullptr ? f.end(image) : 0;
}

std::uint32_t basicPolygonCount() { return basicFrame.polygons; }

std::uint32_t basicTriangleCount() { return basicFrame.triangles; }
