/*
 * Checks names, colours and blank texts by simple scans. The two name checks also edit the
 * caller's buffer, and its text may stay cut and upper-cased even when the answer is false.
 */
#include "shell/names.h"

#include <cctype>
#include <cstring>

#include "shell/strings.h"

bool isValidName(char* name)
{
    if (name == nullptr)
        return false;
    std::size_t length = std::strlen(name);
    if (length > 8)
        name[8] = '\0';
    if (name[0] == '\0')
        return false;
    strUpperMb(name);
    static const char forbidden[] = "\"*+,. /:;<=>?[\\]|";
    for (const char* p = name; *p != '\0'; ++p) {
        // Both bytes are stepped over, since the second may equal a forbidden character such as
        // the backslash.
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            if (p[1] == '\0')
                break;
            ++p;
            continue;
        }
        if (std::strchr(forbidden, *p) != nullptr)
            return false;
    }
    return true;
}

bool normaliseShortName(char* name)
{
    if (name == nullptr)
        return false;
    // The text is cut only when it is longer, so a short buffer is never
    // written past its end.
    std::size_t length = std::strlen(name);
    // Keeps one character more than is valid, so a name of 20 is cut to 17 and still fails.
    if (length > 17) {
        name[17] = '\0';
        length = 17;
    }
    strUpperMb(name);
    return length >= 1 && length <= 16;
}

bool isValidColor(const double rgb[3])
{
    // The negated range test makes NaN fail as well.
    for (int i = 0; i < 3; ++i)
        if (!(rgb[i] >= 0.0 && rgb[i] <= 1.0))
            return false;
    return true;
}

bool isBlankString(const char* text)
{
    if (text == nullptr)
        return true;
    for (const char* p = text; *p != '\0'; ++p)
        if (std::isgraph(static_cast<unsigned char>(*p)))
            return false;
    return true;
}
