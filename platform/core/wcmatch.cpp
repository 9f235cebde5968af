// Wild-card matching of texts, as selection filters and name tests use it.
#include <cctype>
#include <string>

#include "tv/tvut.h"

namespace {

// Takes an unsigned char because toupper is undefined for negative values other than EOF, which a
// plain char above 127 could give.
int fold(unsigned char c) { return std::toupper(c); }

// Matches one character against a "[...]" class starting after the "[";
// answers the position after the "]", or npos for a class without end.
size_t matchClass(const std::string& p, size_t i, unsigned char c, bool* matched)
{
    bool negate = false;
    if (i < p.size() && p[i] == '~') {
        negate = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    // A "]" in first place is a member and does not close the class: "[]a]" matches "]" or "a".
    while (i < p.size() && (p[i] != ']' || first)) {
        first = false;
        unsigned char lo = static_cast<unsigned char>(p[i]);
        if (lo == '`' && i + 1 < p.size())
            lo = static_cast<unsigned char>(p[++i]);
        unsigned char hi = lo;
        // A "-" just before the closing "]" stands for itself. In "[a-f]" the letter "D" hits,
        // since both ends and the character are folded: 68 lies between 65 and 70.
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = static_cast<unsigned char>(p[i + 2]);
            i += 2;
        }
        if (fold(c) >= fold(lo) && fold(c) <= fold(hi))
            hit = true;
        ++i;
    }
    if (i >= p.size())
        return std::string::npos;
    *matched = hit != negate;
    return i + 1;
}

// Answers whether the pattern from i on matches the whole rest of the text, not just a beginning
// of it.
bool matchHere(const std::string& p, size_t i, const char* t)
{
    while (i < p.size()) {
        char pc = p[i];
        if (pc == '*') {
            while (i < p.size() && p[i] == '*')
                ++i;
            if (i == p.size())
                return true;
            // Tries the rest of the pattern at every tail of the text, the empty one included, so
            // "*" may stand for nothing. With "a*c" and "abbc" the tails "bbc" and "bc" fail and
            // "c" matches.
            for (const char* s = t;; ++s) {
                if (matchHere(p, i, s))
                    return true;
                if (!*s)
                    return false;
            }
        }
        if (!*t)
            return false;
        unsigned char c = static_cast<unsigned char>(*t);
        bool ok;
        switch (pc) {
        case '?':
            ok = true;
            ++i;
            break;
        case '#':
            ok = std::isdigit(c) != 0;
            ++i;
            break;
        case '@':
            ok = std::isalpha(c) != 0;
            ++i;
            break;
        case '.':
            ok = !std::isalnum(c);
            ++i;
            break;
        case '[': {
            size_t next = matchClass(p, i + 1, c, &ok);
            if (next == std::string::npos)
                return false;
            i = next;
            break;
        }
        case '`':
            // A quote at the very end of the pattern has nothing to quote and is compared as
            // itself.
            if (i + 1 < p.size())
                ++i;
            ok = fold(c) == fold(static_cast<unsigned char>(p[i]));
            ++i;
            break;
        default:
            ok = fold(c) == fold(static_cast<unsigned char>(pc));
            ++i;
            break;
        }
        if (!ok)
            return false;
        ++t;
    }
    return *t == '\0';
}

// A leading "~" turns round the result of the whole alternative: "~A*" accepts "B1" and refuses
// "a1".
bool matchOne(const std::string& alternative, const char* text)
{
    if (!alternative.empty() && alternative[0] == '~')
        return !matchHere(alternative, 1, text);
    return matchHere(alternative, 0, text);
}

}  // namespace

// Null arguments and a text that does not match both give TV_ERROR.
int tvutWcMatch(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return TV_ERROR;
    // Alternatives are separated by commas that are not quoted with "`"
    // and not inside a "[...]" class.
    std::string current;
    bool inClass = false;
    for (const char* p = pattern;; ++p) {
        // The end of the pattern closes the last alternative just as a comma closes the others, so
        // the test stands before the check for the end.
        if (*p == '\0' || (*p == ',' && !inClass)) {
            if (matchOne(current, text))
                return TV_NORMAL;
            if (*p == '\0')
                return TV_ERROR;
            current.clear();
            continue;
        }
        // Both the quote and the quoted character are kept, since matchHere and matchClass read
        // the quote themselves. The look at p[1] keeps the loop from stepping past the terminating
        // null.
        if (*p == '`' && p[1]) {
            current += *p++;
            current += *p;
            continue;
        }
        if (*p == '[')
            inClass = true;
        else if (*p == ']')
            inClass = false;
        current += *p;
    }
}
