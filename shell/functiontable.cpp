/*
 * Maps the module's commands to their handlers through one constant table, searched by function
 * code or by API code, or read by position. Rows for the host come first, followed by rows that
 * only the two searches can usefully reach. Command names are copied out into buffers of
 * nameBufferSize and brought to one form, without the "c:" prefix and with a capital first letter.
 */
#include "shell/functiontable.h"

#include <cctype>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "drawingdata/shaderinserts.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/handlers.h"
#include "shell/msgcatalog.h"
#include "shell/renderupdate.h"
#include "ui/materials/materials.h"
#include "ui/scene/scene.h"

namespace {

// The order matters: the first hostFunctionRows rows are the ones counted for the host, so a new
// command belongs before the internal rows and that constant must grow with it. The number after
// the name picks the local name from message group 83.
const FunctionTableEntry functionTable[] = {
    {"c:replay", 33, fnReplay, replayFunction, 15},
    {"c:render", 34, fnRender, renderRoad, 4},
    {"c:saveimg", 38, fnSaveImage, saveImageEntry, 16},
    {"c:light", 40, fnLight, lightFunction, 1},
    {"c:scene", 41, fnScene, cmdScene, 8},
    {"c:rpref", 42, fnRpref, rprefFunction, 7},
    {"c:stats", 43, fnStats, statsCommand, 14},
    {"c:finish", 45, fnFinish, cmdFinish, apiNone},
    {"c:rendscr", 49, fnRendscr, rendscrFunction, apiNone},
    {"c:rmat", 58, fnRmat, rmatCommand, 0},
    {"c:kltin", 59, fnKltin, kltinFunction, apiNone},
    {"c:kltout", 60, fnKltout, kltoutFunction, apiNone},
    {"c:matlib", 56, fnMatlib, matlibCommand, 3},
    {"c:showmat", 64, fnShowmat, cmdShowmat, 20},
    {"c:rfileopt", 66, fnRfileopt, rfileoptCommand, 6},
    {"c:setuv", 57, fnSetuv, setuvCommand, 2},
    {"c:fog", 73, fnFog, fogCommand, 13},
    {"c:background", 76, fnBackground, backgroundCommand, 12},
    {"c:lsnew", 79, fnLsnew, lsnewCommand, 9},
    {"c:lsedit", 80, fnLsedit, lseditCommand, 10},
    {"c:lslib", 81, fnLslib, lslibCommand, 11},
    {"c:renderupdate", 84, fnRenderUpdate, cmdRenderUpdate, 19},
    // Internal functions: run by the module itself, never by the host.
    {nullptr, 0, fnPrepareDrawing, prepareDrawing, apiNone},
    {nullptr, 0, fnSubSampling, setSubSamplingArg, apiNone},
    // API codes without a function of their own. Code 5 dispatches a
    // number that no handler takes, so that the call fails.
    {nullptr, 0, fnUnhandled, nullptr, apiUnhandled},
    {nullptr, 0, fnNone, lsApiMessage, apiLandscapeText},
    {nullptr, 0, fnNone, apiPrepareOnlyHandler, apiPrepareOnly},
    {nullptr, 0, fnNone, apiPaletteHandler, apiPaletteEntries},
};

static_assert(sizeof functionTable / sizeof functionTable[0] >= hostFunctionRows);

// Null gives an empty string, and a longer name is cut to fit a buffer of nameBufferSize with its
// terminator.
void copyName(char* out, const char* in)
{
    std::size_t n = in != nullptr ? std::strlen(in) : 0;
    if (n > nameBufferSize - 1)
        n = nameBufferSize - 1;
    if (n > 0)
        std::memcpy(out, in, n);
    out[n] = '\0';
}

// The first row whose key holds value; none names no row.
const FunctionTableEntry* findRow(int FunctionTableEntry::*key, int value, int none)
{
    // Several rows carry the "none" value, so searching for it would answer an unrelated row; for
    // apiNone that would be c:finish.
    if (value == none)
        return nullptr;
    for (const FunctionTableEntry& row : functionTable)
        if (row.*key == value)
            return &row;
    return nullptr;
}

}  // namespace

int functionTableCount() { return hostFunctionRows; }

// The index is not checked; callers stay from 0 up to functionTableCount() - 1.
const FunctionTableEntry& functionAt(int i) { return functionTable[i]; }

const FunctionTableEntry* functionByCode(int code) { return findRow(&FunctionTableEntry::functionCode, code, fnNone); }

const FunctionTableEntry* functionByApiCode(int apiCode)
{
    return findRow(&FunctionTableEntry::apiCode, apiCode, apiNone);
}

void normaliseCommandName(char* name)
{
    // The buffer must hold nameBufferSize characters. Ending it here bounds the length taken
    // below.
    name[nameBufferSize - 1] = '\0';
    std::size_t skip = 0;
    if ((name[0] == 'c' || name[0] == 'C') && name[1] == ':')
        skip = 2;
    // The limit depends on the prefix: a name that came with "c:" keeps at most 26 characters
    // after it, any other 30. "C:RENDER" becomes "Render".
    std::size_t cut = skip != 0 ? 26 : 30;
    std::size_t n = std::strlen(name + skip);
    // Source and target overlap, hence memmove; the extra character is the terminator.
    std::memmove(name, name + skip, n + 1);
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        // toupper and tolower are undefined for negative values, which a plain char above 127 may
        // give.
        auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    if (std::strlen(name) > cut)
        name[cut] = '\0';
}

void functionNamesAt(int i, char* global, char* local)
{
    copyName(global, functionTable[i].globalName);
    normaliseCommandName(global);
    copyName(local, msgGet(83, functionTable[i].localNameMessage));
    normaliseCommandName(local);
}
