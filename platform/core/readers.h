// What the host's readers of outside input (the drawing file, the registry
// file, dialog files) share: reading a file whole within a size, the
// hexadecimal forms, and one kind of refusal that names its line. One
// reading each, so that every reader takes the same text the same way.
// The quoted-text form is shared with the host's language and lives in
// tv/tvhost.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvplat {

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
int hexDigitValue(char c);
// A number of 1 to most hexadecimal digits, nothing else (no sign, no
// prefix, no blanks); most is at most 8.
bool readHex(std::string_view digits, size_t most, uint32_t* value);
// Bytes written as pairs of hexadecimal digits, the pairs apart by
// separator when it is not '\0'. The bytes are appended.
bool readHexBytes(std::string_view digits, char separator, std::string* bytes);

// What a reader of outside input refuses, in a few kinds, each with the
// line it refused (0 when the refusal is of the whole file).
enum class ReadFailure {
    Form,       // the text is not of the form the file has
    Range,      // a number, a size or a count outside what the host holds
    Reference,  // a handle or a name that names nothing, or is given twice
    Limit,      // nested, included or long beyond what the reader follows
    Memory,     // the input does not fit the memory at hand
    Io,         // the file cannot be read
};
struct Refusal {
    ReadFailure kind = ReadFailure::Form;
    int line = 0;
    std::string why;
};
// Ends the reading with a refusal (caught where the reader began).
[[noreturn]] void refuse(ReadFailure kind, int line, std::string why);
// How a refusal reads in a message: "what PATH, line N: why", or
// "what PATH why" for the whole file (why then says what the file is or
// lacks: "can't be read").
std::string refusalText(const char* what, const std::string& path, const Refusal& refusal);

// Reads a file whole. Refused when it cannot be read, is larger than
// largest bytes, or holds a NUL byte (a text file: the refusal names the
// line of the first one).
bool readFileText(const std::string& path, size_t largest, std::string* text, Refusal* refusal);
// The line of a text at which a position stands (1 for the first).
int lineAt(const std::string& text, size_t position);

}  // namespace tvplat
