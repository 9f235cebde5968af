// Start-up, drawing load and unload in the order the host relies on.
#include "shell/lifecycle.h"

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "renderwindow/renderwindow.h"
#include "shell/docstate.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "shell/recovery.h"
#include "shell/registration.h"
#include "shell/report.h"
#include "shell/strings.h"
#include "shell/sysvars.h"
#include "tv/kex.h"
#include "tv/lsobj.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

int dialogFile = 0;
bool dialogLoaded = false;
// Set by moduleInitialise and cleared by the first onLoadDrawing, so that this first drawing is
// not treated as one that replaces another.
bool firstLoad = true;
bool started = false;
std::string moduleDir;

// Entry points looked up in LSOBJ_SERVICES. They point into another module's code, so moduleUnload
// clears them, and code that calls them must test for null first.
struct LandscapeHooks {
    TvLsNewPlantFn newPlant = nullptr;
    TvLsObjectIsAPlantFn objectIsAPlant = nullptr;
    TvLsRenderIsHereFn renderIsHere = nullptr;
    TvLsRenderPlantFn renderPlant = nullptr;
} hooks;

// The steps a start-up has completed, undone in reverse when it aborts.
class StartupSteps {
public:
    // Call this right after the step has succeeded; a step that aborts halfway has no undo
    // recorded and must leave nothing behind itself.
    void done(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
    void commit() { undo_.clear(); }
    ~StartupSteps()
    {
        // Later steps may depend on earlier ones, hence the reverse order. An undo that throws is
        // swallowed, because an exception leaving a destructor ends the process and the remaining
        // undos would not run.
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {}
        }
    }

private:
    std::vector<std::function<void()>> undo_;
};

// Finds a file on the host's search path; empty when not found.
std::string findFile(const std::string& name)
{
    char path[4096];
    if (tvedFindFile(name.c_str(), path, sizeof path) != TV_NORMAL)
        return {};
    return path;
}

void removeRenderService()
{
    TvRxDictionary* services = tvrxServiceDictionary();
    if (services == nullptr)
        return;
    // The entry taken out of the dictionary is deleted here; delete accepts null.
    delete services->remove("RENDER_SERVICES");
}

bool isOtherRendererLoaded()
{
    TvRxDictionary* services = tvrxServiceDictionary();
    return services != nullptr && services->has("LMVR_SERVICES");
}

bool landscapeServiceRegistered()
{
    TvRxDictionary* services = tvrxServiceDictionary();
    return services != nullptr && services->has("LSOBJ_SERVICES");
}

void openMessageFiles(StartupSteps& steps)
{
    initProgramNames();
    steps.done(freeProgramNames);

    createRenderWindow();
    steps.done(destroyRenderWindow);

    // The name is copied into a string because the buffer setlocale answers may be overwritten by
    // the next setlocale call, and the undo needs the old name much later.
    std::string previousLocale = std::setlocale(LC_ALL, nullptr) != nullptr ? std::setlocale(LC_ALL, nullptr) : "C";
    // The system's own code page for texts, the "C" locale for numbers.
    if (std::setlocale(LC_ALL, "") == nullptr)
        std::setlocale(LC_ALL, "C");
    // This must follow the LC_ALL call, which also sets the numeric category. Under a
    // decimal-comma locale the C library would otherwise print 0.5 as "0,5" and stop reading "0.5"
    // at the point.
    std::setlocale(LC_NUMERIC, "C");
    steps.done([previousLocale] { std::setlocale(LC_ALL, previousLocale.c_str()); });

    std::string catalogName = std::string(baseName()) + ".xmx";
    std::string catalogPath = findFile(catalogName);
    if (catalogPath.empty()) {
        // The catalogue is not open: a literal text.
        tvutPrintf("Can't find external message file %s.\n", catalogName.c_str());
        // The lines after an abort use the path that was just found empty, so they rely on this
        // call not returning.
        abortToRecoveryPoint(0);
    }
    // From here on msgPrint has its texts, which is why the checks for another renderer and for
    // the dialog file come after this step.
    xmfOpenCatalog(catalogPath.c_str(), catalogErrorAbort);
    steps.done(msgCatalogClose);

    if (isOtherRendererLoaded()) {
        msgPrint(83, 91, displayName());
        abortToRecoveryPoint(0);
    }

    std::string dclName = std::string(baseName()) + ".dcl";
    std::string dclPath = findFile(dclName);
    if (dclPath.empty()) {
        msgPrint(83, 82, dclName);
        abortToRecoveryPoint(0);
    }
    if (kex_load_dialog(dclPath.c_str(), &dialogFile) != TV_NORMAL) {
        msgPrint(83, 83, dclName);
        abortToRecoveryPoint(0);
    }
    // The flag, not the handle, tells whether there is a dialog file to unload; moduleCleanup and
    // dialogFileHandle read it too.
    dialogLoaded = true;
    steps.done([] {
        kex_unload_dialog(dialogFile);
        dialogLoaded = false;
    });
}

void loadLandscapeLibrary()
{
    std::string lliName = std::string(baseName()) + ".lli";
    std::string lliPath = findFile(lliName);
    if (lliPath.empty()) {
        msgPrint(84, 1, lliName);
        abortToRecoveryPoint(0);
    }
    lliParse(lliPath.c_str());
}

// Loads the landscape module from the module's own folder or, through the
// host, from the folders of loaded modules and the program's folder; never
// from the search path, which holds the drawing's folder.
bool loadLandscapeModule()
{
    static const char moduleName[] = "tvLsObj.tvx";
    // Start-up gets here before any drawing is loaded, so the directory has to be determined now
    // and not left to onLoadDrawing.
    getModuleDirectory();
    if (!moduleDirectory().empty()) {
        std::string own = moduleDirectory() + moduleName;
        // Opened just to see whether the file exists, and closed before the host loads it. When it
        // exists, the result of that load is final: the bare name is tried when the folder is
        // unknown or does not hold the file.
        if (std::FILE* f = std::fopen(own.c_str(), "rb")) {
            std::fclose(f);
            return tvrxLoadModule(own.c_str(), false, false);
        }
    }
    return tvrxLoadModule(moduleName, false, false);
}

void connectLandscapeService(StartupSteps& steps)
{
    tvrxRegisterService("RENDER_SERVICES");
    steps.done(removeRenderService);
    hooks.newPlant = nullptr;
    hooks.objectIsAPlant = nullptr;
    hooks.renderPlant = nullptr;
    if (!landscapeServiceRegistered()) {
        // A landscape module that cannot be loaded does not abort start-up. The message is
        // printed, the plant test and plant render stay null, and the renderer goes on without
        // them.
        if (!loadLandscapeModule()) {
            msgPrint(84, 2, displayName());
            return;
        }
        msgPrint(84, 3);
    }
    // The symbols are looked up in the same way whether the service was registered before or has
    // just been loaded.
    hooks.newPlant = reinterpret_cast<TvLsNewPlantFn>(tvrxGetServiceSymbolAddr("LSOBJ_SERVICES", "newPlant"));
    hooks.objectIsAPlant =
        reinterpret_cast<TvLsObjectIsAPlantFn>(tvrxGetServiceSymbolAddr("LSOBJ_SERVICES", "objectIsAPlant"));
    hooks.renderIsHere =
        reinterpret_cast<TvLsRenderIsHereFn>(tvrxGetServiceSymbolAddr("LSOBJ_SERVICES", "renderIsHere"));
    hooks.renderPlant = reinterpret_cast<TvLsRenderPlantFn>(tvrxGetServiceSymbolAddr("LSOBJ_SERVICES", "renderPlant"));
}

}  // namespace

LandscapePlantTest landscapeObjectIsAPlant() { return hooks.objectIsAPlant; }

LandscapePlantRender landscapePlantRender() { return hooks.renderPlant; }

// The caller keeps the answer and passes it back to this function to restore the former test.
LandscapePlantTest landscapePlantTestReplace(LandscapePlantTest test)
{
    LandscapePlantTest replaced = hooks.objectIsAPlant;
    hooks.objectIsAPlant = test;
    return replaced;
}

LandscapePlantRender landscapePlantRenderReplace(LandscapePlantRender render)
{
    LandscapePlantRender replaced = hooks.renderPlant;
    hooks.renderPlant = render;
    return replaced;
}

namespace {

void removeDatabaseReactor() { renderReactorDetach(); }

// Releases what start-up and rendering hold, without the undo list, which is empty once start-up
// has committed. The dialog flag is tested so that a file already unloaded is not unloaded again.
void moduleCleanup()
{
    destroyRenderWindow();
    if (dialogLoaded) {
        kex_unload_dialog(dialogFile);
        dialogLoaded = false;
    }
    removeDatabaseReactor();
    renderSelectionFree();
    resetRenderOutputState();
    outputData.keepRenderConfig = 0;
    closeOutputDrivers();
    drawingListsReset();
    lightTableFree();
    renderStatsReset();
    msgCatalogClose();
    freeDrawingRecord();
    freeProgramNames();
    // Without this, onLoadDrawing would skip the per-drawing set-up after the module is loaded
    // again.
    setDrawingSetUpFlag(false);
    // What the module keeps once per life starts again at the next load.
    internalErrorReset();
    codePageClassReset();
}

}  // namespace

void moduleInitialise(void* application)
{
    // Declared first, so that it outlives the work below. Until commit() is reached, leaving this
    // function runs the recorded undos.
    StartupSteps steps;
    tvrxRegisterAppMDIAware(application);

    TvApDocManager* documents = tvapDocManager();
    TvApDocument* current = documents != nullptr ? documents->curDocument() : nullptr;
    createDocStateManager(current);
    steps.done(destroyDocStateManager);
    docStateSelect(current);

    // Must precede the landscape steps, which build file names from the program names and report
    // through the catalogue.
    openMessageFiles(steps);

    loadLandscapeLibrary();
    connectLandscapeService(steps);
    setResourceInstance(moduleInstance());

    tvrxUnlockApplication(application);
    registerDemandLoad();

    if (hooks.renderIsHere != nullptr) {
        hooks.renderIsHere(tvedGetAppName());
        // The service is looked up again at undo time: if the landscape module has gone, the
        // pointer would lead into unloaded code. moduleUnload makes the same test.
        steps.done([] {
            if (hooks.renderIsHere != nullptr && landscapeServiceRegistered())
                hooks.renderIsHere(nullptr);
        });
    }
    registerCommands();
    steps.done(removeCommands);

    // Start-up is complete; from now on moduleUnload takes these steps back.
    steps.commit();
    firstLoad = true;
    started = true;
}

// The per-drawing set-up of the first drawing load: true when every step
// finished. A step that cannot finish ends its own call (an internal
// error), which refuses only the drawing.
bool initDrawingState()
{
    return runAtRecoveryPoint([] {
        drawingStateInit();
        renderConfigInit();
        viewStateInit();
    });
}

void onLoadDrawing()
{
    if (!drawingSetUpFlag()) {
        getModuleDirectory();
        if (!initDrawingState()) {
            msgPrint(83, 4, "RX4_RENDER");
            abortToRecoveryPoint(0);
        }
        // Set after the set-up has succeeded, so a drawing that was refused leaves the flag clear
        // and the next load tries the whole set-up again.
        setDrawingSetUpFlag(true);
    }
    // With SDI non-zero the host holds one drawing at a time, so a later load replaces the drawing
    // and the state of the old one must go. An unreadable SDI counts as 0.
    if (!firstLoad && sysvarShort("SDI", 0) != 0)
        resetForNewDrawing();
    firstLoad = false;
    // Runs at each drawing load, outside the set-up flag; onUnloadDrawing takes back the symbol
    // put below.
    registerFunctions();
    putRenderSymbol(1);
}

void onUnloadDrawing() { putRenderSymbol(0); }

void moduleUnload()
{
    if (docStateManager() != nullptr)
        destroyDocStateManager();
    removeCommands();
    // The landscape module is told while the hooks are still set. Clearing them afterwards makes
    // landscapeObjectIsAPlant and landscapePlantRender answer null.
    if (landscapeServiceRegistered() && hooks.renderIsHere != nullptr)
        hooks.renderIsHere(nullptr);
    hooks = LandscapeHooks{};
    moduleCleanup();
    removeRenderService();
    started = false;
}

void getModuleDirectory()
{
    char path[4096] = "";
    HINSTANCE instance = moduleInstance();
    // Cleared before the query, so a failure leaves an empty directory and not the one of an
    // earlier call; loadLandscapeModule tests for empty.
    moduleDir.clear();
    if (instance == nullptr || GetModuleFileNameA(instance, path, sizeof path) == 0)
        return;
    std::string p = path;
    // The separator stays, so a file name can be appended directly: "C:\Apps\tvRender.tvx" gives
    // "C:\Apps\". The colon covers a path without a backslash, where "C:tvRender.tvx" gives "C:".
    std::size_t cut = p.find_last_of("/\\:");
    if (cut != std::string::npos)
        moduleDir = p.substr(0, cut + 1);
}

const std::string& moduleDirectory() { return moduleDir; }

bool moduleStarted() { return started; }

// After an unload dialogFile still holds the old number; the flag keeps it from being handed out.
int dialogFileHandle() { return dialogLoaded ? dialogFile : 0; }
