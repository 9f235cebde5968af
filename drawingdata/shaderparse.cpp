// The texts of a shader insert's attributes: the attribute lists of
// "SURF1" and "SURF2", the surface text of "SURFACE" and the colour of
// "COLOR". They come from drawings: every reader stays inside the text it
// is given and refuses what does not follow its grammar.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/shaderinserts.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"

namespace {

inline constexpr std::size_t surfaceTextLimit = 129;

bool isSeparator(char c) { return c == ' ' || c == '(' || c == ')'; }

// The next token from *at: blanks, then any run of parentheses and blanks
// are passed over; a quoted token runs to the next quote (none: no token),
// another to the next "(" or blank. False when there is none.
bool nextToken(const char** at, std::string* token, bool* quoted)
{
    const char* p = *at;
    while (*p == ' ')
        ++p;
    while (*p != '\0' && isSeparator(*p))
        ++p;
    if (*p == '\0')
        return false;
    const char* start = p;
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        if (close == nullptr)
            return false;
        p = close + 1;
        *quoted = true;
    } else {
        while (*p != '\0' && *p != '(' && *p != ' ')
            ++p;
        *quoted = false;
    }
    token->assign(start, static_cast<std::size_t>(p - start));
    *at = p;
    return true;
}

// Trailing blanks cut, then quotes or square brackets around the whole
// token removed.
std::string unwrap(std::string token)
{
    while (!token.empty() && token.back() == ' ')
        token.pop_back();
    if (token.size() >= 2 &&
        ((token.front() == '"' && token.back() == '"') || (token.front() == '[' && token.back() == ']')))
        token = token.substr(1, token.size() - 2);
    return token;
}

// The code token's decimal value; a number beyond an int's range is held
// at its end, as a drawing's text may hold any digits.
int codeOf(const std::string& token)
{
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int attributeListParse(const char* text, ShaderAttribute** list)
{
    *list = nullptr;
    if (text == nullptr)
        return 1;
    ShaderAttribute** tail = list;
    const char* at = text;
    for (;;) {
        std::string code, name, value;
        bool quoted = false;
        if (!nextToken(&at, &code, &quoted))
            return 1;
        bool ok = !quoted;
        ok = ok && nextToken(&at, &name, &quoted) && quoted;
        ok = ok && nextToken(&at, &value, &quoted) && quoted;
        // The list goes on after the value: its item's ")" closes it.
        if (ok) {
            while (*at == ' ')
                ++at;
            ok = *at == ')';
        }
        if (!ok) {
            attributeListFree(list);
            return 0;
        }
        auto* item = static_cast<ShaderAttribute*>(zeroAlloc(sizeof(ShaderAttribute)));
        item->code = codeOf(code);
        item->name = rendStrDup(unwrap(name).c_str());
        item->value = rendStrDup(unwrap(value).c_str());
        *tail = item;
        tail = &item->next;
    }
}

void attributeListFree(ShaderAttribute** list)
{
    ShaderAttribute* item = *list;
    *list = nullptr;
    while (item != nullptr) {
        ShaderAttribute* next = item->next;
        rendFreeNull(&item->name);
        rendFreeNull(&item->value);
        rendFree(item);
        item = next;
    }
}

int surfaceTextParse(char* text, std::size_t size, char** argument)
{
    *argument = nullptr;
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length < 1 || length > surfaceTextLimit) {
        printAlert(msgGet(79, 2));
        return 0;
    }
    if (std::strchr(text, '(') == nullptr)
        return 1;
    const char* at = text;
    std::string first, second;
    bool quoted = false;
    if (!nextToken(&at, &first, &quoted)) {
        printAlert(msgGet(79, 3));
        return 0;
    }
    if (!nextToken(&at, &second, &quoted)) {
        printAlert(msgGet(79, 4));
        return 0;
    }
    const std::string name = unwrap(first);
    const std::string arg = unwrap(second);
    if (!arg.empty())
        *argument = rendStrDup(arg.c_str());
    std::snprintf(text, size, "%s", name.c_str());
    return 1;
}

void shaderAttributeText(const MaterialEntry* entry, char* text, std::size_t size)
{
    std::snprintf(text,
                  size,
                  "(11 \"Ka\" \"%g\")(11 \"Kd\" \"%g\")(11 \"Ks\" \"%g\")(11 \"roughness\" \"%g\")",
                  entry->ka,
                  entry->kd,
                  entry->ks,
                  roughnessToShininess(entry->roughness));
}

void shaderColourRead(const char* text, double colour[3])
{
    colour[0] = colour[1] = colour[2] = -1.0;
    if (text == nullptr)
        return;
    std::string spaced = text;
    for (char& c : spaced)
        if (c == ',')
            c = ' ';
    std::sscanf(spaced.c_str(), "%lg %lg %lg", &colour[0], &colour[1], &colour[2]);
    // A number that is not finite counts as missing.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(colour[i]))
            colour[i] = -1.0;
}
