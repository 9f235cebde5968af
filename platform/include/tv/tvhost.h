// The host's own side: how the host program (and tests of the host) start
// the host, open documents, load modules, call functions and run commands.
// Modules never include this file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tv/tvap.h"
#include "tv/tvcore.h"

namespace [[gnu::visibility("default")]] tvhost {

struct Options {
    // Folder of the host program ("" : the folder of the running program).
    std::string programFolder;
    // The profile folder: registry file, environment settings, temporary
    // files. Made when missing.
    std::string profileFolder;
    // Further folders of the file search, searched after the drawing's.
    std::vector<std::string> searchPath;
};

// Starts the host: system variables with their defaults, the registry read
// from the profile, the dictionaries. No document is open yet. False with
// a reason when the profile folder cannot be made.
bool start(const Options& options, std::string* error);
// Ends the host "in order": each open document's drawing is unloaded
// (TVRX_DRAWING_UNLOADED to every module), the modules are unloaded in the
// reverse order of their start-up, the documents are destroyed and the
// registry is written. False when the registry's changes could not be
// written (the reason is printed).
bool stop();
bool running();
// The default profile folder: $HOME/.tavrel (or ./.tavrel without HOME).
std::string defaultProfileFolder();
std::string programFolder();
std::string profileFolder();

// ---- transcript ----------------------------------------------------------------
// Everything printed (tvutPrintf, alerts, the host's own lines) goes to the
// sink in order; the default sink is standard output.
using Sink = std::function<void(std::string_view)>;
void setTranscriptSink(Sink sink);
void print(std::string_view text);
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A trace of the host calls modules make, printed to the transcript as
// lines "[host] ...": "setvar" (system variables set), "command" (host
// commands run), "return" (the values functions give back), "bracket"
// (document brackets), "defun" (functions defined), "document" (reactor
// notifications sent), "module" (modules loaded and unloaded), "service"
// (services registered and removed), "graphics" (entities drawn again at
// a module's request). "all" turns on every kind.
bool setTrace(const std::string& kind, bool on);

// ---- documents -------------------------------------------------------------------
// Opens a document for a drawing (a path, or "" for a new unnamed drawing)
// and makes it current; every loaded module gets TVRX_DRAWING_LOADED. With SDI
// set the current document's drawing is replaced instead (its drawing is
// unloaded first). Answers the document's number, 0 on failure.
int newDocument(const std::string& drawingPath, std::string* error);
bool switchDocument(int number);
// Unloads the document's drawing in every module and destroys it; the
// first other document becomes current.
bool closeDocument(int number);
int currentDocument();
std::vector<int> documentNumbers();

// ---- modules ---------------------------------------------------------------------
// Loads a module by path (a bare name is looked for as tvrxLoadModule
// says). False with the reason when it is not loaded.
bool loadModule(const std::string& path, std::string* error);
bool unloadModule(const std::string& nameOrPath, std::string* error);
// File names of the loaded modules in the order they started.
std::vector<std::string> loadedModules();
// An exported symbol of a loaded module (by file name; "" : the first
// loaded module that has it).
void* moduleSymbol(const std::string& moduleName, const char* symbol);
// Calls an exported function of a module as another module would: the
// calling module (for tvedGetAppName and registrations) is the module
// that exports it.
template <class R, class... A> R callModule(const std::string& moduleName, void* function, A... args);
void enterModule(const std::string& moduleName);
void leaveModule();
// Keeps a module (by file name) from loading in this session, wherever it
// is found: the host started without its landscape module, for instance.
void blockModule(const std::string& fileName, bool block);
// Hides an export of the host program from GetProcAddress (a host that
// lacks "tvedDefunEx", for instance).
void hideHostSymbol(const std::string& name, bool hide);

// ---- functions ------------------------------------------------------------------------
// How an invoked function ended.
enum class Outcome {
    Value,      // it gave back a value (result)
    NoValue,    // it gave back no value (tvedRetVoid, or nothing at all)
    Failed,     // the module's entry answered an error
    Undefined,  // no function of that name in the current document
};
// Invokes a host-callable function of the current document by global or
// local name (without regard to case) with an argument list (null: none).
// result receives a copy of the value that the caller releases.
Outcome invoke(const std::string& name, const tvResbuf* args, tvResbuf** result);
bool functionDefined(const std::string& name);

// ---- the command line --------------------------------------------------------------------
// Runs a command typed at the command line with its answers: a host
// command, a module's command, or a host-callable function "c:NAME".
// TV_NORMAL when it ran, TV_ERROR (with the reason printed) otherwise.
int runCommand(const std::string& name, const std::vector<std::string>& answers);
// True for a command of the host itself ("_.UNDO", "'ZOOM" and the like
// with their prefixes), which tvedCommand runs.
bool isHostCommand(const std::string& name);

// ---- the user's input ------------------------------------------------------------
// Input calls take the answers of the running command line first, then
// the answers the script queued on the same line.
// Answers (texts) for the input calls that follow.
void queueAnswers(const std::vector<std::string>& answers);
// The queued answers no input call took, described; they are dropped.
std::vector<std::string> takeUnusedAnswers();

// ---- drawings ----------------------------------------------------------------------
// newDocument opens a drawing file (".tvds", the host's text drawing
// format). The current document's drawing saved to a file, and a drawing
// file read into the current document in place of its drawing (the
// modules hear the drawing unload and load). False with the reason; a
// drawing file that cannot be read leaves the drawing as it was.
bool saveDrawing(const std::string& path, std::string* error);
// Reads drawing text into a drawing of its own (no document): false with
// the reason, which names the line; the drawing's text as a save would
// write it in canonical.
bool readDrawingText(const std::string& text, std::string* canonical, std::string* error);
bool loadDrawing(const std::string& path, std::string* error);

// ---- the graphics system ---------------------------------------------------------
// The size of the current document's viewports (and SCREENSIZE), and the
// size the viewports of documents not yet seen start with (640 x 480).
// False for a side outside 1..8192.
bool setViewportSize(int width, int height);
bool setDefaultViewportSize(int width, int height);
// The display's pixel aspect that tvgsGetDisplayInfo answers (1:1).
void setPixelAspect(int width, int height);
// Writes a viewport's picture (its base, the host's drawing of the
// current view, with the images shown over it) as a PNG; viewport 0: the
// current one. False with the reason.
bool saveViewport(const std::string& path, int viewport, std::string* error);
// Lays the picture of an image file (any engine reader) over the top left
// of a viewport's base picture (0 the current viewport), under the images
// shown on it, until "" forgets it. False with the reason for a file that
// cannot be read.
bool loadViewportPicture(const std::string& path, int viewport, std::string* error);
// The depth of the host's screen shots: 32 (the display's) or 8; 0 makes
// the host give none, 16 and 24 give shots of those depths. False for
// another value.
bool setScreenShotDepth(int depth);
// Screen shots given out and not yet released.
int screenShotsHeld();
// Writes every image that tvgsDisplayImage receives, as it was given, into
// the folder as display-NNNN.png with display-NNNN.txt (its viewport,
// left, top, width, height and keep); "" stops.
void setDisplayDump(const std::string& folder);
// Makes LoadLibraryExA of a library name ("tvgs.dll") fail, or work again.
void hideLibrary(const std::string& name, bool hide);
// Sets one variable of the current view as the host's view commands do
// (VIEWDIR, TARGET, VIEWCTR, VIEWSIZE, LENSLENGTH, FRONTZ, BACKZ,
// VIEWTWIST, VIEWMODE); false with the reason for another name or a value
// of the wrong kind.
bool setViewVariable(const std::string& name, const tvResbuf* value, std::string* error);

// ---- texts in the host's files and its language --------------------------------------
// A text in double quotes as the drawing file, the registry file and the
// host's language write it: \" \\ \n \r \t \e (escape) and \xHH for the
// other control characters; every other byte as it is.
std::string quoted(std::string_view text);
// Reads the escape that follows a backslash at text[*at] and moves past it.
// Unknown: a character that is no escape of the form; BadHex: \x without
// two hexadecimal digits (both leave the character in c and do not move
// past it); End: the text ends.
enum class Escape { Read, Unknown, BadHex, End };
Escape readEscape(std::string_view text, size_t* at, char* c);

// ---- answers for the input calls ---------------------------------------------------
struct Answer {
    enum Kind {
        Text,    // typed text: a string, a number, "x,y,z", a keyword
        Point,   // a picked point
        Real,    // a number (distances, reals)
        Enter,   // an empty answer
        Cancel,  // the user pressed Escape
        Miss,    // a pick that hit nothing
        Pick,    // an entity picked (names[0]), at point when hasPoint
        Select,  // a selection of entities (names)
        Color,   // a colour of the system's colour dialog (rgb 0-255)
        Tci,     // an indexed colour of the host's colour dialog (integer)
        File,    // a file dialog's answer (text)
        TypeIt,  // the file dialog's "type it" button
        Drag,    // a pointing-device move (grread type 5, point)
    };
    Kind kind = Text;
    std::string text;
    double point[3] = {0.0, 0.0, 0.0};
    bool hasPoint = false;
    double real = 0.0;
    long integer = 0;
    int rgb[3] = {0, 0, 0};
    std::vector<tvdsName> names;
    std::vector<tvdsName> containers;  // a nested pick's inserts, innermost first
};
void queueAnswer(const Answer& answer);
// How an answer reads in messages ("\"text\"", "(point 1 2 3)", "enter").
std::string describeAnswer(const Answer& answer);
// A user break at the n-th poll of tvedUsrBrk from now (0: none).
void breakAtPoll(int n);

// ---- steps of the dialogs ------------------------------------------------------------
struct DialogStep {
    enum Kind {
        Set,          // set key's value as the user would, then its action
        Click,        // click a button, toggle, radio button or image button
        Pick,         // choose list or popup entries (value: positions)
        DoubleClick,  // double-click a list entry (value) or image button
        Drag,         // drag a slider (reason 3) to value
        ImageClick,   // click an image button at x, y
        Expect,       // the tile's value must be value
        ExpectMode,   // the tile must be enabled ("0"), disabled ("1") or have the focus ("2")
        ExpectList,   // the list's entries must be list
        Done,         // the user closes the dialog: ends it with x
        Cancel,       // Escape: the cancel tile, else the end with 0
        SaveImage,    // the image tile's raster as a PNG file (value: path)
        Dump,         // prints every tile: key, type, value, mode, list
    };
    Kind kind = Click;
    std::string key;
    std::string value;
    long x = 0, y = 0;
    std::vector<std::string> list;
};
// What a dialog of that name held when its last run ended: its done
// status and its tiles. False when none of that name has run.
struct TileState {
    std::string key;
    std::string type;
    std::string value;
    bool disabled = false;
    bool focus = false;  // the tile last given the focus (mode 2)
    std::vector<std::string> list;
    int width = 0, height = 0;  // image tiles: the raster of colour numbers
    std::vector<int16_t> raster;
};
bool lastDialog(const std::string& dialogName, int* status, std::vector<TileState>* tiles);
// The kex_vector_image calls into image tiles since the host started.
long imageVectorsDrawn();
// The next entity make of that type ("ENDBLK", "INSERT", ...) is refused,
// as a host refuses a write it cannot do.
void refuseNextMake(const std::string& type);
// The call of the named host function ("tvdbDictAdd", "tvdbDictRemove",
// "tvdbDictRename", "tvdbEntMod", or "setXData" of an open object) after
// skip calls that go through is refused, as a host refuses a change it
// cannot make (ERRNO 60); once. "" clears it.
void refuseCall(const std::string& function, int skip = 0);

// Queues what the user does in the next dialog of that name.
void queueDialog(const std::string& dialogName, const std::vector<DialogStep>& steps);
std::string describeStep(const DialogStep& step);

// ---- the end of an input line --------------------------------------------------------
// Answers and dialog steps queued and not taken, and input asked for and
// not answered, fail the line: the reasons since the last call, which
// clears the queues.
std::vector<std::string> endLine();

// ---- state that tests and scripts may force ----------------------------------------------
// Sets a system variable without the read-only check (CMDACTIVE, ENTMODS).
int forceVar(const char* name, const tvResbuf* value);
// The background colours of model space and paper space that
// tvedGetCurrentColors answers, packed red in the low byte, then green,
// then blue. Each start of the host sets black and white.
void setBackgroundColors(uint32_t model, uint32_t paper);
// The next tvreRegisterCallout of a callout answers 0, as a host that
// refuses it would.
void refuseNextCallout();
// Makes the host allocator fail after n more successful allocations
// (-1: never).
void failAllocationsAfter(long n);
// Makes the host's file writes fail as a full or failing disk would: the
// n-th step of that kind from now (1: the next) fails, with the error the
// system would give (ENOSPC for a write or a sync, EIO for a close); 0
// clears it. Every file the host writes goes through these steps.
enum class WriteStep { Write, Sync, Close };
void failFileWriteStep(WriteStep step, int n);
// The alerts shown since the host started.
const std::vector<std::string>& alerts();

}  // namespace gnu::visibility("default")]]tvhost

template <class R, class... A> R tvhost::callModule(const std::string& moduleName, void* function, A... args)
{
    enterModule(moduleName);
    struct Leave {
        ~Leave() { leaveModule(); }
    } leave;
    return reinterpret_cast<R (*)(A...)>(function)(args...);
}
