// Commands, functions and demand-load entries, all from the function table.
#include "shell/registration.h"

#include <string>

#include "renderwindow/renderwindow.h"
#include "shell/functiontable.h"
#include "shell/msgprint.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "w32/afxwin.h"

namespace {

constexpr const char* commandGroup = "TVRL_RENDER";
constexpr const char* appKey = "TvrlRender";
constexpr const char* appsFragment = "\\CorvaneApps";

// The command does nothing itself: its work runs in the host-callable
// function of the same name.
void emptyCommand() {}

// The class is looked up on the first call only, while the registry entry is fetched each time.
// The kind test has to precede the static_cast; an object of another class under that key gives
// null, and registering or removing commands then does nothing.
TvEdCommandStack* commandStack()
{
    static TvRxClass* stackClass = tvrxClassByName("TvEdCommandStack");
    TvRxDictionary* registry = tvrxSysRegistry();
    TvRxObject* found = registry != nullptr ? registry->at("TVRL_REGISTERED_COMMANDS") : nullptr;
    if (found == nullptr || stackClass == nullptr || !found->isKindOf(stackClass))
        return nullptr;
    return static_cast<TvEdCommandStack*>(found);
}

using DefunExFn = int (*)(const char*, const char*, int);
// 0 means looked up and not found, 1 found, so even a failed lookup is not repeated.
int defunExState = -1;  // -1 not looked up yet
DefunExFn defunEx = nullptr;

HINSTANCE resourceInstance = nullptr;
HINSTANCE savedResourceHandle = nullptr;

void setText(HKEY key, const char* name, const char* value)
{
    std::string v = value;
    // REG_SZ data includes the terminator, hence the + 1: "abc" is stored as 4 bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
}

}  // namespace

void registerCommands()
{
    TvEdCommandStack* stack = commandStack();
    if (stack == nullptr)
        return;
    for (int i = 0; i < functionTableCount(); ++i) {
        const char* name = functionAt(i).globalName;
        stack->addCommand(commandGroup, name, name, TV_CMD_MODAL, emptyCommand, nullptr, -1, nullptr, nullptr);
    }
}

void removeCommands()
{
    if (TvEdCommandStack* stack = commandStack())
        stack->removeGroup(commandGroup);
}

// Stops at the first name the host refuses; rows defined before it stay defined. With tvedDefunEx
// one call takes both names of a row. Without it tvedDefun runs twice with the same code, so that
// the global and the local name both reach the same function.
int registerFunctions()
{
    if (defunExState < 0) {
        // A null module name means the executable of the process, so the export is looked for
        // there. Finding it at run time lets the module load in a host that does not have it.
        defunEx = reinterpret_cast<DefunExFn>(GetProcAddress(GetModuleHandleA(nullptr), "tvedDefunEx"));
        defunExState = defunEx != nullptr ? 1 : 0;
    }
    for (int i = 0; i < functionTableCount(); ++i) {
        const FunctionTableEntry& row = functionAt(i);
        const char* local = msgGet(83, row.localNameMessage);
        short code = static_cast<short>(row.functionCode);
        if (defunEx != nullptr) {
            if (defunEx(row.globalName, local, code) == 0) {
                msgPrint(83, 31, row.globalName);
                return TV_ERROR;
            }
            continue;
        }
        if (tvedDefun(row.globalName, code) != TV_NORMAL) {
            msgPrint(83, 31, row.globalName);
            return TV_ERROR;
        }
        if (tvedDefun(local, code) != TV_NORMAL) {
            msgPrint(83, 31, local);
            return TV_ERROR;
        }
    }
    return 1;
}

// Creates or opens the application key and its four subkeys. A subkey that cannot be opened is
// skipped without a message and the others are still written.
void registerDemandLoad()
{
    // Every name first: a catalogue error ends the start-up here, before a
    // key is open or half written and before the resource handle is
    // switched.
    char names[hostFunctionRows][2][nameBufferSize];
    for (int i = 0; i < functionTableCount(); ++i)
        functionNamesAt(i, names[i][0], names[i][1]);

    // The same path serves tvrxRegisterApp and, with appKey added, the direct registry writes
    // below, so both must be changed together.
    std::string apps = std::string(tvrxProductKey()) + appsFragment;
    tvrxRegisterApp(TVRX_LOAD_ON_PROXY | TVRX_LOAD_ON_COMMAND | TVRX_LOAD_ON_REQUEST, appKey, apps.c_str(), 2, false);

    resourceOverrideBegin();
    HKEY app = nullptr;
    DWORD disposition = 0;
    std::string path = apps + "\\" + appKey;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                        path.c_str(),
                        0,
                        nullptr,
                        REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS,
                        nullptr,
                        &app,
                        &disposition) != ERROR_SUCCESS) {
        // This early way out needs its own restore, or the window library would keep the module's
        // handle after the call.
        resourceOverrideEnd();
        return;
    }
    HKEY sub = nullptr;
    if (RegCreateKeyExA(
            app, "Commands", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub, &disposition) ==
        ERROR_SUCCESS) {
        for (int i = 0; i < functionTableCount(); ++i)
            setText(sub, names[i][0], names[i][1]);
        RegCloseKey(sub);
    }
    if (RegCreateKeyExA(app, "Groups", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &sub, &disposition) ==
        ERROR_SUCCESS) {
        setText(sub, commandGroup, commandGroup);
        RegCloseKey(sub);
    }
    if (RegCreateKeyExA(
            app, "Loader", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub, &disposition) ==
        ERROR_SUCCESS) {
        char modulePath[513] = "";
        HMODULE self = findModuleInstance();
        // A length of 0 means the path could not be read; MODULE is then left as an earlier
        // start-up wrote it.
        if (self != nullptr && GetModuleFileNameA(self, modulePath, sizeof modulePath) > 0)
            setText(sub, "MODULE", modulePath);
        RegCloseKey(sub);
    }
    if (RegCreateKeyExA(
            app, "Name", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub, &disposition) ==
        ERROR_SUCCESS) {
        setText(sub, commandGroup, commandGroup);
        RegCloseKey(sub);
    }
    RegCloseKey(app);
    resourceOverrideEnd();
}

void setResourceInstance(HINSTANCE instance) { resourceInstance = instance; }

// There is one saved handle, so begin and end must come in pairs and not nest: a second begin
// would save the module's own handle over the original. setResourceInstance has to run first,
// since whatever it stored is what gets installed here.
void resourceOverrideBegin()
{
    if (AFX_MODULE_STATE* state = AfxGetModuleState()) {
        savedResourceHandle = state->m_hCurrentResourceHandle;
        state->m_hCurrentResourceHandle = resourceInstance;
    }
}

void resourceOverrideEnd()
{
    if (AFX_MODULE_STATE* state = AfxGetModuleState())
        state->m_hCurrentResourceHandle = savedResourceHandle;
}
