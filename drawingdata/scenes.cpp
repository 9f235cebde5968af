// The scene records, the scene list and the current scene. A record's data
// come from the drawing, so they are read item by item and a damaged
// record reads as far as it goes; every record the module writes is built
// whole from its values.
#include "drawingdata/scenes.h"
#include "drawingdata/entitydata.h"

#include <cstring>

#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "pipeline/prefaccess.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Kind-2 records by these names are left from older drawings: they are
// settings, not scenes.
struct MisplacedName {
    const char* name;
    // How many leading characters must agree. With 4 for "Pref", a longer name that begins with
    // those letters matches too.
    std::size_t compared;
};
constexpr MisplacedName misplacedNames[] = {{"Pref", 4}, {"Full Opt", 8}, {"Quick Opt", 9}};

// The default scene has no name and no view; its data are built from the initial SceneValues, not
// read from the drawing. The caller owns the list.
tvResbuf* defaultSceneData() { return sceneXdataMake(SceneValues{}); }

// Takes ownership of data. It must not be the list already held, which is freed before the new
// pointer is stored.
void setCurrentData(tvResbuf* data)
{
    sceneDataRelease();
    drawingData.sceneData = data;
}

}  // namespace

// Resets the values first, so whatever a short record lacks keeps its default. False means that
// the application's data were not found; a record that breaks off later still gives true with the
// part read so far.
bool sceneValuesRead(const tvResbuf* data, SceneValues* values)
{
    *values = SceneValues{};
    const tvResbuf* app = renderDataOf(data);
    if (app == nullptr)
        return false;
    const tvResbuf* open = nextWithCode(app, TVG_XD_CONTROL);
    const tvResbuf* version = nextWithCode(open, TVG_XD_INT16);
    // Each search goes on behind the previous hit, so the first string after the version is the
    // name and the next one the view.
    const tvResbuf* name = nextWithCode(version, TVG_XD_STRING);
    if (name == nullptr)
        return true;
    values->name = itemText(name);
    const tvResbuf* view = nextWithCode(name, TVG_XD_STRING);
    if (view == nullptr)
        return true;
    values->view = itemText(view);
    const tvResbuf* inner = nextWithCode(view, TVG_XD_CONTROL);
    const tvResbuf* mode = nextWithCode(inner, TVG_XD_INT16);
    if (mode == nullptr)
        return true;
    values->lightMode = mode->value.i16;
    // Ends at the first item that is no handle, which in a whole record is the inner closing
    // brace.
    for (const tvResbuf* h = mode->next; h != nullptr && h->code == TVG_XD_HANDLE; h = h->next)
        values->handles.push_back(itemText(h));
    return true;
}

// Builds { version name view { mode handles } }, the order in which sceneValuesRead looks for the
// items; the two must change together. The caller owns the list and gets null when a part of it
// could not be built.
tvResbuf* sceneXdataMake(const SceneValues& v)
{
    tvResbuf* head = tvutBuildList(TVG_XDATA,
                                   TVG_XD_APP,
                                   renderApp,
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   sceneVersion,
                                   TVG_XD_STRING,
                                   v.name.c_str(),
                                   TVG_XD_STRING,
                                   v.view.c_str(),
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   v.lightMode,
                                   0);
    if (head == nullptr)
        return nullptr;
    tvResbuf* tail = head;
    while (tail->next != nullptr)
        tail = tail->next;
    // Each new item is linked before it is tested, so releasing head on a failure frees everything
    // built so far.
    for (const std::string& h : v.handles) {
        tail->next = tvutBuildList(TVG_XD_HANDLE, h.c_str(), 0);
        if (tail->next == nullptr) {
            tvutRelRb(head);
            return nullptr;
        }
        tail = tail->next;
    }
    // The first brace closes the group of mode and handles, the second the whole record.
    tail->next = tvutBuildList(TVG_XD_CONTROL, "}", TVG_XD_CONTROL, "}", 0);
    if (tail->next == nullptr) {
        tvutRelRb(head);
        return nullptr;
    }
    return head;
}

// Leaves one pair with empty name and empty handle. It stands for the default scene, stays at the
// head of the list and becomes the current scene.
void sceneListInit()
{
    sceneListFree();
    nameListAdd(&drawingData.sceneList, "", "");
    drawingData.currentScene = drawingData.sceneList;
}

void sceneListFree()
{
    sceneDataRelease();
    rbReleaseNull(&drawingData.sceneList);
    // currentScene points into the list just freed, so it has to be cleared along with it.
    drawingData.currentScene = nullptr;
}

// Makes the default pair when the list is empty, so callers can rely on a head without
// sceneListInit having run. currentScene is not set here.
tvResbuf* sceneListHead()
{
    if (drawingData.sceneList == nullptr)
        nameListAdd(&drawingData.sceneList, "", "");
    return drawingData.sceneList;
}

// The list stays owned by drawingData; the pointer is good until the current data are released or
// replaced.
const tvResbuf* currentSceneData() { return drawingData.sceneData; }

void sceneDataRelease()
{
    tvutRelRb(drawingData.sceneData);
    // Clearing the pointer keeps a second call from freeing the same list again.
    drawingData.sceneData = nullptr;
}

// An empty result stands for the current view, and also comes back when the data hold no readable
// view.
std::string sceneDataViewName(const tvResbuf* data)
{
    SceneValues v;
    sceneValuesRead(data, &v);
    return v.view;
}

// Follows the same path as sceneValuesRead but gives the item itself, which still belongs to data:
// first to the name, then over the view and the inner brace to the mode.
const tvResbuf* sceneDataLightMode(const tvResbuf* data)
{
    const tvResbuf* name =
        nextWithCode(nextWithCode(nextWithCode(renderDataOf(data), TVG_XD_CONTROL), TVG_XD_INT16), TVG_XD_STRING);
    return nextWithCode(nextWithCode(nextWithCode(name, TVG_XD_STRING), TVG_XD_CONTROL), TVG_XD_INT16);
}

// Starts behind the head, so the default scene is not among the scenes that can be found here, and
// so not among those sceneDelete can remove.
tvResbuf* sceneFind(const char* name) { return nameListFind(nameListNext(sceneListHead()), name); }

// Mode 1 stores the current scene's name in the preferences; another mode goes the opposite way
// and makes the preferred scene current. That way sets only currentScene: sceneData is not
// reloaded and may still belong to another scene.
int sceneSelectCurrent(int mode)
{
    tvResbuf* head = sceneListHead();
    if (mode == 1) {
        const char* name = drawingData.currentScene != nullptr ? itemText(drawingData.currentScene) : "";
        return prefSetValue(prefFieldScene, &name);
    }
    char* name = nullptr;
    // The text read has to be freed on each way out. An empty preference means the default scene
    // and is no error.
    if (prefReadField(prefFieldScene, &name) != TV_NORMAL || name == nullptr || name[0] == '\0') {
        rendFreeNull(&name);
        drawingData.currentScene = head;
        return TV_NORMAL;
    }
    tvResbuf* pair = sceneFind(name);
    if (pair != nullptr) {
        rendFreeNull(&name);
        drawingData.currentScene = pair;
        return TV_NORMAL;
    }
    printAlert(msgFormat(82, 1, name).c_str());
    rendFreeNull(&name);
    drawingData.currentScene = head;
    // The preference named a scene that is not in the list. Emptying it lets the next call take
    // the default scene without another alert.
    const char* empty = "";
    prefSetValue(prefFieldScene, &empty);
    return TV_ERROR;
}

int sceneSelectDefault()
{
    drawingData.currentScene = sceneListHead();
    setCurrentData(defaultSceneData());
    return 1;
}

// Gives 1 with currentScene and sceneData both set to the named scene, or 0 after an alert. A null
// or empty name selects the default scene.
int sceneMakeCurrent(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return sceneSelectDefault();
    // Dropped before the search, so after a failure the data of the former scene cannot be taken
    // for those of the one asked for.
    sceneDataRelease();
    drawingData.currentScene = nullptr;
    tvResbuf* pair = nameListFind(sceneListHead(), name);
    if (pair == nullptr) {
        printAlert(msgFormat(82, 3, name).c_str());
        return 0;
    }
    tvdsName entity{};
    tvResbuf* data = nullptr;
    int missing = 0;
    // Message 4 is for a handle that leads to no entity, message 5 for an entity whose record
    // cannot be read. In both cases the pair is useless and is taken out of the list below.
    if (tvdbHandEnt(nameListValue(pair), &entity) != TV_NORMAL)
        missing = 4;
    else if ((data = settingsRecordRead(&entity)) == nullptr)
        missing = 5;
    if (missing != 0) {
        // The name is copied: removing the pair frees its text.
        std::string kept = name;
        printAlert(msgFormat(82, missing, kept).c_str());
        nameListRemoveOrFail(&drawingData.sceneList, kept.c_str());
        drawingData.currentScene = sceneListHead();
        return 0;
    }
    drawingData.sceneData = data;
    drawingData.currentScene = pair;
    return 1;
}

// A scene is stored as an insert of the renderApp block with the record's kind as its colour and
// the values as extended data.
int sceneRecordMake(const tvResbuf* xdata)
{
    double origin[3];
    wcsOriginInUcs(origin);
    tvResbuf* list = tvutBuildList(TVT_DXF0,
                                   "INSERT",
                                   TVG_NAME,
                                   renderApp,
                                   TVG_LAYER,
                                   renderLayer,
                                   TVG_POINT,
                                   origin,
                                   TVG_COLOR,
                                   kindScene,
                                   TVG_SPACE,
                                   0,
                                   0);
    tvResbuf* tail = list;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    // A copy is linked in, so releasing the list leaves the caller's xdata alone. If the copy
    // fails, tail->next stays null and no insert without data is made.
    if (tail != nullptr)
        tail->next = tvutCopyList(xdata);
    int status = tail != nullptr && tail->next != nullptr ? tvdbEntMake(list) : TV_ERROR;
    tvutRelRb(list);
    return status;
}

// Null stands for the default scene's data. They are built here and so freed here, while data
// passed in stay with the caller.
int sceneRecordInsert(const tvResbuf* xdata)
{
    tvResbuf* own = xdata == nullptr ? defaultSceneData() : nullptr;
    int status = sceneRecordMake(xdata != nullptr ? xdata : own);
    tvutRelRb(own);
    tvdsName made{};
    tvResbuf* data = nullptr;
    // The new record is fetched as the drawing's last entity, so nothing else may be added between
    // making it and this call.
    if (status != TV_NORMAL || tvdbEntLast(&made) != TV_NORMAL || (data = settingsRecordRead(&made)) == nullptr)
        reportInternalError(msgGet(82, 2));
    setCurrentData(data);
    tvResbuf* pair = nameListAddRecord(&drawingData.sceneList, data);
    drawingData.currentScene = pair != nullptr ? pair : sceneListHead();
    return 1;
}

int sceneDelete(const char* name)
{
    tvResbuf* pair = sceneFind(name);
    if (pair == nullptr) {
        printLine(msgFormat(82, 3, name != nullptr ? name : "").c_str());
        return TV_ERROR;
    }
    // Copied because the pair holding the text is freed before the handle is used to delete the
    // entity.
    std::string handle = nameListValue(pair);
    // Moved to the default scene while the pair still exists; otherwise currentScene would point
    // at freed memory.
    if (drawingData.currentScene == pair) {
        drawingData.currentScene = sceneListHead();
        sceneDataRelease();
    }
    // RENDER takes its scene from the preferences: one that still named the
    // deleted scene would refuse every render until another was chosen.
    char* preferred = nullptr;
    // Has to be settled while the pair is still in the list. Pairs are compared, not names, so of
    // two scenes with one name the preference counts for the one sceneFind gives.
    bool wasPreferred = prefReadField(prefFieldScene, &preferred) == TV_NORMAL && preferred != nullptr &&
                        preferred[0] != '\0' && sceneFind(preferred) == pair;
    rendFreeNull(&preferred);
    // link is the address of the next field that leads to the pair, so one assignment takes the
    // pair out.
    tvResbuf** link = &drawingData.sceneList->next;
    while (*link != nullptr && *link != pair)
        link = &(*link)->next;
    // The pair is unlinked by its place, so that a second scene of the same
    // name is not taken for it.
    if (*link == nullptr)
        reportInternalError("1016");
    *link = pair->next->next;
    // A pair is two items, name and handle. Cutting after the handle keeps the release from
    // running on into the scenes that follow, which are still in use.
    pair->next->next = nullptr;
    tvutRelRb(pair);
    tvdsName entity{};
    if (tvdbHandEnt(handle.c_str(), &entity) != TV_NORMAL || tvdbEntDel(&entity) != TV_NORMAL)
        reportInternalError("1016");
    if (wasPreferred) {
        const char* none = "";
        prefSetValue(prefFieldScene, &none);
    }
    return TV_NORMAL;
}

// The walk includes the head, so an empty or null name counts as taken. The comparison is exact,
// upper and lower case being different; except leaves out one pair, as when a scene is compared
// with the others.
int sceneNameUnique(const char* name, const tvResbuf* except)
{
    for (const tvResbuf* pair = sceneListHead(); pair != nullptr; pair = nameListNext(pair))
        if (pair != except && std::strcmp(itemText(pair), name != nullptr ? name : "") == 0)
            return 0;
    return 1;
}

// The pair is picked by its handle, which a renaming does not change, and what nameListSet gives
// becomes the current scene.
int sceneListRename(const char* handle, const char* name)
{
    drawingData.currentScene = nameListSet(&drawingData.sceneList, name, handle);
    return 1;
}

// Fills whichever list it is given; entities that cannot be fetched or read are passed over
// without a message.
int listAddRecords(const tvdsName* set, tvResbuf** list)
{
    // Told by the address of the list variable itself, so a caller passing a copy of the pointer
    // would lose the handling of scenes.
    const bool scenes = list == &drawingData.sceneList;
    // The default pair must exist before the first scene is added: sceneFind skips the first pair
    // and would miss a scene standing there.
    if (scenes)
        sceneListHead();
    std::int32_t length = 0;
    tvedSSLength(set, &length);
    for (std::int32_t i = 0; i < length; ++i) {
        tvdsName entity{};
        if (tvedSSName(set, i, &entity) != TV_NORMAL)
            continue;
        tvResbuf* record = settingsRecordRead(&entity);
        if (record == nullptr)
            continue;
        bool misplaced = false;
        if (scenes) {
            SceneValues v;
            sceneValuesRead(record, &v);
            for (const MisplacedName& m : misplacedNames)
                misplaced = misplaced || v.name.compare(0, m.compared, m.name) == 0;
        }
        // A settings record among the scenes is deleted from the drawing, not merely left out of
        // the list.
        if (misplaced)
            tvdbEntDel(&entity);
        else
            nameListAddRecord(list, record);
        tvutRelRb(record);
    }
    return TV_NORMAL;
}

// Gives the view and then the lights in the form sceneViewArg and sceneLightModeArg accept, so the
// answer can be passed back as values. It reads the current data, so the scene has to be made
// current first. The caller owns the list.
tvResbuf* sceneListValue()
{
    SceneValues v;
    sceneValuesRead(drawingData.sceneData, &v);
    tvResbuf* value = v.view.empty() ? tvutBuildList(TVT_T, 0) : tvutBuildList(TVT_STR, v.view.c_str(), 0);
    if (value == nullptr)
        return nullptr;
    tvResbuf* tail = value;
    // Links the item, or a chain of them, and moves tail to its end; false for a null item lets a
    // failed build be passed straight in.
    auto append = [&tail](tvResbuf* item) {
        if (item == nullptr)
            return false;
        tail->next = item;
        while (tail->next != nullptr)
            tail = tail->next;
        return true;
    };
    bool ok = true;
    if (v.lightMode == lightsListed) {
        std::vector<const char*> names;
        // Handles without a light in the list are left out. With A1 and B2 listed and only A1
        // known as KEY, the answer holds ("KEY").
        for (const std::string& h : v.handles)
            if (const tvResbuf* light = nameListFindValue(drawingData.lightList, h.c_str()))
                names.push_back(itemText(light));
        // When no light is left the answer is nil, the same as for a scene without lights, instead
        // of an empty pair of parentheses.
        if (names.empty()) {
            ok = append(tvutBuildList(TVT_NIL, 0));
        } else {
            ok = append(tvutBuildList(TVT_LB, 0));
            for (const char* n : names)
                ok = ok && append(tvutBuildList(TVT_STR, n, 0));
            ok = ok && append(tvutBuildList(TVT_LE, 0));
        }
    } else {
        // A mode that is neither listed nor all, an unknown number from a damaged record included,
        // is given as nil.
        ok = append(tvutBuildList(v.lightMode == lightsAll ? TVT_T : TVT_NIL, 0));
    }
    if (!ok) {
        tvutRelRb(value);
        return nullptr;
    }
    return value;
}
