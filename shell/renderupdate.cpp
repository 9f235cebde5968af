/*
 * Holds the current update mode and a kept one in module memory, both starting at never. The
 * command changes the current mode only and cannot choose the forced one. The setters store what
 * they are given without a range check.
 */
#include "shell/renderupdate.h"

#include <cstring>
#include <string>

#include "shell/msgprint.h"
#include "shell/strings.h"

namespace {
int mode = renderUpdateNever;
int keptMode = renderUpdateNever;
}  // namespace

int renderUpdateMode() { return mode; }

void setRenderUpdateMode(int m) { mode = m; }

int renderUpdateKeptMode() { return keptMode; }

void setRenderUpdateKeptMode(int m) { keptMode = m; }

int cmdRenderUpdate(tvResbuf* args)
{
    if (args == nullptr) {
        mode = renderUpdateNextOnly;
        return TV_T;
    }
    if (args->code == TVT_STR && args->value.text != nullptr) {
        // Upper-cased on a copy: the list belongs to the caller.
        std::string copy = args->value.text;
        strUpperMb(copy.data());
        const char* word = copy.c_str();
        if (std::strcmp(word, "ALWAYS") == 0) {
            mode = renderUpdateAlways;
            return TV_T;
        }
        if (std::strcmp(word, "OFF") == 0 || std::strcmp(word, "NOTNEXT") == 0) {
            mode = renderUpdateNever;
            return TV_T;
        }
    }
    // Reached for a non-text argument, a null text or an unknown word; the mode stays unchanged.
    msgPrint(83, 85);
    return TV_NIL;
}
