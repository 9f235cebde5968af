// The face file's records decoded into facets (the render cache's road).
#include "pipeline/facedecode.h"

#include <bit>
#include <cstring>
#include <vector>

#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/facefile.h"
#include "pipeline/matrix4.h"
#include "pipeline/rendercommand.h"
#include "pipeline/viewrecords.h"
#include "shell/msgprint.h"

// The vertices are copied byte for byte: the file is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

std::uint16_t u16At(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
std::uint32_t u32At(const unsigned char* b)
{
    // Each byte is widened to unsigned before the shift, so a top byte of 128 or more does not
    // shift into the sign of an int.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The buffers are reused from entity to entity. captureEntityBegin receives pointers into vertices
// and normals, so neither may be resized before captureEntityEnd. badIndexReported limits the bad
// index message to one for the whole reading.
struct Decoder {
    FaceFile* file;
    std::vector<double> vertices, normals;
    std::vector<std::int32_t> indices;
    bool badIndexReported;
};

// For messages. After a failed faceRead this is the file's size, because faceRead moves the
// position to the end when it fails.
long position(const Decoder& d) { return static_cast<long>(d.file->position); }

// Reads one face: header and items. 0, or the message already printed.
// *usable is false for a face naming a vertex its entity lacks.
bool readFace(Decoder& d, const FaceRecordHeader& r, FacePass pass, FaceHeader* face, bool* usable)
{
    // Both tables are indexed by the pass, so their order must follow FacePass: a short header
    // gives message 13 when delivering, 16 when gathering and 20 in the smoothed pass.
    static constexpr int shortHeader[] = {13, 16, 20};
    static constexpr int notFace[] = {14, 17, 21};
    unsigned char h[faceFaceBytes];
    if (!faceRead(d.file, h, sizeof h)) {
        msgPrint(66, shortHeader[pass], position(d));
        return false;
    }
    if (h[0] != letterFace) {
        msgPrint(66, notFace[pass], static_cast<int>(h[0]));
        return false;
    }
    face->flags = u16At(h + 2);
    face->key.w[0] = u32At(h + 4);
    face->key.w[1] = u32At(h + 8);
    // Widened through the signed 16-bit type, so 65535 in the file becomes -1 and not a large
    // layer index.
    face->layerIndex = static_cast<std::int16_t>(u16At(h + 12));
    face->colour = u16At(h + 16);
    std::int16_t n = static_cast<std::int16_t>(u16At(h + 18));
    // The count is checked against the bytes left before the buffer is sized. The sign test comes
    // first because a negative count would turn into a huge unsigned one in the product.
    if (n < 0 || static_cast<std::uint64_t>(n) * faceItemBytes > faceRemaining(d.file)) {
        msgPrint(66, 26, position(d));
        return false;
    }
    d.indices.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        unsigned char item[faceItemBytes];
        if (!faceRead(d.file, item, sizeof item)) {
            msgPrint(66, 26, position(d));
            return false;
        }
        if (item[0] != letterItem) {
            msgPrint(66, 27, static_cast<int>(item[0]));
            return false;
        }
        d.indices[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(u32At(item + 4));
    }
    *usable = faceIndicesValid(d.indices.data(), n, r.vertexCount);
    // By now every item has been read, so the position is at the next face and decoding can go on
    // without this one.
    if (!*usable && !d.badIndexReported) {
        msgPrint(66, 38, position(d));
        d.badIndexReported = true;
    }
    return true;
}

// One entity record's body. 0 done, 1 error.
int decodeEntity(Decoder& d, const FaceRecordHeader& r)
{
    // Tested before the vertex buffers are sized, so a damaged count ends in a message and not in
    // an enormous allocation.
    if (entityBodyMinimum(r) > faceRemaining(d.file)) {
        msgPrint(66, 39, position(d));
        return 1;
    }
    bool carried = (r.flags & recordHasNormals) != 0;
    unsigned char marker = 0;
    if (!faceRead(d.file, &marker, 1)) {
        msgPrint(66, 11, position(d));
        return 1;
    }
    if (marker != letterVertices) {
        msgPrint(66, 12, static_cast<int>(marker));
        return 1;
    }
    std::size_t nv = r.vertexCount;
    d.vertices.resize(3 * nv);
    d.normals.resize(carried ? 3 * nv : 0);
    unsigned char v[48];
    for (std::size_t i = 0; i < nv; ++i) {
        // A vertex with a normal takes 48 bytes, three coordinates and then three normal
        // components, and one without takes 24.
        if (!faceRead(d.file, v, carried ? 48 : 24)) {
            msgPrint(66, carried ? 35 : 11, position(d));
            return 1;
        }
        for (int k = 0; k < 3; ++k) {
            std::memcpy(&d.vertices[3 * i + k], v + 8 * k, 8);
            if (carried)
                std::memcpy(&d.normals[3 * i + k], v + 24 + 8 * k, 8);
        }
    }
    EntityHeader e{};
    e.key.w[0] = r.key[0];
    e.key.w[1] = r.key[1];
    e.flags = r.flags;
    e.colour = r.colour;
    e.layerIndex = r.layerIndex;
    e.vertexCount = r.vertexCount;
    e.faceCount = r.faceCount;
    FacePass first = captureEntityBegin(e, d.vertices.data(), carried ? d.normals.data() : nullptr);
    int result = 0;
    // Just behind the vertices. The smoothed pass returns here and reads the same faces again, now
    // that every face normal is known.
    std::uint64_t facesAt = d.file->position;
    auto pass = [&](FacePass p) {
        for (std::uint32_t i = 0; i < r.faceCount; ++i) {
            FaceHeader face{};
            bool usable = true;
            if (!readFace(d, r, p, &face, &usable))
                return 1;
            // The face is left out but i still advances, so the remaining faces keep the same
            // number in both passes and find their own slot in the face normals.
            if (!usable)
                continue;
            if (captureFace(p, i, face, d.indices.data(), static_cast<int>(d.indices.size())) != 0)
                return 1;
        }
        return 0;
    };
    result = pass(first);
    if (result == 0 && first == passGather) {
        if (!faceSeek(d.file, facesAt))
            result = 1;
        else
            result = pass(passSmoothed);
    }
    // Reached after a failed pass too, since the entity state still points into this decoder's
    // buffers.
    captureEntityEnd();
    return result;
}

}  // namespace

int readFaceRecords(FaceFile* file, std::uint64_t offset)
{
    CaptureState& c = capture();
    // Set before the first record, because smoothedNormals reads it for each face of every entity.
    c.smoothCos = smoothingCosine();
    Decoder d{file, {}, {}, {}, false};
    int result = 0;
    if (!faceSeek(file, offset))
        result = 1;
    // Comes from the header of the file that openFaceFile read last, so that call has to precede
    // this one.
    std::uint32_t count = faceFileRecordCount();
    for (std::uint32_t i = 0; i < count && result == 0; ++i) {
        if (renderBusy() != 0) {
            result = 2;
            break;
        }
        // Serves for both the record and the matrix behind it. The record is decoded into r before
        // the matrix overwrites the bytes.
        unsigned char b[faceMatrixBytes];
        if (!faceRead(file, b, faceRecordBytes)) {
            msgPrint(66, 8, position(d));
            result = 1;
            break;
        }
        FaceRecordHeader r;
        decodeRecordHeader(b, &r);
        switch (r.letter) {
        case letterInsertOpen: {
            // An insert without its sub-record places its block as it is.
            double m[4][4];
            setIdentity4(m);
            if ((r.flags & recordHasMatrix) != 0) {
                if (!faceRead(file, b, faceMatrixBytes)) {
                    msgPrint(66, 36, position(d));
                    // The break below leaves only the switch. It is this result that ends the
                    // loop, and no view record is pushed for the insert.
                    result = 1;
                    break;
                }
                decodeMatrix(b, m);
            }
            tvdsName key = keyName(r.key[0], r.key[1]);
            // The entities up to the matching close record are resolved with this insert's key,
            // colour, layer and matrix in force.
            viewRecordPush(&key, r.colour, namedRecordByIndex(r.layerIndex), r.flags & recordIsNested, m);
            break;
        }
        case letterInsertClose: {
            tvdsName key = keyName(r.key[0], r.key[1]);
            viewRecordPop(&key);
            break;
        }
        case letterEntity: result = decodeEntity(d, r); break;
        default:
            msgPrint(66, 37, static_cast<int>(r.letter), position(d));
            result = 1;
            break;
        }
    }
    // Also reached after an error or a stop, so the scratch memory goes in those cases as well.
    facetScratchFree();
    if (result == 1)
        msgPrint(66, 7);
    else if (result == 2)
        msgPrint(66, 33);
    return result;
}
