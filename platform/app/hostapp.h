// The host application's records: loaded modules, documents with their
// function tables, the call stack of modules. Shared by the host's parts;
// not part of the interface.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/sysvars.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tvrx.h"

namespace tvplat {

struct ModuleRecord {
    std::string path;      // as loaded
    std::string fileName;  // without the folder
    void* handle = nullptr;
    TvRxEntryPointFn entry = nullptr;
    bool mdiAware = false;
    bool unlocked = false;
    enum State { Starting, Running, Stopping } state = Starting;
    std::string debugText;  // the last text it gave OutputDebugStringA
};

// Modules in the order their start-up finished (those starting last).
std::vector<ModuleRecord*> modules();
ModuleRecord* moduleByName(const std::string& nameOrPath);
ModuleRecord* moduleByHandle(const void* record);
// Calls a module's entry with the module as the calling module. An
// exception that leaves the module is reported and answers an error.
int callEntry(ModuleRecord* module, int message, void* packet);
// The module whose code is running (innermost), or null.
ModuleRecord* callingModule();
const char* callingModuleName();
void pushModule(ModuleRecord* module);
void popModule();

// One entry of a document's function table.
struct FunctionEntry {
    ModuleRecord* module = nullptr;
    int code = 0;
    std::string name;  // as defined
};

class Database;

class Document : public TvApDocument {
public:
    explicit Document(int number);
    ~Document() override;
    const char* fileName() const override { return fileName_.c_str(); }
    TvDbDatabase* database() const override;
    int number() const override { return number_; }

    void setDrawing(const std::string& path);
    // Takes a drawing read from a file in place of its own.
    void adopt(std::unique_ptr<Database> database, std::unique_ptr<DrawingVars> vars);
    const std::string& path() const { return path_; }
    DrawingVars& vars() { return *vars_; }
    Database& db() { return *database_; }

    // Functions by upper-cased name.
    std::map<std::string, FunctionEntry> functions;
    // Symbols of the host's language, by upper-cased name (owned lists).
    std::map<std::string, tvResbuf*> symbols;
    // Modules that have been told this document's drawing is loaded.
    std::set<ModuleRecord*> drawingLoadedIn;
    // Selection state.
    std::vector<tvdsName> previousSelection;
    std::vector<tvdsName> pickFirst;
    int undoGroupDepth = 0;

    void forgetFunctionsOf(ModuleRecord* module);
    void clearSymbols();

private:
    int number_;
    std::string path_;
    std::string fileName_;
    std::unique_ptr<DrawingVars> vars_;
    std::unique_ptr<Database> database_;
};

Document* currentDoc();
// Reads a drawing file into a new database and variables. False with the
// reason (which names the line).
bool readDrawing(const std::string& path, std::unique_ptr<Database>* database, std::unique_ptr<DrawingVars>* vars,
                 std::string* error);
std::vector<Document*> documents();
Document* documentByNumber(int number);
// Tells every reactor of the document manager; the kind is one of the
// notification names.
enum class DocEvent { Created, Switch, Destroyed, EnsureCurrent, Left };
void notifyDocument(DocEvent event, Document* document);
// Sends TVRX_DRAWING_LOADED for the current document to every running module
// that has not had it yet.
void loadDrawingInModules(Document* document);
// Forgets the reactors a module added and did not remove; answers how many.
int dropReactorsOf(ModuleRecord* module);
int dropDatabaseReactorsOf(ModuleRecord* module);
// Removes the command groups a module added; answers their names.
std::vector<std::string> dropCommandsOf(ModuleRecord* module);
// Removes and deletes the services a module registered; answers their names.
std::vector<std::string> dropServicesOf(ModuleRecord* module);
// Forgets every module function in every document.
void forgetFunctionsOf(ModuleRecord* module);

// The host's folders and switches.
struct HostConfig {
    std::string programFolder;
    std::string profileFolder;
    std::vector<std::string> searchPath;
    std::set<std::string> hiddenSymbols;
    std::set<std::string> blockedModules;  // upper-cased file names
};
HostConfig& config();

// Invoke frames: the function being invoked and what it gives back.
struct InvokeFrame {
    int code = -1;
    tvResbuf* args = nullptr;    // owned copy
    tvResbuf* result = nullptr;  // owned; null with returned set: no value
    bool returned = false;
    bool hasValue = false;
};
InvokeFrame* currentInvoke();

// The host's command-line commands (UNDO, SELECT, ...): runs one from its
// tokens. TV_NORMAL, TV_ERROR or TV_CANCEL. With mayWait a question with
// no answer stays open for the tokens of the next call (CMDACTIVE keeps
// its command bit meanwhile); without, running out of answers is Enter.
int runHostCommand(const tvResbuf* tokens, bool mayWait);
// Cancels a command left waiting; answers its name, or "" when none was.
std::string cancelOpenCommand();

// Selection sets.
void selectionReset();

// The text tvedGetInput answers: the last keyword taken, or the name of
// the block an ENDBLK finished.
void setLastInput(const std::string& text);
// An input call found no answer: the line fails with the prompt.
void noteUnanswered(const std::string& prompt);
// A name the drawing's tables accept.
bool validSymbolName(const std::string& name);

// The registry file: read at the start (a damaged line is left out with a
// warning), written whole when it changed. False with the reason when the
// file can't be written, or was there and could not be read.
void registryLoad(const std::string& path);
bool registrySave(std::string* error);

// The dialog files.
void dialogsReset();

}  // namespace tvplat
