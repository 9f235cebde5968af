/*
 * Gets a file name from the command line or the host's dialog, depending on whether a script is
 * running, and leaves it in the caller's buffer.
 */
#include "shell/filenameprompt.h"

#include <cstdio>
#include <cstring>

#include "output/output.h"
#include "shell/msgprint.h"
#include "shell/sysvars.h"
#include "tv/tved.h"

namespace {

// CMDACTIVE while a script file runs.
constexpr int scriptRunning = TV_CMDACTIVE_SCRIPT;
// The file dialog's flags: a file to save (1) without the "type it" button
// (2) for a file output, and any extension (4) otherwise.
constexpr int outputFileFlags = 3;
constexpr int anyFileFlags = 7;

}  // namespace

void stripExtension(char* name)
{
    if (name == nullptr)
        return;
    char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return;
    // A dot in a folder name is no extension: "out.v2/scene" stays whole, while "scene.old.tga"
    // becomes "scene.old".
    for (const char* p = dot + 1; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            return;
    *dot = '\0';
}

int promptFileName(const char* title, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // A script cannot answer a dialog, so the name is read as a string; it keeps any extension it
    // was given.
    if (sysvarShort("CMDACTIVE", 0) == scriptRunning)
        return tvedGetString(0, msgGet(31, 1), buffer, size) == TV_NORMAL ? 1 : 0;

    bool fileOutput = outputData.outputToFile != 0;
    tvResbuf result{};
    int status = tvedGetFileD(title != nullptr ? title : "",
                              buffer,
                              fileOutput ? fileOutputExtension() : "",
                              fileOutput ? outputFileFlags : anyFileFlags,
                              &result);
    if (status != TV_NORMAL)
        return 0;
    // A short in place of a string means that the dialog gave no name.
    if (result.code == TVT_SHORT) {
        if (result.value.i16 == 1)
            msgPrint(31, 2);
        return 0;
    }
    if (result.code != TVT_STR || result.value.text == nullptr)
        return 0;
    // The extension is cut in the host's string before the copy, so it takes no room in the
    // buffer; the string is released only after the copy.
    stripExtension(result.value.text);
    std::snprintf(buffer, size, "%s", result.value.text);
    tvrl_free(result.value.text);
    return 1;
}
