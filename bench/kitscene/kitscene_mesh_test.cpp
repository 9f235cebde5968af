// kitscene's mesh reader gives each number as the float std::from_chars
// reads from the same text, whatever form the number takes and wherever
// the reader's pieces cut the file.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"

namespace {

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A number in one of the forms a mesh file may hold: digits with or
// without a point, leading zeros, a sign, an exponent, runs of up to ten
// digits on either side.
std::string token(std::mt19937& rng)
{
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    std::string t;
    switch (rng() % 4) {
    case 0: t = "-"; break;
    case 1: t = "+"; break;
    default: break;
    }
    const int whole = static_cast<int>(rng() % 11), part = static_cast<int>(rng() % 11);
    const int form = static_cast<int>(rng() % 8);
    if (form == 0)
        t += digits(whole == 0 ? 1 : whole);  // no point
    else if (form == 1)
        t += "0.000" + digits(part == 0 ? 1 : part);
    else
        t += digits(whole) + "." + digits(whole == 0 && part == 0 ? 1 : part);
    if (rng() % 10 == 0)
        t += (rng() % 2 ? "e-" : "E") + std::to_string(rng() % 12);
    return t;
}

}  // namespace

TEST(KitsceneMesh, NumbersReadAsFromCharsReadsThem)
{
    std::mt19937 rng(11);
    std::vector<std::string> tokens;
    std::string text;
    // Over 2 MB, so that pieces of the reader's buffer cut lines, numbers
    // and lines of every length; the last line has no newline.
    while (text.size() < (size_t(5) << 19)) {
        std::string line;
        for (int i = 0; i < 9; ++i) {
            tokens.push_back(token(rng));
            line += (i == 0 ? std::string(rng() % 3, ' ') : std::string(1 + rng() % 2, rng() % 5 ? ' ' : '\t')) +
                    tokens.back();
        }
        text += line + (rng() % 7 == 0 ? "\r\n" : "\n");
    }
    text.pop_back();
    if (text.back() == '\r')
        text.pop_back();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kitscene_mesh_test_" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    std::vector<kitscene::Triangle> tris;
    std::string error;
    const bool read = kitscene::readMesh(path, &tris, &error);
    std::filesystem::remove(path);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(tris.size() * 9, tokens.size());
    size_t differ = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        const char* from = t.c_str() + (t[0] == '+' ? 1 : 0);
        float expected = 0;
        ASSERT_EQ(std::from_chars(from, t.c_str() + t.size(), expected).ec, std::errc()) << t;
        const float got = tris[i / 9].v[i % 9];
        if (bitsOf(got) != bitsOf(expected) && differ++ < 10)
            ADD_FAILURE() << t << ": " << got << " for " << expected;
    }
    EXPECT_EQ(differ, 0u);
}
