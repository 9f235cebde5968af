// Tokenizers. Characters are compared as unsigned bytes, and a separator set
// never matches the terminating zero.
#include "kit/core/system/tokens.h"

#include <cstring>

namespace {

inline bool isSeparator(unsigned char c, const char* separators)
{
    // strchr also finds the set's own terminator, so without the zero test nextToken's skipping
    // loop would run past the end of the text.
    return c != 0 && std::strchr(separators, c) != nullptr;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char* nextToken(char* text, char** token, const char* separators)
{
    *token = nullptr;
    if (text == nullptr)
        return nullptr;
    char* p = text;
    while (isSeparator(static_cast<unsigned char>(*p), separators))
        ++p;
    // Nothing but separators was left: the null token, not the returned position, tells
    // parseTokens to stop.
    if (*p == 0)
        return p;
    char* start = p;
    char* end;  // where the token's terminator goes
    if (*p == '"') {
        start = ++p;
        while (*p != 0 && *p != '"')
            ++p;
        if (*p == 0)
            return nullptr;
        end = p++;
        // Text glued to the closing quote belongs to no token; skip to the
        // separator so that the next token starts cleanly.
        while (*p != 0 && !isSeparator(static_cast<unsigned char>(*p), separators))
            ++p;
    } else {
        // Separators inside a quoted part do not split, and here the quotes stay in the token:
        // with a comma as separator, a"b,c"d,e gives a"b,c"d and leaves e.
        while (*p != 0 && !isSeparator(static_cast<unsigned char>(*p), separators)) {
            if (*p == '"') {
                ++p;
                while (*p != 0 && *p != '"')
                    ++p;
                if (*p == 0)
                    return nullptr;
            }
            ++p;
        }
        end = p;
    }
    // At the end of the text this stays on the terminating zero, so a further call finds no token
    // instead of reading beyond it.
    char* after = p;
    if (*p != 0)
        ++after;  // the separator is overwritten below
    *end = 0;
    if (p != end)
        *p = 0;
    // Tested after the terminator is written, so that a quoted token with nothing between its
    // quotes reads as empty.
    if (*start != 0)
        *token = start;
    return after;
}

int32_t parseTokens(char* text, int32_t maximum, char** tokens, const char* separators)
{
    int32_t count = 0;
    char* p = text;
    while (count < maximum && p != nullptr) {
        char* token;
        p = nextToken(p, &token, separators);
        // An empty quoted token ends the split too: a,"",b yields only a.
        if (token == nullptr)
            break;
        tokens[count++] = token;
    }
    tokens[count] = nullptr;
    return count;
}

int32_t parseArgs(char* text, int32_t minimum, const char* separators, int32_t* count, char* tokens[kMaxArgs + 1])
{
    *count = parseTokens(text, kMaxArgs, tokens, separators);
    return *count < minimum ? 1 : 0;
}

char* nextArg(char* text, char** token)
{
    *token = nullptr;
    if (text == nullptr)
        return nullptr;
    char* p = text;
    while (isBlank(*p))
        ++p;
    char* start = p;
    char* end = nullptr;
    if (*p == '"') {
        start = ++p;
        while (*p != 0 && *p != '"')
            ++p;
        if (*p == 0)
            return nullptr;
        end = p++;
    }
    while (*p != 0 && *p != ',' && !isBlank(*p) && *p != '\n' && *p != '\r')
        ++p;
    if (end == nullptr)
        end = p;
    // Kept before the zeros go in, since for an unquoted token end and p are the same place and
    // the separator is lost.
    char stop = *p;
    char* after = stop == 0 ? p : p + 1;
    *end = 0;
    *p = 0;
    if (*start != 0)
        *token = start;
    if (stop == 0 || stop == '\n' || stop == '\r')
        return nullptr;
    // Returning right behind the comma lets a second comma produce an empty token on the next
    // call.
    if (stop == ',')
        return after;
    // Blank or tab: further blanks and one comma belong to this separator.
    while (isBlank(*after))
        ++after;
    if (*after == ',')
        ++after;
    return after;
}

namespace {

int32_t splitArgs(char* text, int32_t maximum, char** tokens)
{
    int32_t count = 0;
    char* p = text;
    while (count < maximum && p != nullptr) {
        char* token;
        p = nextArg(p, &token);
        // Empty tokens take no slot and do not stop the loop, unlike in parseTokens: a,,b gives a
        // and b, count 2.
        if (token != nullptr)
            tokens[count++] = token;
    }
    return count;
}

}  // namespace

int32_t getArgs(char* text, int32_t maximum, char** tokens)
{
    int32_t count = splitArgs(text, maximum, tokens);
    tokens[count] = nullptr;
    return count;
}

int32_t getArgsN(char* text, int32_t maximum, char** tokens) { return splitArgs(text, maximum, tokens); }
