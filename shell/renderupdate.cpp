#include "shell/renderupdate.h"

#include <cstring>
#include <string>

#include "shell/msgprint.h"
#include "shell/strings.h"

int renderUpdateMode = 2;
int renderUpdateKeptMode = 2;

int cmdRenderUpdate(tvResbuf* args)
{
    if (args == nullptr) {
        renderUpdateMode = 0;
        return TV_T;
    }
    if (args->code == TVT_STR && args->value.text != nullptr) {
        // Upper-cased on a copy: the list belongs to the caller.
        std::string copy = args->value.text;
        strUpperMb(copy.data());
        const char* word = copy.c_str();
        if (std::strcmp(word, "ALWAYS") == 0) {
            renderUpdateMode = 1;
            return TV_T;
        }
        if (std::strcmp(word, "OFF") == 0 || std::strcmp(word, "NOTNEXT") == 0) {
            renderUpdateMode = 2;
            return TV_T;
        }
    }
    msgPrint(83, 85);
    return TV_NIL;
}
