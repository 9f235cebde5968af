// The bytes of a fuzz input read as the values the render data's readers
// take: bytes, reals of any bit pattern, printable texts of any length up
// to beyond every buffer, and items of extended data of every kind a
// drawing can hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tv/tvcore.h"
#include "tv/tvut.h"

namespace fuzzdata {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    double real()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string text()
    {
        size_t n = byte();
        if (n == 255)
            n = 300;  // longer than any buffer of a record
        std::string s;
        for (size_t i = 0; i < n && !empty(); ++i)
            s.push_back(static_cast<char>(byte() % 94 + 33));
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// An item of extended data from the bytes.
inline tvResbuf* xdataItem(Bytes& b)
{
    static const short codes[] = {TVG_XD_STRING,
                                  TVG_XD_APP,
                                  TVG_XD_CONTROL,
                                  TVG_XD_LAYER,
                                  TVG_XD_HANDLE,
                                  TVG_XD_POINT,
                                  TVG_XD_REAL,
                                  TVG_XD_INT16,
                                  TVG_XD_INT32,
                                  TVG_XD_DIST};
    short code = codes[b.byte() % (sizeof codes / sizeof codes[0])];
    switch (code) {
    case TVG_XD_CONTROL: return tvutBuildList(code, b.byte() % 2 ? "{" : "}", 0);
    case TVG_XD_POINT: {
        double p[3] = {b.real(), b.real(), b.real()};
        return tvutBuildList(code, p, 0);
    }
    case TVG_XD_REAL:
    case TVG_XD_DIST: return tvutBuildList(code, b.real(), 0);
    case TVG_XD_INT16: return tvutBuildList(code, static_cast<int>(static_cast<int16_t>(b.byte() << 8 | b.byte())), 0);
    case TVG_XD_INT32: return tvutBuildList(code, static_cast<long>(b.byte()), 0);
    default: return tvutBuildList(code, b.text().c_str(), 0);
    }
}

// (-3) then a record's items as a drawing could hold them.
inline tvResbuf* recordList(Bytes& b)
{
    tvResbuf* list = tvutBuildList(TVG_XDATA, 0);
    tvResbuf* tail = list;
    while (!b.empty() && tail != nullptr) {
        tail->next = xdataItem(b);
        tail = tail->next;
    }
    return list;
}

}  // namespace fuzzdata
