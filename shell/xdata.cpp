#include "shell/xdata.h"

#include <cstring>

#include "shell/msgprint.h"

namespace {

int missingCode = 0;

bool isBrace(const tvResbuf* item, const char* brace)
{
    return item->code == TVG_XD_CONTROL && item->value.text != nullptr && std::strcmp(item->value.text, brace) == 0;
}

bool hasText(const tvResbuf* item, int code, const char* text)
{
    if (item->code != code)
        return false;
    const char* t = item->value.text != nullptr ? item->value.text : "";
    return std::strcmp(t, text != nullptr ? text : "") == 0;
}

// The item after the "}" that closes the group whose "{" came just before
// item; null when the list ends first.
const tvResbuf* afterGroup(const tvResbuf* item)
{
    int depth = 1;
    for (; item != nullptr; item = item->next) {
        if (isBrace(item, "{"))
            ++depth;
        else if (isBrace(item, "}") && --depth == 0)
            return item->next;
    }
    return nullptr;
}

}  // namespace

const tvResbuf* xdSkipToGroup(int code, const char* text, const tvResbuf* item)
{
    while (item != nullptr) {
        if (hasText(item, code, text))
            return item->next;
        item = isBrace(item, "{") ? afterGroup(item->next) : item->next;
    }
    return nullptr;
}

tvResbuf* xdSkipToGroup(int code, const char* text, tvResbuf* item)
{
    return const_cast<tvResbuf*>(xdSkipToGroup(code, text, static_cast<const tvResbuf*>(item)));
}

const tvResbuf* xdSkipBraces(const tvResbuf* item)
{
    return xdSkipToGroup(TVG_XD_CONTROL, "}", xdSkipToGroup(TVG_XD_CONTROL, "{", item));
}

tvResbuf* xdSkipBraces(tvResbuf* item)
{
    return const_cast<tvResbuf*>(xdSkipBraces(static_cast<const tvResbuf*>(item)));
}

bool xdIsEmptyBraces(const tvResbuf* list)
{
    if (list == nullptr || list->next == nullptr)
        return true;
    return isBrace(list, "{") && isBrace(list->next, "}");
}

const tvResbuf* xdNextReal(int code, float* value, const tvResbuf* item)
{
    if (item != nullptr && item->code == code) {
        *value = static_cast<float>(item->value.real);
        return item->next;
    }
    if (item != nullptr && isBrace(item, "}"))
        return item;
    if (missingCode == 0)
        msgPrint(57, 5, code);
    missingCode = code;
    return nullptr;
}

tvResbuf* xdNextReal(int code, float* value, tvResbuf* item)
{
    return const_cast<tvResbuf*>(xdNextReal(code, value, static_cast<const tvResbuf*>(item)));
}

int xdMissingCode() { return missingCode; }

void xdClearMissingCode() { missingCode = 0; }

bool xdMarkMissingCode(int code)
{
    bool first = missingCode == 0;
    missingCode = code;
    return first;
}
