// The face-file writer: every field written on its own, little-endian,
// in the layout tv/kexi.h gives, through a buffer of a megabyte into the
// host's whole-or-nothing writer (a face file is scratch: it is not synced
// to the disk).
#include <cstring>

#include "core/filewrite.h"
#include "facet/facet.h"

namespace tvplat {

namespace {

// A write waits until at least this much has gathered, so the remainder below it stays in the
// buffer until commit.
constexpr size_t flushAt = size_t(1) << 20;
constexpr size_t headerBytes = 32;
constexpr size_t nameBytes = 32;
// The sub-record of an insert's matrix: u8, u16, 16 doubles.
constexpr uint8_t matrixKind = 1;

}  // namespace

struct FaceFileWriter::Impl {
    WholeFileWriter file;
    std::string buffer;
    bool open = false;
    bool failed = false;

    void u8(uint8_t v) { buffer.push_back(static_cast<char>(v)); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // Shifts put the low byte first whatever the machine's own byte order: u32(0x01020304) appends
    // 04 03 02 01.
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void real(double v)
    {
        // The bits are copied into an integer because a double can't be shifted; the low half goes
        // first, as the low byte does in u32.
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void zeros(size_t n) { buffer.append(n, '\0'); }

    // Comes to 32 bytes: four single bytes, five words of four bytes, the colour with its padding,
    // and the layer index. A field added here moves everything behind it in the file.
    void record(const TvReRecord& r)
    {
        u8(static_cast<uint8_t>(r.letter));
        u8(0);
        u8(static_cast<uint8_t>(r.flags));
        u8(0);
        u32(r.word4);
        u32(r.key[0]);
        u32(r.key[1]);
        u32(r.faceCount);
        u32(r.vertexCount);
        i16(r.colour);
        u16(0);
        u32(r.layerIndex);
    }
};

FaceFileWriter::FaceFileWriter(const std::string& path) : impl_(new Impl)
{
    impl_->open = impl_->file.open(path, &why_, false);
    // The slack above the threshold lets a small append cross it without making the buffer grow.
    impl_->buffer.reserve(flushAt + 4096);
}

FaceFileWriter::~FaceFileWriter() { delete impl_; }

void FaceFileWriter::flush()
{
    // After a failed write the buffer is no longer handed to the file, and why_ keeps the reason
    // of that failure.
    if (impl_->failed || impl_->buffer.size() < flushAt)
        return;
    if (!impl_->file.write(impl_->buffer, &why_))
        impl_->failed = true;
    impl_->buffer.clear();
}

// A failed open in the constructor comes to light here. The walk calls this first and stops on
// false, so the later operations test only for failed writes.
bool FaceFileWriter::header(const TvReHeader& h)
{
    if (!impl_->open)
        return false;
    Impl& w = *impl_;
    w.u8(h.version);
    w.u8(0);
    w.u16(h.word2);
    w.u16(h.status);
    w.u16(0);
    w.u32(h.recordCount);
    w.u32(h.word12);
    w.u32(h.namedCount);
    w.u32(h.word20);
    w.u16(h.word24);
    w.u16(0);
    w.u32(0);
    // The array starts as zeros and takes at most 31 bytes of the name, so the field is padded and
    // ends in a zero.
    char name[nameBytes] = {};
    if (h.name)
        std::strncpy(name, h.name, nameBytes - 1);
    w.buffer.append(name, nameBytes);
    static_assert(headerBytes + nameBytes == 64);
    return true;
}

bool FaceFileWriter::named(const TvReNamed& n)
{
    Impl& w = *impl_;
    w.u8(static_cast<uint8_t>(n.kind));
    w.i16(n.length);
    // The length leaves out the closing zero: the text "AB" takes 1 + 2 + 2 + 1 = 6 bytes.
    w.buffer.append(n.text, static_cast<size_t>(n.length));
    w.u8(0);
    flush();
    return !w.failed;
}

bool FaceFileWriter::view(const TvReRecord& r, const TvReMatrix& m)
{
    Impl& w = *impl_;
    w.record(r);
    // The walk passes a matrix with the closing record too, but only an opening one flagged for it
    // has the matrix written behind it, 131 bytes.
    if (r.letter == TVRE_INSERT_OPEN && (r.flags & TVRE_MATRIX)) {
        w.u8(matrixKind);
        w.u16(0);
        for (double v : m.m)
            w.real(v);
    }
    flush();
    return !w.failed;
}

bool FaceFileWriter::entity(const TvReRecord& r, const double* vertices, const double* normals, const TvReFace* faces,
                            const int32_t* const* lists, const int32_t* indices)
{
    Impl& w = *impl_;
    w.record(r);
    w.u8(TVRE_VERTICES);
    // Vertex and normal alternate in the file although they arrive as two arrays: 48 bytes a
    // vertex with normals, 24 without.
    for (uint32_t v = 0; v < r.vertexCount; ++v) {
        for (int c = 0; c < 3; ++c)
            w.real(vertices[3 * v + c]);
        if (r.flags & TVRE_NORMALS)
            for (int c = 0; c < 3; ++c)
                w.real(normals[3 * v + c]);
        flush();
    }
    for (uint32_t f = 0; f < r.faceCount; ++f) {
        const TvReFace& face = faces[f];
        w.u8(face.letter);
        w.u8(0);
        w.u16(face.flags);
        w.u32(face.key[0]);
        w.u32(face.key[1]);
        w.i16(face.layerIndex);
        w.u16(0);
        w.u16(face.colour);
        w.i16(face.vertexCount);
        // A face takes 20 bytes and 8 more for each index, so a triangle takes 44.
        for (int16_t k = 0; k < face.vertexCount; ++k) {
            w.u8(TVRE_INDEX);
            w.zeros(3);
            w.i32(lists[f][k]);
        }
        flush();
    }
    return !w.failed;
}

bool FaceFileWriter::commit(std::string* why)
{
    if (!impl_->open || impl_->failed) {
        *why = why_;
        return false;
    }
    // The last part of the buffer must be in the file before the file is committed.
    if (!impl_->file.write(impl_->buffer, why) || !impl_->file.commit(why)) {
        why_ = *why;
        return false;
    }
    return true;
}

}  // namespace tvplat
