// Tavrel host interface: the function-call interface. Host-callable
// functions, their arguments and values, system variables, host commands,
// selection sets, file search, environment settings, alerts.
#pragma once

#include "tv/tvcore.h"

TV_BEGIN_C

// ---- host-callable functions ------------------------------------------
// Functions are defined for the current document and forgotten when its
// drawing unloads. The host calls the defining module's tvrxEntryPoint with
// the invoke message; the function then reads its code and arguments.

// Defines a function name with its code. TV_NORMAL, or TV_ERROR for an
// empty name or a call from outside a module's entry.
TV_EXPORT int tvedDefun(const char* name, short code);
// Defines a function under its global and its local name at once. Answers
// 1, or 0 when it could not be defined. The host program exports it by
// this name; a module finds it with GetProcAddress on the host program.
TV_EXPORT int tvedDefunEx(const char* globalName, const char* localName, int code);
// Removes a function name; TV_NORMAL, or TV_ERROR when it was not defined.
TV_EXPORT int tvedUndef(const char* name, short code);
// Code of the function being invoked; -1 when no function is being invoked.
TV_EXPORT int tvedGetFunCode(void);
// The argument list of the function being invoked, null for none. The list
// belongs to the host.
TV_EXPORT tvResbuf* tvedGetArgs(void);

// The value the invoked function gives back. The host copies what it is
// handed. Each answers TV_NORMAL, or TV_ERROR outside an invoke.
TV_EXPORT int tvedRetInt(int value);
TV_EXPORT int tvedRetReal(double value);
TV_EXPORT int tvedRetPoint(const double* point);
TV_EXPORT int tvedRetStr(const char* text);
TV_EXPORT int tvedRetName(const tvdsName* name, int type);
TV_EXPORT int tvedRetNil(void);
TV_EXPORT int tvedRetT(void);
TV_EXPORT int tvedRetVoid(void);
// A list value: several items travel as a list, one item as that value.
TV_EXPORT int tvedRetList(const tvResbuf* list);
TV_EXPORT int tvedRetVal(const tvResbuf* item);

// Calls a host-callable function by name: the first item is the name
// (text), the rest its arguments. The value it gives back lands in
// *result (the caller releases it with tvutRelRb); TV_ERROR when the
// function is not defined or failed.
TV_EXPORT int tvedInvoke(const tvResbuf* args, tvResbuf** result);

// Symbols of the host's programming language. tvedPutSym copies the value
// (null or a nil item makes the symbol nil); tvedGetSym answers a copy
// (null for nil) that the caller releases.
TV_EXPORT int tvedPutSym(const char* name, const tvResbuf* value);
TV_EXPORT int tvedGetSym(const char* name, tvResbuf** value);

// ---- system variables ---------------------------------------------------
// Names are compared without regard to case. A text value is allocated
// with tvrl_malloc and freed by the caller with tvrl_free. Setting a value
// of the wrong type or a read-only variable answers TV_ERROR and sets ERRNO.
TV_EXPORT int tvedGetVar(const char* name, tvResbuf* result);
TV_EXPORT int tvedSetVar(const char* name, const tvResbuf* value);

// Values of ERRNO set by the host's calls. 86 to 91 are conditions that a
// caller expects in its normal course and reports itself.
enum {
    TV_ERRNO_BAD_TABLE_NAME = 1,     // invalid symbol-table entry name
    TV_ERRNO_BAD_NAME = 2,           // invalid entity or selection-set name
    TV_ERRNO_TOO_MANY_SETS = 3,      // no selection set left
    TV_ERRNO_BAD_SET = 4,            // invalid selection set
    TV_ERRNO_NO_PICK = 7,            // nothing selected
    TV_ERRNO_BAD_HANDLE = 13,        // invalid handle
    TV_ERRNO_END_OF_WALK = 8,        // no further entity or entry
    TV_ERRNO_ERASED = 17,            // use of an erased entity
    TV_ERRNO_BAD_TABLE = 18,         // invalid table name
    TV_ERRNO_READ_ONLY = 20,         // the variable cannot be set
    TV_ERRNO_OUT_OF_RANGE = 22,      // value out of range
    TV_ERRNO_BAD_LIST = 24,          // an entity list's group is missing or refused
    TV_ERRNO_LOCKED_LAYER = 26,      // the entity is on a locked layer
    TV_ERRNO_WRONG_TYPE = 30,        // value of the wrong type
    TV_ERRNO_INCOMPLETE = 38,        // a complex entity or block definition is not finished
    TV_ERRNO_BAD_BLOCK = 46,         // invalid block name or definition
    TV_ERRNO_BAD_XDATA = 48,         // extended data refused (kind, nesting)
    TV_ERRNO_NOT_REGISTERED = 50,    // extended data of an application not in APPID
    TV_ERRNO_XDATA_SIZE = 51,        // extended data beyond the host's limit
    TV_ERRNO_BAD_FILTER = 56,        // a selection filter refused
    TV_ERRNO_UNKNOWN_VARIABLE = 35,  // no such system variable
    TV_ERRNO_UNKNOWN_COMMAND = 52,   // no such host command
    TV_ERRNO_BAD_ARGUMENT = 60,      // a call's argument is refused
    TV_ERRNO_NO_INVOKE = 88,         // no function is being invoked
    TV_ERRNO_NOT_FOUND = 89,         // file, setting or function not found
};

// Bits of CMDACTIVE.
enum {
    TV_CMDACTIVE_COMMAND = 1,
    TV_CMDACTIVE_TRANSPARENT = 2,
    TV_CMDACTIVE_SCRIPT = 4,
    TV_CMDACTIVE_DIALOG = 8,
};

// ---- environment settings -------------------------------------------------
// Settings of the host kept in the profile (for example "TempDirectory",
// "LMVMAPS", "Support"). TV_NORMAL with the value copied into the buffer
// (cut to fit, always terminated), TV_ERROR when the setting is unset.
TV_EXPORT int tvedGetEnv(const char* name, char* value, size_t size);
TV_EXPORT int tvedSetEnv(const char* name, const char* value);

// ---- files -------------------------------------------------------------------
// Finds a file on the host's search path: a name with a folder is taken as
// it stands; a bare name is looked for in the program's folder, the
// drawing's folder, the folders of the search path in their order, and the
// profile folder. TV_NORMAL with the full path (cut to fit is refused:
// TV_ERROR when it does not fit), TV_ERROR when not found.
TV_EXPORT int tvedFindFile(const char* name, char* path, size_t size);

// ---- input from the command line ----------------------------------------------
// Reads one line the user types at the command line (in a script, its next
// input line): with spacesAllowed non-zero the whole line, otherwise up to
// the first blank. The prompt, when not null, is printed first. TV_NORMAL
// with the text copied into the buffer (cut to fit, always terminated),
// TV_CANCEL when the input has ended.
TV_EXPORT int tvedGetString(int spacesAllowed, const char* prompt, char* result, size_t size);

// ---- interactive input ----------------------------------------------------------
// Every input call prints its prompt (when not null) and takes the next
// answer of the user: in this host, the answers of the running command
// line, then those a script queued. An input asked for when no answer is
// queued answers TV_CANCEL, and the host fails the script's line with the
// prompt shown. Answers: TV_NORMAL with the value, TV_NONE for Enter (when
// tvedInitGet allows it), TV_KWORD for a keyword of tvedInitGet's list
// (tvedGetInput gives it), TV_CANCEL when the user cancelled, TV_ERROR for
// a pick that hit nothing (ERRNO TV_ERRNO_NO_PICK).

// Conditions of the next input call: flags (1 no Enter, 2 no zero,
// 4 no negative values) and the keywords it also accepts (space-separated,
// null for none). They hold for one input call.
enum {
    TV_INIT_NONULL = 1,
    TV_INIT_NOZERO = 2,
    TV_INIT_NONEG = 4,
};
TV_EXPORT int tvedInitGet(int flags, const char* keywords);
// A point (in the current UCS); base (or null) is the point the rubber
// band starts from.
TV_EXPORT int tvedGetPoint(const double* base, const char* prompt, double* result);
TV_EXPORT int tvedGetCorner(const double* base, const char* prompt, double* result);
// A distance: typed, or the distance from base (or a first point) to a
// point given.
TV_EXPORT int tvedGetDist(const double* base, const char* prompt, double* result);
TV_EXPORT int tvedGetReal(const char* prompt, double* result);
TV_EXPORT int tvedGetInt(const char* prompt, int* result);
// A keyword of tvedInitGet's list, answered as the keyword's full text.
TV_EXPORT int tvedGetKword(const char* prompt, char* result, size_t size);
// The text of the last keyword answered (or the name of the block that
// an ENDBLK entity make finished).
TV_EXPORT int tvedGetInput(char* result, size_t size);
// One entity picked, with the point of the pick (in the UCS).
TV_EXPORT int tvedEntSel(const char* prompt, tvdsName* entity, double* point);
// One entity picked with the inserts that hold it: the entity's name,
// the pick point, the transformation from the entity's block to the
// world (4 by 4, rows), and the list of the containing inserts (entity
// names, innermost first; null when there is none), which the caller
// releases.
TV_EXPORT int tvedNEntSelP(const char* prompt, tvdsName* entity, double* point, int pickFlag, double transform[4][4],
                           tvResbuf** containers);
// Reads the pointing device: type 3 a pick (result: point), 5 a drag
// (point), 2 a key (short), 12 ... as the host gives them.
TV_EXPORT int tvedGrRead(int track, int* type, tvResbuf* result);
// Temporary vectors (colour, from, to, ...) and a temporary line; without
// a screen the host only counts them.
TV_EXPORT int tvedGrVecs(const tvResbuf* vectors, double transform[4][4]);
TV_EXPORT int tvedGrDraw(const double* from, const double* to, int color, int highlight);
// Non-zero once after the user broke off (a script asks for a break at a
// given poll). 0 otherwise.
TV_EXPORT int tvedUsrBrk(void);

// The host's file dialog: title, default name, extensions ("bmp;tga",
// "" any), flags (1 a file to save, 2 no "type it" button, 4 any
// extension, 16 the default is a folder, 32 no overwrite warning).
// TV_NORMAL with the path (5005) in result, or a 5003 of 1 when the user
// chose to type the name; TV_CANCEL. A 5005 result's text is freed by the
// caller with tvrl_free.
TV_EXPORT int tvedGetFileD(const char* title, const char* defaultName, const char* extensions, int flags,
                           tvResbuf* result);
// The host's help: file (null: the host's own), topic, command (0 topic,
// 3 contents). This host logs the call. TV_NORMAL.
TV_EXPORT int tvedHelp(const char* file, const char* topic, int command);
// Switches to the text screen or the graphics screen (logged).
TV_EXPORT int tvedTextScr(void);
TV_EXPORT int tvedGraphScr(void);
// The background colours of model space and paper space, packed red in
// the low byte, then green, then blue.
typedef struct tvColors {
    uint32_t modelBackground;
    uint32_t paperBackground;
} tvColors;
TV_EXPORT int tvedGetCurrentColors(tvColors* colors);

// ---- viewports ----------------------------------------------------------------------
// The viewports of the drawing, the current one first: for each, its
// number (5003), then its lower-left and upper-right corners in fractions
// of the screen (5002). Model space has viewport 2; in paper space
// (TILEMODE 0) viewport 1 is the sheet. The caller releases the list.
// TV_NORMAL.
TV_EXPORT int tvedVports(tvResbuf** list);

// ---- coordinate systems -------------------------------------------------------------------
// Transforms a point between coordinate systems, each given as a 5003
// code (0 world, 1 the current UCS, 2 the view's display system) or a
// 5006 entity name (the entity's own system: its extrusion's arbitrary
// axes). With displacement non-zero the point is a direction (no
// translation). TV_NORMAL, or TV_ERROR for a system that is none of these.
TV_EXPORT int tvedTrans(const double* point, const tvResbuf* from, const tvResbuf* to, int displacement,
                        double* result);

// ---- messages and identity ---------------------------------------------------
// The host's alert box. This host has no screen: the text goes to the
// transcript as "** alert: <text>" and is kept for tests. TV_NORMAL.
TV_EXPORT int tvedAlert(const char* text);
// The application name of the module that is being called (its file name,
// without the folder); null outside a module's call.
TV_EXPORT const char* tvedGetAppName(void);

// ---- host commands -------------------------------------------------------------
// Runs a host command from (type, value) pairs ended by 0, the same value
// forms as tvutBuildList: (TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0). An
// empty text is Enter. TV_NORMAL when it ran, TV_ERROR when the command is
// not known or refused an answer, TV_CANCEL when it was cancelled.
TV_EXPORT int tvedCommand(int code, ...);
// The same from a list.
TV_EXPORT int tvedCmd(const tvResbuf* list);
// Switches a menu ("S=04_VIEW2": the screen menu's page). TV_NORMAL.
TV_EXPORT int tvedMenuCmd(const char* text);

// ---- selection sets ------------------------------------------------------------------
// Modes: "_X" all entities (in database order, paper space too), "_P" the
// previous selection, "_I" the implied (pick-first) selection, "_L" the
// last entity; null: the user selects (the next answer: a selection or
// entity picks). A filter list keeps the entities it matches: groups
// (0 . "INSERT"), (2 . "A,B*") with wild cards, (8 . layer), (62 . colour),
// (67 . space), relational (-4 . "<AND") ... (-4 . "AND>"), "<OR" "<XOR"
// "<NOT" and their ends (names without regard to case), and
// (-3 ("APP")) to keep entities carrying that application's data.
// TV_NORMAL with a new set, TV_ERROR when no entity is selected (the set
// is then not made), TV_CANCEL when the user cancelled.
TV_EXPORT int tvedSSGet(const char* mode, const void* point1, const void* point2, const tvResbuf* filter,
                        tvdsName* set);
TV_EXPORT int tvedSSFree(const tvdsName* set);
TV_EXPORT int tvedSSLength(const tvdsName* set, int32_t* length);
TV_EXPORT int tvedSSName(const tvdsName* set, int32_t index, tvdsName* entity);
TV_EXPORT int tvedSSAdd(const tvdsName* entity, const tvdsName* set, tvdsName* result);
TV_EXPORT int tvedSSDel(const tvdsName* entity, const tvdsName* set);
TV_EXPORT int tvedSSMemb(const tvdsName* entity, const tvdsName* set);
// Sets the pick-first selection (first) and the grip set (second); null or
// empty sets clear them.
TV_EXPORT int tvedSSSetFirst(const tvdsName* first, const tvdsName* grips);
// Transforms the entities of a set by a matrix (rows; the translation in
// the fourth column) that keeps shapes: its 3 by 3 part a rotation or a
// mirror times one scale factor, its last row (0 0 0 1). Each entity's
// points, sizes, angles and extrusion follow; an insert's point, scales,
// rotation and extrusion (a mirror gives a negative X scale) and its
// attributes with it. Extended-data world positions (1011) are
// transformed and distances (1041) scaled; other items are kept. Erased
// entities are passed over. TV_NORMAL; TV_ERROR with ERRNO for a matrix
// refused (TV_ERRNO_BAD_ARGUMENT), a set that is none (TV_ERRNO_BAD_SET)
// or an entity on a locked layer (TV_ERRNO_LOCKED_LAYER: nothing moves).
TV_EXPORT int tvedXformSS(const tvdsName* set, double matrix[4][4]);

TV_END_C
