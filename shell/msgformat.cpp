// Checked formatting of catalogue texts: each conversion is rebuilt with the
// length modifier of the argument actually passed, so "%d", "%ld" and "%hd"
// all print an integer argument correctly.
#include "shell/msgformat.h"

#include <cstdio>
#include <cstring>

namespace {

void appendFormatted(std::string& out, const char* directive, auto value)
{
    char small[128];
    // The directive has to match the type of the value, since snprintf cannot check it;
    // formatChecked tests the argument's kind before each call.
    int n = std::snprintf(small, sizeof small, directive, value);
    if (n < 0)
        return;
    // The count leaves out the terminator: 127 characters still fit the small buffer, while 128
    // are formatted again into a string of 129 bytes.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive, value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Walks the format once, copying plain runs and using up one argument per conversion, left to
// right. A mismatch discards the text built so far; surplus arguments are ignored.
std::optional<std::string> formatChecked(const char* format, std::span<const MsgArg> args)
{
    if (format == nullptr)
        return std::nullopt;
    std::string out;
    std::size_t next = 0;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            std::size_t n = q ? static_cast<std::size_t>(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            p += 2;
            continue;
        }
        // Flags, width and precision are copied; "*" is refused because its
        // value would be taken from an argument the module never passed.
        std::string directive = "%";
        const char* q = p + 1;
        while (*q != '\0' && std::strchr("-+ #0'", *q) != nullptr)
            directive.push_back(*q++);
        int digits = 0;
        // At most four digits are taken. In "%12345d" the 5 is left over, gets read as the
        // conversion character and refuses the format.
        while (*q >= '0' && *q <= '9' && digits < 4) {
            directive.push_back(*q++);
            ++digits;
        }
        if (*q == '.') {
            directive.push_back(*q++);
            digits = 0;
            while (*q >= '0' && *q <= '9' && digits < 4) {
                directive.push_back(*q++);
                ++digits;
            }
        }
        // Length modifiers are dropped because integers are held as long long and reals as double:
        // "%5hd" is rebuilt as "%5lld".
        while (*q != '\0' && std::strchr("hlLqjzt", *q) != nullptr)
            ++q;
        char conv = *q;
        // A format that ends inside a conversion, such as one closing with a single percent sign,
        // is refused here too.
        if (conv == '\0' || next >= args.size())
            return std::nullopt;
        const MsgArg& a = args[next++];
        switch (conv) {
        case 'd':
        case 'i':
            if (a.kind != MsgArg::Int)
                return std::nullopt;
            appendFormatted(out, (directive + "ll" + conv).c_str(), a.i);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (a.kind != MsgArg::Int)
                return std::nullopt;
            appendFormatted(out, (directive + "ll" + conv).c_str(), static_cast<unsigned long long>(a.i));
            break;
        case 'c':
            if (a.kind != MsgArg::Int)
                return std::nullopt;
            // Cut to one byte first, so 321 prints as 65, the letter A.
            appendFormatted(out, (directive + 'c').c_str(), static_cast<int>(static_cast<unsigned char>(a.i)));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            if (a.kind == MsgArg::Text)
                return std::nullopt;
            // An integer widens to double here, so 3 with "%.1f" prints 3.0; a real given to "%d"
            // is refused.
            appendFormatted(out, (directive + conv).c_str(), a.kind == MsgArg::Real ? a.r : static_cast<double>(a.i));
            break;
        case 's':
            if (a.kind != MsgArg::Text)
                return std::nullopt;
            // A null pointer passed to "%s" would be undefined behaviour.
            appendFormatted(out, (directive + 's').c_str(), a.s != nullptr ? a.s : "(null)");
            break;
        default: return std::nullopt;
        }
        p = q + 1;
    }
    return out;
}

std::string formatText(const char* format, std::span<const MsgArg> args)
{
    if (auto text = formatChecked(format, args))
        return *std::move(text);
    // A null format also ends here, as formatChecked refuses it.
    return format != nullptr ? format : "";
}
