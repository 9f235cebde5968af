// A reader of the face file for the faceter's tests, written from the
// file's layout alone (tv/kexi.h): it shares no code with the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace facereader {

// One polygon of a mesh record. The indices count vertices, not doubles, from 0 within the record
// that owns the face, so corner i starts at vertices[3 * i].
struct Face {
    int flags = 0;
    uint32_t key[2] = {0, 0};
    int layer = 0;
    int colour = 0;
    std::vector<int32_t> indices;
};

struct Record {
    char letter = 0;
    int flags = 0;
    uint32_t key[2] = {0, 0};
    uint32_t faceCount = 0, vertexCount = 0;
    int colour = 0;
    uint32_t layer = 0;
    double matrix[16] = {};
    std::vector<double> vertices, normals;
    std::vector<Face> faces;
};

struct File {
    bool ok = false;
    std::string why;
    int version = 0;
    int status = 0;
    uint32_t recordCount = 0, namedCount = 0;
    std::string name;
    std::vector<std::string> layers;
    std::vector<Record> records;
};

class Bytes {
public:
    explicit Bytes(std::vector<unsigned char> b) : b_(std::move(b)) {}
    bool has(size_t n) const { return at_ + n <= b_.size(); }
    bool end() const { return at_ == b_.size(); }
    // A read past the end yields 0 and latches bad_, so callers may read on and test bad() later.
    uint8_t u8() { return has(1) ? b_[at_++] : (bad_ = true, 0); }
    uint16_t u16()
    {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 34 12 give 0x1234.
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    double real()
    {
        uint64_t lo = u32();
        uint64_t bits = lo | (static_cast<uint64_t>(u32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void skip(size_t n)
    {
        if (!has(n))
            bad_ = true;
        // Clamping to the end keeps at_ within the buffer, which has() and end() rely on.
        at_ = has(n) ? at_ + n : b_.size();
    }
    bool bad() const { return bad_; }

private:
    std::vector<unsigned char> b_;
    size_t at_ = 0;
    bool bad_ = false;
};

// Reads a 64-byte header, the layer names, then the records. On failure ok stays false, why says
// what went wrong, and the fields hold what was read so far.
inline File read(const std::string& path)
{
    File f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        f.why = "can't open " + path;
        return f;
    }
    Bytes b(std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    f.version = b.u8();
    b.skip(3);
    f.status = b.u16();
    b.skip(2);
    f.recordCount = b.u32();
    b.skip(4);
    f.namedCount = b.u32();
    b.skip(12);
    // The full 32 bytes are consumed, but the name stops at its first zero: after "ab" and a zero,
    // the size stays 2 while i goes on, so later characters are dropped.
    for (int i = 0; i < 32; ++i) {
        char c = static_cast<char>(b.u8());
        if (c && f.name.size() == static_cast<size_t>(i))
            f.name.push_back(c);
    }
    // The count comes from the file itself, so bad() ends the loop when the bytes run out before
    // the count does.
    for (uint32_t i = 0; i < f.namedCount && !b.bad(); ++i) {
        b.u8();
        int16_t length = static_cast<int16_t>(b.u16());
        std::string text;
        for (int k = 0; k < length; ++k)
            text.push_back(static_cast<char>(b.u8()));
        // In a file cut short this read gives 0 and passes; the cut is then reported by the bad()
        // check near the end.
        if (b.u8() != 0) {
            f.why = "a named record's text does not end in a zero";
            return f;
        }
        f.layers.push_back(text);
    }
    for (uint32_t i = 0; i < f.recordCount && !b.bad(); ++i) {
        Record r;
        r.letter = static_cast<char>(b.u8());
        b.u8();
        r.flags = b.u8();
        b.u8();
        b.skip(4);
        r.key[0] = b.u32();
        r.key[1] = b.u32();
        r.faceCount = b.u32();
        r.vertexCount = b.u32();
        r.colour = static_cast<int16_t>(b.u16());
        b.skip(2);
        r.layer = b.u32();
        // Letter and flags decide what follows the common 32 bytes. An 'O', or a 'U' without flag
        // 2, has nothing more.
        if (r.letter == 'U' && (r.flags & 2)) {
            b.skip(3);
            for (double& v : r.matrix)
                v = b.real();
        } else if (r.letter == 'E') {
            if (b.u8() != 'V') {
                f.why = "a mesh without its 'V'";
                return f;
            }
            for (uint32_t v = 0; v < r.vertexCount && !b.bad(); ++v) {
                for (int c = 0; c < 3; ++c)
                    r.vertices.push_back(b.real());
                // Normals are interleaved with the points, a vertex taking 48 bytes instead of 24.
                // The normals vector is therefore empty or as long as vertices.
                if (r.flags & 8)
                    for (int c = 0; c < 3; ++c)
                        r.normals.push_back(b.real());
            }
            for (uint32_t k = 0; k < r.faceCount && !b.bad(); ++k) {
                Face face;
                if (b.u8() != 'P') {
                    f.why = "a face without its 'P'";
                    return f;
                }
                b.u8();
                face.flags = b.u16();
                face.key[0] = b.u32();
                face.key[1] = b.u32();
                face.layer = static_cast<int16_t>(b.u16());
                b.skip(2);
                face.colour = b.u16();
                int16_t count = static_cast<int16_t>(b.u16());
                for (int16_t x = 0; x < count && !b.bad(); ++x) {
                    if (b.u8() != 'X') {
                        f.why = "an index without its 'X'";
                        return f;
                    }
                    b.skip(3);
                    face.indices.push_back(static_cast<int32_t>(b.u32()));
                }
                r.faces.push_back(face);
            }
        } else if (r.letter != 'U' && r.letter != 'O') {
            f.why = std::string("an unknown letter ") + r.letter;
            return f;
        }
        f.records.push_back(r);
    }
    // This comes before the end() check because an overrun also leaves the position at the end,
    // where end() would be true.
    if (b.bad()) {
        f.why = "the file ends early";
        return f;
    }
    if (!b.end()) {
        f.why = "bytes after the last record";
        return f;
    }
    f.ok = true;
    return f;
}

}  // namespace facereader
