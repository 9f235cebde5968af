// Lights: inserts of the blocks "OVERHEAD" (point light), "DIRECT"
// (distant) and "SH_SPOT" (spot) whose first attribute shows the light's
// name and whose LMV_RENDER data hold its values; the insertion point is
// the light's position and the insert's Y axis points at its target. The
// module keeps the light list (name, handle) in name order, the current
// light with its insert's list, and the light being edited; the light
// table of a render reads the lights through lightSelectByName.
#pragma once

#include <string>

#include "tv/tvcore.h"

inline constexpr const char* lightBlockNames = "DIRECT,OVERHEAD,SH_SPOT";
inline constexpr std::size_t lightNameLength = 8;

// Bits of a light's flags word.
enum LightFlag {
    lightFlagShadows = 1 << 0,
    // Set in every light the module makes or converts.
    lightFlagModuleMade = 1 << 5,
    lightFalloffShift = 7,
    lightFalloffMask = 3 << lightFalloffShift,
    lightLevelShift = 9,
    lightLevelMask = 7 << lightLevelShift,
};
// The format level of the current form.
inline constexpr int lightFormatLevel = 1;
// A new light's flags: made by the module, inverse linear falloff, level 1.
inline constexpr int lightFlagsNew = lightFlagModuleMade | 1 << lightFalloffShift | lightFormatLevel << lightLevelShift;

// A light's values in the order its LMV_RENDER data hold them, with a
// new light's defaults.
struct LightData {
    std::string name;
    double target[3] = {0, 0, 0};
    double intensity = 1.0;
    double colour[3] = {1, 1, 1};
    int flags = lightFlagsNew;
    int shadowMapSize = 128;
    double coneHalfAngle = 22.5;  // degrees; the outer cone is twice this
    double coneDelta = 0.5;       // the inner cone is twice (half-angle - delta)
    double shadowSoftness = 3.0;
    // The sun settings of the sun angle tool; lights converted from older
    // blocks have none.
    bool hasSun = true;
    int month = 9, day = 21, hour = 15, minute = 0;
    double latitude = 37.62, longitude = 122.37;
};

// A light's values from an entity list with its LMV_RENDER data (or a list
// from the -3 item). Items are taken in order; from the first one missing
// or of another kind on the values keep their defaults and a missing sun
// group reads as none. False when the data have no LMV_RENDER part.
bool lightDataRead(const tvResbuf* data, LightData* light);
// The extended data (from the -3 item) of a light with the values, version
// 0; null when the host is short of memory.
tvResbuf* lightXdataMake(const LightData& light);

// The light entity's block kind from its block name's first letter, either
// case: 'O' point, 'D' distant, 'S' spot; 0 for another name.
char lightKindOf(const char* blockName);

// LIGHT (internal function 121).
int cmdLights(tvResbuf* args);
// LIGHT's argument form in scripted mode, as the mesh import runs it.
int lightsScripted(tvResbuf* args);

// Makes a new light: the block inserted at the light being edited, turned
// to its target, the extended data appended with the target, the first
// attribute made the name; it joins the list and becomes current. 5100, or
// -5001 when the host refused the write.
int lightInsertBlock(const char* blockName, const tvResbuf* xdata);
// The light being edited is set from the current view (the target the
// view's, the position one view direction before it); answers a new
// light's extended data with the name and the defaults.
tvResbuf* lightCurrentViewGeometry(tvResbuf** xdata, const char* name);
// Writes the current light back: turned again when it was moved, its
// target stored, with syncName its name attribute made equal to its name;
// its pair takes its name. 5100; a refused write ends the call (52/8).
int lightUpdateGeometry(int syncName);
// The light being edited from the current light's insert.
void lightFromEntity();
// Erases the current light and makes the first of the list current.
// 5100, or -5001 after 52/7.
int lightDelete();
// Makes the named light current with its insert's list: 1, or 0 when the
// list has no such light (52/6 shown with alert, or 52/5 prepared in an
// argument form) or its insert is gone or unreadable (52/5, 52/1 shown
// with alert; the pair leaves the list). The list's head becomes current
// on a failure.
int lightSelectByName(const char* name, int alert);
// The message a failed selection prepared for an argument form.
const char* lightMessage();
// 1 when no light but the one with the handle has the name.
int lightNameUnique(const char* handle, const char* name);
// The name of the light of the handle into the pair's name item.
int lightNameFromHandle(tvResbuf* pair, const char* handle);
// Makes the insert's first attribute show the light's name.
void lightSyncNameAttribute(const tvResbuf* entityList);
// 1 when |value| <= 4096.
int lightValueInRange(int value);
// The largest intensity offered for the falloff '0', '1' or '2'.
void lightIconScale(int falloff);
// Turns the insert to the light being edited: moved to its position, its
// Y axis to its target (a point light keeps the world's axes). 5100.
int lightOrientInsert(const tvdsName* insert);

// The light list as the block tracking keeps it: a pair removed by its
// handle, one added, one given a name; each leaves the head (or the
// renamed pair) current.
void lightListRemove(const char* handle);
void lightListAdd(const char* name, const char* handle);
void lightListRename(const char* handle, const char* name);
void lightListFree();
