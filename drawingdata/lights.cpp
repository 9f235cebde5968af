// The light list, the current light and LIGHT's entry. A pair of the list
// names an insert by its handle; an insert erased or changed behind the
// module's back is found out when the light is selected, and its pair
// dropped then.
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "shell/callcontext.h"
#include "shell/entityaccess.h"
#include "shell/functiontable.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "shell/scopeguard.h"
#include "shell/unavailable.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

constexpr int valueLimit = 4096;

// The text a failed selection prepares for an argument form.
std::string preparedMessage;

void releaseCurrentData() { rbReleaseNull(&drawingData.currentLightData); }

// Removes the pair by its place in the list, so that another light of the
// same name keeps its own.
void removePair(tvResbuf* pair)
{
    for (tvResbuf** link = &drawingData.lightList; *link != nullptr; link = &(*link)->next->next) {
        if (*link == pair) {
            *link = pair->next->next;
            pair->next->next = nullptr;
            tvutRelRb(pair);
            return;
        }
        if ((*link)->next == nullptr)
            return;
    }
}

}  // namespace

int cmdLights(tvResbuf* args)
{
    // LIGHT's argument form and dialog are not in the module yet: LIGHT
    // answers as a function not yet available and touches nothing. With
    // them come the scene of the preferences made current and the icon
    // scale and ambient light read before the form or dialog runs.
    (void)args;
    return functionNotAvailable(fnLight);
}

int lightsScripted(tvResbuf* args)
{
    CallContext& c = callContext();
    const bool argsGiven = c.argsGiven;
    c.argsGiven = true;
    c.functionCode = fnLight;
    ScopeGuard restore([&c, argsGiven] { c.argsGiven = argsGiven; });
    int status = cmdLights(args);
    restore.run();
    return status;
}

int lightSelectByName(const char* name, int alert)
{
    releaseCurrentData();
    preparedMessage.clear();
    const std::string wanted = name != nullptr ? name : "";
    tvResbuf* pair = nameListFind(drawingData.lightList, wanted.c_str());
    if (pair == nullptr) {
        if (callContext().argsGiven)
            preparedMessage = msgFormat(52, 5, wanted);
        else if (alert != 0)
            printAlert(msgFormat(52, 6, wanted).c_str());
        drawingData.currentLight = drawingData.lightList;
        return 0;
    }
    tvdsName entity{};
    tvResbuf* list = nullptr;
    int missing = 0;
    if (tvdbHandEnt(nameListValue(pair), &entity) != TV_NORMAL)
        missing = 5;
    else if ((list = settingsRecordRead(&entity)) == nullptr)
        missing = 1;
    if (missing != 0) {
        if (alert != 0)
            printAlert(msgFormat(52, missing, wanted).c_str());
        removePair(pair);
        drawingData.currentLight = drawingData.lightList;
        return 0;
    }
    drawingData.currentLightData = list;
    drawingData.currentLight = pair;
    const char* block = itemText(entityGroup(list, TVG_NAME));
    drawingData.lightTypeLetter = block[0];
    return 1;
}

const char* lightMessage() { return preparedMessage.c_str(); }

int lightDelete()
{
    const tvResbuf* ename = entityGroup(drawingData.currentLightData, TVG_ENAME);
    if (ename == nullptr || tvdbEntDel(&ename->value.name) != TV_NORMAL) {
        reportHostErrno();
        msgPrint(52, 7);
        return TV_ERROR;
    }
    if (drawingData.currentLight != nullptr)
        removePair(drawingData.currentLight);
    releaseCurrentData();
    drawingData.currentLight = drawingData.lightList;
    if (drawingData.lightList != nullptr) {
        std::string first = itemText(drawingData.lightList);
        lightSelectByName(first.c_str(), 1);
    }
    return TV_NORMAL;
}

int lightNameUnique(const char* handle, const char* name)
{
    for (const tvResbuf* pair = drawingData.lightList; pair != nullptr; pair = nameListNext(pair))
        if (std::strcmp(itemText(pair), name != nullptr ? name : "") == 0 &&
            std::strcmp(nameListValue(pair), handle != nullptr ? handle : "") != 0)
            return 0;
    return 1;
}

int lightNameFromHandle(tvResbuf* pair, const char* handle)
{
    tvdsName entity{};
    int status = tvdbHandEnt(handle, &entity);
    if (status != TV_NORMAL)
        return status;
    tvResbuf* list = settingsRecordRead(&entity);
    if (list == nullptr)
        return TV_ERROR;
    LightData light;
    lightDataRead(list, &light);
    tvutRelRb(list);
    tvResbuf* renamed = tvutBuildList(TVT_STR, light.name.c_str(), 0);
    if (renamed == nullptr || pair == nullptr) {
        tvutRelRb(renamed);
        return TV_ERROR;
    }
    // The pair keeps its place; only its name's text changes.
    std::swap(pair->value.text, renamed->value.text);
    tvutRelRb(renamed);
    return TV_NORMAL;
}

void lightSyncNameAttribute(const tvResbuf* entityList)
{
    const tvResbuf* ename = entityGroup(entityList, TVG_ENAME);
    if (ename == nullptr)
        return;
    LightData light;
    if (!lightDataRead(entityList, &light))
        return;
    tvdsName attribute{};
    if (tvdbEntNext(&ename->value.name, &attribute) != TV_NORMAL)
        return;
    tvResbuf* list = tvdbEntGet(&attribute);
    bool differs = false;
    if (list != nullptr && std::strcmp(itemText(entityGroup(list, TVG_TYPE)), "ATTRIB") == 0)
        differs = std::strcmp(itemText(entityGroup(list, TVG_TEXT)), light.name.c_str()) != 0;
    tvutRelRb(list);
    if (differs)
        entitySetText(&attribute, light.name.c_str());
}

int lightValueInRange(int value) { return std::abs(value) <= valueLimit ? 1 : 0; }

void lightListRemove(const char* handle)
{
    nameListRemoveValue(&drawingData.lightList, handle);
    releaseCurrentData();
    drawingData.currentLight = drawingData.lightList;
}

void lightListAdd(const char* name, const char* handle)
{
    nameListAdd(&drawingData.lightList, name, handle);
    drawingData.currentLight = drawingData.lightList;
}

void lightListRename(const char* handle, const char* name)
{
    drawingData.currentLight = nameListSet(&drawingData.lightList, name, handle);
}

void lightListFree()
{
    releaseCurrentData();
    rbReleaseNull(&drawingData.lightList);
    drawingData.currentLight = nullptr;
}
