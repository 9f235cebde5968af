// Tavrel host interface: the extension interface. The entry protocol of a
// loadable module, services, the system registry with its dictionaries and
// class descriptors, the command stack, demand-load registration, module
// loading.
#pragma once

#include "tv/tvcore.h"

// ---- the entry protocol ---------------------------------------------------
// A module exports, with C linkage:
//   int tvrxEntryPoint(int message, void* packet);   the host's entry
//   int tvrxGetApiVersion(void);                      TVRX_API_VERSION it was built for
// The host refuses a module whose version differs, sends TVRX_INITIALISE
// (the packet is the host's application handle; the module registers
// itself and its services), then TVRX_DRAWING_LOADED for each open document,
// TVRX_INVOKE when one of the module's functions is invoked,
// TVRX_DRAWING_UNLOADED when a document's drawing goes away and TVRX_UNLOAD
// when the module is unloaded. A module that answers TVRX_RET_ERROR to
// TVRX_INITIALISE is unloaded at once.
enum {
    TVRX_INITIALISE = 1,
    TVRX_UNLOAD = 2,
    TVRX_DRAWING_LOADED = 3,
    TVRX_DRAWING_UNLOADED = 4,
    TVRX_INVOKE = 5,
};
enum {
    TVRX_RET_OK = 0,
    TVRX_RET_ERROR = 3,
};
#define TVRX_API_VERSION 1

typedef int (*TvRxEntryPointFn)(int message, void* packet);
typedef int (*TvRxApiVersionFn)(void);
// A command's handler.
typedef void (*TvRxFunctionPtr)(void);

// ---- objects and class descriptors ----------------------------------------------
class TvRxClass;

// The base of the host's objects. Deleting one through this base runs the
// derived destructor; objects a module derives from host classes are freed
// by the module.
class TV_EXPORT TvRxObject {
public:
    virtual ~TvRxObject();
    // The object's class descriptor.
    virtual TvRxClass* isA() const;
    // True when the object's class is cls or derives from it.
    bool isKindOf(const TvRxClass* cls) const;
    static TvRxClass* desc();
};

// A class descriptor, found by name in the "ClassDictionary".
class TV_EXPORT TvRxClass : public TvRxObject {
public:
    TvRxClass(const char* name, TvRxClass* parent);
    ~TvRxClass() override;
    TvRxClass* isA() const override;
    const char* name() const;
    TvRxClass* myParent() const;
    bool isDerivedFrom(const TvRxClass* other) const;
    static TvRxClass* desc();

private:
    char* name_;
    TvRxClass* parent_;
};

// A dictionary of objects by text key (keys compared as they stand). The
// dictionary owns nothing: remove() hands the object back to the caller.
class TV_EXPORT TvRxDictionary : public TvRxObject {
public:
    TvRxDictionary();
    ~TvRxDictionary() override;
    TvRxClass* isA() const override;
    static TvRxClass* desc();

    // The object under key, null when none.
    TvRxObject* at(const char* key) const;
    bool has(const char* key) const;
    // Puts object under key and answers the object it replaced (or null).
    TvRxObject* atPut(const char* key, TvRxObject* object);
    // Takes the entry out and answers its object (null when there was none).
    TvRxObject* remove(const char* key);
    uint32_t numEntries() const;
    // The entries in the order they were first put (index below
    // numEntries()).
    const char* keyAt(uint32_t index) const;
    TvRxObject* objectAt(uint32_t index) const;

private:
    struct Entries;
    Entries* entries_;
};

// A named service. A service registered by a module leads to that module's
// exported symbols (tvrxGetServiceSymbolAddr).
class TV_EXPORT TvRxService : public TvRxObject {
public:
    explicit TvRxService(const char* name, void* module);
    ~TvRxService() override;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    const char* name() const;
    // The host's record of the module that registered the service.
    void* module() const;

private:
    char* name_;
    void* module_;
};

// Command flags.
enum {
    TV_CMD_MODAL = 1,
    TV_CMD_TRANSPARENT = 2,
};

// The host's command stack, the object "TVRL_REGISTERED_COMMANDS" of the
// system registry. Commands are found by global or local name without
// regard to case.
class TV_EXPORT TvEdCommandStack : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // Adds a command to a group. Answers 0, or 1 when the group already has
    // a command of that global name, 2 for a missing name or handler.
    virtual int addCommand(const char* groupName, const char* globalName, const char* localName, int flags,
                           TvRxFunctionPtr handler, void* uiContext = nullptr, int helpContextId = -1,
                           void* resourceHandle = nullptr, void* commandOut = nullptr) = 0;
    // Removes a group and its commands. Answers 0, or 1 when there was no
    // such group.
    virtual int removeGroup(const char* groupName) = 0;
    // True when a command of that name is registered; its group and
    // handler are given back when asked for.
    virtual bool lookupCommand(const char* name, const char** groupName = nullptr,
                               TvRxFunctionPtr* handler = nullptr) const = 0;
};

TV_BEGIN_C

// The root dictionary. Its entries: "ServiceDictionary" (a TvRxDictionary
// of TvRxService), "ClassDictionary" (a TvRxDictionary of TvRxClass) and
// "TVRL_REGISTERED_COMMANDS" (the TvEdCommandStack).
TV_EXPORT TvRxDictionary* tvrxSysRegistry(void);
// Its "ServiceDictionary", for short.
TV_EXPORT TvRxDictionary* tvrxServiceDictionary(void);
// The descriptor of a class by name (the "ClassDictionary" entry), or null.
TV_EXPORT TvRxClass* tvrxClassByName(const char* name);

// Registers a service under name for the module being called and answers
// it; null when a service of that name exists already. The service stays
// in the "ServiceDictionary" until someone removes and deletes it; the
// host drops services left behind by a module when it unloads.
TV_EXPORT TvRxService* tvrxRegisterService(const char* name);
// Address of an exported symbol of the module that registered the
// service; null when the service or the symbol does not exist.
TV_EXPORT void* tvrxGetServiceSymbolAddr(const char* serviceName, const char* symbol);

// Loads a module and sends it TVRX_INITIALISE (and TVRX_DRAWING_LOADED for the open
// documents). A path with a folder is loaded as it stands. A bare file name
// is looked for only in the folders of the modules already loaded (the
// caller's own folder among them) and then in the host's program folder;
// never on the drawing's folder or the general search path, so that a file
// planted beside a drawing cannot run. Answers true when the module is
// loaded (or already was), false when it is not found, is not a module of
// this host, or refused its start-up. printIt prints the failure; asCmd
// has no effect in this host.
TV_EXPORT bool tvrxLoadModule(const char* path, bool printIt, bool asCmd);
// Sends TVRX_UNLOAD and unloads the module (by path or file name).
TV_EXPORT bool tvrxUnloadModule(const char* path, bool asCmd);

// Marks the application as able to work with several documents.
TV_EXPORT int tvrxRegisterAppMDIAware(void* appId);
// Lets the host unload the application again later. True when the
// application handle names a module being initialised or loaded.
TV_EXPORT bool tvrxUnlockApplication(void* appId);

// Demand loading: writes the application's load reasons under the host's
// "Applications" key of the product key, with the registry path of its own
// keys. True when written.
enum {
    TVRX_LOAD_ON_PROXY = 1,
    TVRX_LOAD_ON_STARTUP = 2,
    TVRX_LOAD_ON_COMMAND = 4,
    TVRX_LOAD_ON_REQUEST = 8,
};
TV_EXPORT bool tvrxRegisterApp(int loadReasons, const char* appKey, const char* regPath, int commandsFlag,
                               bool currentUser);
// The product key of the host: "Software\Corvane\Tavrel\R1".
TV_EXPORT const char* tvrxProductKey(void);

TV_END_C
