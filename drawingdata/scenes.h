// Scenes: a named view and a choice of lights, each kept as a settings
// record of kind 2 whose LMV_RENDER data run
//   "{" version 0, scene name, view name (empty: the current view),
//   "{" light mode, the listed lights' handles (1005), "}" "}".
// The module keeps the scene list (name, handle) with a head pair of two
// empty texts that stands for the default scene (the current view with
// all lights), the current pair and the current scene's data. The Pref
// record's field 9 names the scene RENDER uses.
#pragma once

#include <string>
#include <vector>

#include "tv/tvcore.h"

enum SceneLightMode {
    lightsListed = 0,
    lightsAll = 1,
    lightsNone = 2,
};

inline constexpr int sceneVersion = 0;
inline constexpr std::size_t sceneNameSize = 9;  // 8 characters

// A scene record's values as read, in the stored order.
struct SceneValues {
    std::string name;
    std::string view;
    int lightMode = lightsAll;
    std::vector<std::string> handles;
};

// The values of a scene's data (an entity list with its LMV_RENDER data,
// or a list from the -3 item on). Items are taken in order; from the first
// one missing or of another kind on the values keep their defaults (no
// name, the current view, all lights), so damaged data read as far as
// they go. False when the data have no LMV_RENDER part at all.
bool sceneValuesRead(const tvResbuf* data, SceneValues* values);
// The extended data (from the -3 item) of a scene record with the values;
// null when the host is short of memory.
tvResbuf* sceneXdataMake(const SceneValues& values);

// The scene list: a new one is a head pair alone.
void sceneListInit();
void sceneListFree();
// The name item of the list's head pair.
tvResbuf* sceneListHead();

// The current scene's data: the record's entity list with its extended
// data, or the default scene's data (from the -3 item); null when none is
// current. It stays valid until the next selection or release.
const tvResbuf* currentSceneData();
void sceneDataRelease();
// The view name of scene data ("" for the current view), and their light
// mode item (the 1070 after the view name's "{"; null when missing).
std::string sceneDataViewName(const tvResbuf* data);
const tvResbuf* sceneDataLightMode(const tvResbuf* data);

// Mode 0: the scene that Pref field 9 names becomes the current pair (the
// head when the field is empty); a name no scene has is shown with 82/1,
// the head made current, the field emptied: -5001. Mode 1: the current
// pair's name is written into field 9. 5100 otherwise. The current data
// are not touched.
int sceneSelectCurrent(int mode);
// Makes the named scene current with its data: 1, or 0 after an alert
// (82/3 no such scene; 82/4, 82/5 its record is gone or unreadable, and
// the pair is dropped from the list). An empty name is the default scene.
int sceneMakeCurrent(const char* name);
// The head and the default scene's data become current: 1.
int sceneSelectDefault();
// Makes a scene record with the extended data (from the -3 item), or the
// default scene's data when null; it becomes current with its data and its
// pair joins the list. 1; a refused make ends the call (82/2).
int sceneRecordInsert(const tvResbuf* xdata);
// Makes a scene record with the extended data (from the -3 item) at the
// world origin given in the current UCS: the host's status. The list and
// the current scene are not touched.
int sceneRecordMake(const tvResbuf* xdata);
// Removes the named scene's pair (one after the head) and erases its
// record: 5100; -5001 after 82/3 when there is no such scene. A host
// refusal ends the call ("1016").
int sceneDelete(const char* name);
// 1 when no pair but except has the name.
int sceneNameUnique(const char* name, const tvResbuf* except);
// Gives the pair of the record with the handle the name and makes it
// current: 1. A handle no pair has: 13/1, no scene current.
int sceneListRename(const char* handle, const char* name);
// The pair of a named scene (after the head), null when none.
tvResbuf* sceneFind(const char* name);

// Adds each record of the set to the light or the scene list by its first
// text and its handle. For the scene list a record named "Pref",
// "Full Opt" or "Quick Opt" is erased instead. 5100.
int listAddRecords(const tvdsName* set, tvResbuf** list);

// The current scene's value for SCENE's "L" action: its view name (T for
// the current view), then the names of its listed lights (leaving out
// handles no light has), T for all lights or nil for none. Null when the
// host is short of memory. The caller releases it.
tvResbuf* sceneListValue();

// SCENE's argument form (the arguments after the function name).
int sceneCommandArgs(const tvResbuf* args);
