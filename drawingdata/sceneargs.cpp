// SCENE (internal function 123) and its argument form: (action, scene
// name, values). Every refusal answers nil with nothing written; it is
// shown as a bad argument with the word it is about, or, in a programmatic
// call, given to the caller as its error code without a message.
#include <cctype>
#include <cstring>

#include "drawingdata/entitydata.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/settings.h"
#include "shell/apicodes.h"
#include "shell/argmessages.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "shell/drawingtables.h"
#include "shell/functiontable.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/names.h"
#include "shell/scopeguard.h"
#include "shell/unavailable.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

constexpr const char* actions = "N,M,D,R,S,L";
// Names are cut to 8 characters; the buffer holds what a caller may give.
constexpr std::size_t nameBufferSize = 133;

// The word a message about the item shows.
std::string wordOf(const tvResbuf* item)
{
    if (item == nullptr)
        return "";
    if (item->code == TVT_STR)
        return itemText(item);
    char value[argValueTextSize];
    describeResultBuffer(item, nullptr, value);
    return value;
}

int refuse(int number, const std::string& word)
{
    if (callContext().inApiCall) {
        callContext().apiError = apiErrSceneArgument;
        return TV_NIL;
    }
    printBadArgument(msgFormat(12, number, word).c_str());
    return TV_NIL;
}

// A name argument in buf, cut and upper-cased; false (and nothing
// printed) when the item is no text or isValidName refuses it. An empty
// text is valid only where emptyAllowed.
bool nameArg(const tvResbuf* item, char (&buf)[nameBufferSize], bool emptyAllowed)
{
    buf[0] = '\0';
    if (item == nullptr || item->code != TVT_STR)
        return false;
    std::strncpy(buf, itemText(item), nameBufferSize - 1);
    buf[nameBufferSize - 1] = '\0';
    if (buf[0] == '\0')
        return emptyAllowed;
    return isValidName(buf);
}

// The view item: T the current view, nil keeps the view, a name a named
// model-space view.
bool sceneViewArg(const tvResbuf* item, std::string* view, int* status)
{
    if (item->code == TVT_T) {
        view->clear();
        return true;
    }
    if (item->code == TVT_NIL)
        return true;
    char name[nameBufferSize];
    if (!nameArg(item, name, false)) {
        *status = refuse(7, wordOf(item));
        return false;
    }
    tvResbuf* entry = findModelView(name);
    if (entry == nullptr) {
        *status = refuse(8, name);
        return false;
    }
    tvutRelRb(entry);
    *view = name;
    return true;
}

// A light of a listed choice: its handle.
bool sceneLightHandleArg(const tvResbuf* item, std::string* handle, int* status)
{
    char name[nameBufferSize];
    if (!nameArg(item, name, false)) {
        *status = refuse(10, wordOf(item));
        return false;
    }
    const tvResbuf* pair = nameListFind(drawingData.lightList, name);
    if (pair == nullptr) {
        *status = refuse(11, name);
        return false;
    }
    *handle = nameListValue(pair);
    return true;
}

// The light-mode item and what follows it: a list of light names (mode 0),
// T (all lights) or nil (none; further items are left out with 12/5).
bool sceneLightModeArg(const tvResbuf* item, SceneValues* v, int* status)
{
    v->handles.clear();
    if (item->code == TVT_T) {
        v->lightMode = lightsAll;
        return true;
    }
    if (item->code == TVT_NIL) {
        v->lightMode = lightsNone;
        for (const tvResbuf* more = item->next; more != nullptr; more = more->next)
            if (!callContext().inApiCall)
                printBadArgument(msgFormat(12, 5, wordOf(more)).c_str());
        return true;
    }
    if (item->code != TVT_LB) {
        *status = refuse(9, wordOf(item));
        return false;
    }
    v->lightMode = lightsListed;
    for (const tvResbuf* light = item->next; light != nullptr && light->code != TVT_LE; light = light->next) {
        std::string handle;
        if (!sceneLightHandleArg(light, &handle, status))
            return false;
        v->handles.push_back(handle);
    }
    return true;
}

// Rewrites the current scene's record with the values, and its data with
// it: 5100, or the host's refusal.
int sceneRecordWrite(const SceneValues& v)
{
    const tvResbuf* data = currentSceneData();
    const tvResbuf* ename = data != nullptr && data->code == TVG_ENAME ? data : nullptr;
    tvResbuf* xdata = sceneXdataMake(v);
    if (ename == nullptr || xdata == nullptr) {
        tvutRelRb(xdata);
        return TV_ERROR;
    }
    tvResbuf* list = tvutBuildList(TVG_ENAME, &ename->value.name, 0);
    if (list == nullptr) {
        tvutRelRb(xdata);
        return TV_ERROR;
    }
    list->next = xdata;
    int status = tvdbEntMod(list);
    tvdsName entity = ename->value.name;
    tvutRelRb(list);
    if (status != TV_NORMAL)
        return status;
    // The current data follow what the drawing now holds.
    tvResbuf* fresh = settingsRecordRead(&entity);
    if (fresh != nullptr) {
        tvResbuf* pair = drawingData.currentScene;
        sceneDataRelease();
        drawingData.sceneData = fresh;
        drawingData.currentScene = pair;
    }
    return TV_NORMAL;
}

int giveValue(tvResbuf* value)
{
    if (value == nullptr)
        return TV_NIL;
    if (callContext().inApiCall) {
        if (callContext().apiResult != nullptr) {
            tvutRelRb(*callContext().apiResult);
            *callContext().apiResult = value;
        } else {
            tvutRelRb(value);
        }
        return TV_NONE;
    }
    int status = tvedRetList(value);
    tvutRelRb(value);
    return status == TV_NORMAL ? TV_NONE : TV_NIL;
}

int sceneNew(const char* name, const tvResbuf* values)
{
    if (sceneNameUnique(name, nullptr) == 0)
        return refuse(3, name);
    SceneValues v;
    v.name = name;
    int status = TV_NIL;
    if (values != nullptr) {
        if (!sceneViewArg(values, &v.view, &status))
            return status;
        if (values->next != nullptr && !sceneLightModeArg(values->next, &v, &status))
            return status;
    }
    tvResbuf* xdata = sceneXdataMake(v);
    if (xdata == nullptr)
        return TV_NIL;
    ScopeGuard release([&xdata] { tvutRelRb(xdata); });
    sceneRecordInsert(xdata);
    return TV_T;
}

int sceneModify(const char* name, const tvResbuf* values)
{
    if (sceneMakeCurrent(name) == 0)
        return TV_NIL;
    if (values == nullptr)
        return refuse(6, name);
    SceneValues v;
    sceneValuesRead(currentSceneData(), &v);
    v.name = name;
    int status = TV_NIL;
    if (!sceneViewArg(values, &v.view, &status))
        return status;
    if (values->next != nullptr && !sceneLightModeArg(values->next, &v, &status))
        return status;
    return sceneRecordWrite(v) == TV_NORMAL ? TV_T : TV_NIL;
}

int sceneRename(const char* name, const tvResbuf* newItem)
{
    if (sceneMakeCurrent(name) == 0)
        return TV_NIL;
    tvResbuf* pair = drawingData.currentScene;
    char newName[nameBufferSize];
    if (!nameArg(newItem, newName, false))
        return refuse(2, wordOf(newItem));
    if (sceneNameUnique(newName, nullptr) == 0)
        return refuse(3, newName);
    std::string handle = nameListValue(pair);
    sceneSelectCurrent(0);
    bool wasPrefScene = drawingData.currentScene == pair;
    drawingData.currentScene = pair;
    SceneValues v;
    sceneValuesRead(currentSceneData(), &v);
    v.name = newName;
    // The drawing first: a refused write leaves the list as it was.
    if (sceneRecordWrite(v) != TV_NORMAL)
        return TV_NIL;
    sceneListRename(handle.c_str(), newName);
    if (wasPrefScene)
        sceneSelectCurrent(1);
    return TV_T;
}

int sceneCommandArgsAt(const tvResbuf* args)
{
    std::string action = wordOf(args);
    for (char& c : action)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (args == nullptr || args->code != TVT_STR || action.size() != 1 ||
        tvutWcMatch(action.c_str(), actions) != TV_NORMAL)
        return refuse(1, wordOf(args));
    const char a = action[0];
    const tvResbuf* nameItem = args->next;
    const bool alone = nameItem == nullptr || nameItem->code == TVT_NIL;
    if (alone && a == 'L')
        return returnNameList(sceneListHead());
    if (alone && a == 'S') {
        sceneSelectCurrent(0);
        const char* current = drawingData.currentScene != nullptr ? itemText(drawingData.currentScene) : "";
        if (callContext().inApiCall) {
            tvResbuf* value = tvutBuildList(TVT_STR, current, 0);
            giveValue(value);
        } else {
            tvedRetStr(current);
        }
        return TV_NONE;
    }
    // S and L take the empty name as the default scene; the other actions
    // need a named scene.
    const bool emptyAllowed = a == 'S' || a == 'L' || a == 'N';
    char name[nameBufferSize];
    if (!nameArg(nameItem, name, emptyAllowed))
        return refuse(2, wordOf(nameItem));
    const tvResbuf* values = nameItem->next;
    if (a == 'N')
        return sceneNew(name, values);
    const bool exists = name[0] == '\0' ? emptyAllowed : sceneFind(name) != nullptr;
    if (!exists)
        return refuse(4, name);
    switch (a) {
    case 'M': return sceneModify(name, values);
    case 'D': return sceneDelete(name) == TV_NORMAL ? TV_T : TV_NIL;
    case 'R': return sceneRename(name, values);
    case 'S':
        if (sceneMakeCurrent(name) == 0)
            return TV_NIL;
        return sceneSelectCurrent(1) == TV_NORMAL ? TV_T : TV_NIL;
    default:  // 'L'
        if (sceneMakeCurrent(name) == 0)
            return TV_NIL;
        return giveValue(sceneListValue());
    }
}

}  // namespace

int sceneCommandArgs(const tvResbuf* args) { return sceneCommandArgsAt(args); }

int cmdScene(tvResbuf* args)
{
    if (isPaperSpace(true))
        return callContext().argsGiven ? TV_NIL : TV_NORMAL;
    sceneDataRelease();
    ScopeGuard release([] { sceneDataRelease(); });
    int status = args == nullptr ? functionNotAvailable(fnScene) : sceneCommandArgs(args);
    release.run();
    return status;
}
