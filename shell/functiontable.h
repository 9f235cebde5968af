// The module's functions in one table: a row per host-callable function
// (global name, local name in message set 83, function code, handler, API
// code), then the rows the host cannot call: the internal functions and
// the API codes that run no function of their own. Registration, the
// demand-load entries, the dispatcher and the numbered entry all read it.
#pragma once

#include "tv/tvcore.h"

// Function codes that other files name.
enum FunctionCode {
    fnNone = 0,  // an API code that runs its handler without a dispatch
    fnUnhandled = 101,
    fnReplay = 104,
    fnSaveImage = 113,
    fnPrepareDrawing = 120,
    fnLight = 121,
    fnScene = 123,
    fnRpref = 124,
    fnStats = 125,
    fnFinish = 127,
    fnRendscr = 131,
    fnSetuv = 135,
    fnRmat = 136,
    fnKltin = 137,
    fnKltout = 138,
    fnMatlib = 139,
    fnShowmat = 143,
    fnRfileopt = 144,
    fnSubSampling = 145,
    fnFog = 147,
    fnBackground = 149,
    fnLsnew = 150,
    fnLsedit = 151,
    fnLslib = 152,
    fnRenderUpdate = 153,
    fnRender = 1004,
};

// API codes that answer without a function of their own.
enum ApiCode {
    apiNone = -1,
    apiUnhandled = 5,
    apiLandscapeText = 17,
    apiPrepareOnly = 18,
    apiPaletteEntries = 21,
};

using FunctionHandler = int (*)(tvResbuf* args);

struct FunctionTableEntry {
    const char* globalName;   // null: not host-callable
    int localNameMessage;     // set 83; 0 when not host-callable
    int functionCode;         // fnNone: the API code runs the handler itself
    FunctionHandler handler;  // null: no handler takes the code (message 83/15)
    int apiCode;              // apiNone: not reachable by the numbered entry
};

// The 22 host-callable functions are rows 0 to 21, in registration order.
inline constexpr int hostFunctionRows = 22;
int functionTableCount();
// The row of a function code or of an API code; null when there is none.
const FunctionTableEntry* functionByCode(int code);
const FunctionTableEntry* functionByApiCode(int apiCode);
// Host-callable row i (0 .. functionTableCount() - 1).
const FunctionTableEntry& functionAt(int i);

inline constexpr int nameBufferSize = 32;

// Normalises a name in place in its 32-byte buffer: "c:" dropped, first
// character upper case, the rest lower case, cut at 26 characters when a
// prefix was dropped and at 30 otherwise.
void normaliseCommandName(char* name);
// The normalised global and local names of row i, in 32-byte buffers.
void functionNamesAt(int i, char* global, char* local);
