// Hexadecimal digits, quoted texts and refusals, read and written one way
// for every file of the host and its language.
#include "core/readers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tv/tvhost.h"

namespace tvplat {

// Returns -1 for a character that is no hexadecimal digit, which the callers test before they
// shift the value.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool readHex(std::string_view digits, size_t most, uint32_t* value)
{
    // Eight digits fill the 32 bits of the result, so a larger bound is refused outright. On any
    // failure *value keeps what it held.
    if (digits.empty() || digits.size() > most || most > 8)
        return false;
    uint32_t v = 0;
    for (char c : digits) {
        int d = hexDigitValue(c);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// Appends to bytes without clearing it, and pairs decoded before a failure stay there. Empty input
// succeeds and adds nothing.
bool readHexBytes(std::string_view digits, char separator, std::string* bytes)
{
    for (size_t i = 0; i < digits.size();) {
        if (i + 2 > digits.size())
            return false;
        int hi = hexDigitValue(digits[i]), lo = hexDigitValue(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        // A separator of '\0' means the pairs stand directly together. Otherwise one must stand
        // between pairs and none at the end: with a space, "41 42" gives "AB", while "4142" and
        // "41 " are refused.
        if (separator != '\0' && i < digits.size()) {
            if (digits[i] != separator || i + 1 == digits.size())
                return false;
            ++i;
        }
    }
    return true;
}

void refuse(ReadFailure kind, int line, std::string why) { throw Refusal{kind, line, std::move(why)}; }

std::string refusalText(const char* what, const std::string& path, const Refusal& refusal)
{
    std::string text = std::string(what) + " " + path;
    if (refusal.line > 0)
        return text + ", line " + std::to_string(refusal.line) + ": " + refusal.why;
    return text + " " + refusal.why;
}

int lineAt(const std::string& text, size_t position)
{
    position = std::min(position, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

bool readFileText(const std::string& path, size_t largest, std::string* text, Refusal* refusal)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *refusal = {ReadFailure::Io, 0, "can't be read"};
        return false;
    }
    // The size is taken from the end of the file so that the limit is checked before memory is
    // allocated.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) {
        *refusal = {ReadFailure::Io, 0, "can't be read"};
        return false;
    }
    // The cast to unsigned relies on the negative size having been turned away above.
    if (static_cast<uintmax_t>(size) > largest) {
        *refusal = {ReadFailure::Limit, 0, "is larger than this host reads"};
        return false;
    }
    in.seekg(0);
    try {
        text->assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        *refusal = {ReadFailure::Memory, 0, "is too large for the memory at hand"};
        return false;
    }
    in.read(text->data(), size);
    if (!in) {
        *refusal = {ReadFailure::Io, 0, "can't be read"};
        return false;
    }
    // A NUL byte marks the file as not text; the refusal names its line, and *text still holds the
    // bytes read.
    size_t nul = text->find('\0');
    if (nul != std::string::npos) {
        *refusal = {ReadFailure::Form, lineAt(*text, nul), "the file is not text"};
        return false;
    }
    return true;
}

}  // namespace tvplat

std::string tvhost::quoted(std::string_view text)
{
    std::string out = "\"";
    // Unsigned, so that bytes from 128 up, such as those of UTF-8, pass through unchanged instead
    // of comparing as negative and below 32.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\033': out += "\\e"; break;
        default:
            if (c < 32 || c == 127) {
                char buffer[8];
                // Two digits exactly, as readEscape expects, so a digit that follows in the text
                // isn't taken into the escape: byte 7 before "1" becomes \x071.
                std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Reads one escape as quoted writes it. *at is the position just after the backslash and moves
// past the escape only when the result is Read.
tvhost::Escape tvhost::readEscape(std::string_view text, size_t* at, char* c)
{
    size_t i = *at;
    if (i >= text.size())
        return Escape::End;
    char e = text[i];
    *c = e;
    switch (e) {
    case 'n': *c = '\n'; break;
    case 'r': *c = '\r'; break;
    case 't': *c = '\t'; break;
    case 'e': *c = '\033'; break;
    case '"':
    case '\\': *c = e; break;
    case 'x': {
        // The length is checked for each digit, so a text that ends early gives BadHex. For "x41"
        // the digits 4 and 1 make 'A' and *at moves on by 3.
        int hi = i + 1 < text.size() ? tvplat::hexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? tvplat::hexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return Escape::BadHex;
        *c = static_cast<char>(hi << 4 | lo);
        *at = i + 3;
        return Escape::Read;
    }
    default: return Escape::Unknown;
    }
    *at = i + 1;
    return Escape::Read;
}
