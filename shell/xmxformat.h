// Layout of the compiled message catalogue and its private constants: the
// signature and its masks, and the key that scrambles record bodies. The
// catalogue compiler and the module's reader both include this file, so that
// what the one writes the other reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xmx {

// The file ends with the trailer: the u32 length of the catalogue block, then
// the three masked signature bytes. The block lies just before the trailer.
inline constexpr std::size_t trailerSize = 7;
inline constexpr std::uint8_t signature[3] = {'X', 'M', 'F'};
inline constexpr std::uint8_t signatureMask[3] = {0xA7, 0x3C, 0x59};

// Block header: four texts, the format word, sixteen u32 words.
inline constexpr std::size_t headerSize = 200;
inline constexpr std::size_t headerTextSizes[4] = {83, 21, 21, 9};
inline constexpr std::size_t formatWordOffset = 134;
inline constexpr std::size_t headerWordsOffset = 136;
inline constexpr int headerWordCount = 16;
inline constexpr std::uint16_t formatVersion = 1;

enum HeaderWord : int {
    wordCtypeOffset = 1,
    wordSetCount = 6,
    wordIndexOffset = 7,
    wordPerBlock = 8,
    wordEntryCount = 9,
    wordBudget = 14,
};
inline constexpr std::uint32_t noBudget = 0xFFFFFFFFu;

// Character classes: 256 entries of three u16 words, then the alphabet mode.
inline constexpr std::size_t ctypeEntries = 256;
inline constexpr std::size_t ctypeSize = ctypeEntries * 6 + 2;

// Set table (u16 count, u32 first entry) and message table (u8 flags,
// u8 second flags, u16 stored block length, u32 block offset).
inline constexpr std::size_t setEntrySize = 6;
inline constexpr std::size_t messageEntrySize = 8;
inline constexpr std::uint8_t entryValid = 0x02;
inline constexpr std::uint8_t entryLoaded = 0x04;
inline constexpr std::uint8_t entryResident = 0x80;

// Record head: number high 7 bits with the plain mark, number low byte,
// type, size (signed, high byte first), three unused bytes.
inline constexpr std::size_t recordHeadSize = 8;
inline constexpr std::uint8_t recordPlain = 0x80;
inline constexpr std::uint8_t typeScrambled = 1;
inline constexpr std::uint8_t typePlain = 7;
inline constexpr std::uint8_t typeWide = 9;
inline constexpr int maxMessageNumber = 0x7FFF;
inline constexpr int maxRecordSize = 0x7FFF;
inline constexpr std::size_t maxBlockLength = 0xFFFF;

// Key byte for body position pos of a body of len bytes. Scrambling is an
// exclusive-or with it, so the same call undoes it.
inline std::uint8_t scrambleKey(std::size_t pos, std::size_t len)
{
    std::uint32_t v = static_cast<std::uint32_t>(pos) * 0x9Du + static_cast<std::uint32_t>(len) * 0x3Bu + 0xA5u;
    return static_cast<std::uint8_t>(v ^ (v >> 7) ^ (static_cast<std::uint32_t>(pos) >> 8));
}

inline void scrambleBody(std::uint8_t* body, std::size_t len)
{
    for (std::size_t i = 0; i < len; ++i)
        body[i] ^= scrambleKey(i, len);
}

}  // namespace xmx
