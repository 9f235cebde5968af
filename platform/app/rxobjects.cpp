// The host's object model: objects with class descriptors, dictionaries,
// the system registry and its services.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tvrx.h"

namespace {

char* dupText(const char* text)
{
    text = text ? text : "";
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

// ---- objects and classes ---------------------------------------------------

TvRxObject::~TvRxObject() = default;

TvRxClass* TvRxObject::desc()
{
    static TvRxClass* cls = new TvRxClass("TvRxObject", nullptr);
    return cls;
}

TvRxClass* TvRxObject::isA() const { return desc(); }

bool TvRxObject::isKindOf(const TvRxClass* cls) const { return cls && isA() && isA()->isDerivedFrom(cls); }

TvRxClass::TvRxClass(const char* name, TvRxClass* parent) : name_(dupText(name)), parent_(parent) {}

TvRxClass::~TvRxClass() { std::free(name_); }

TvRxClass* TvRxClass::desc()
{
    static TvRxClass* cls = new TvRxClass("TvRxClass", TvRxObject::desc());
    return cls;
}

TvRxClass* TvRxClass::isA() const { return desc(); }

const char* TvRxClass::name() const { return name_; }

TvRxClass* TvRxClass::myParent() const { return parent_; }

bool TvRxClass::isDerivedFrom(const TvRxClass* other) const
{
    for (const TvRxClass* c = this; c; c = c->parent_)
        if (c == other)
            return true;
    return false;
}

// ---- dictionaries ------------------------------------------------------------

struct TvRxDictionary::Entries {
    std::vector<std::pair<std::string, TvRxObject*>> items;
};

TvRxDictionary::TvRxDictionary() : entries_(new Entries) {}

TvRxDictionary::~TvRxDictionary() { delete entries_; }

TvRxClass* TvRxDictionary::desc()
{
    static TvRxClass* cls = new TvRxClass("TvRxDictionary", TvRxObject::desc());
    return cls;
}

TvRxClass* TvRxDictionary::isA() const { return desc(); }

TvRxObject* TvRxDictionary::at(const char* key) const
{
    if (!key)
        return nullptr;
    for (const auto& item : entries_->items)
        if (item.first == key)
            return item.second;
    return nullptr;
}

bool TvRxDictionary::has(const char* key) const
{
    if (!key)
        return false;
    for (const auto& item : entries_->items)
        if (item.first == key)
            return true;
    return false;
}

TvRxObject* TvRxDictionary::atPut(const char* key, TvRxObject* object)
{
    if (!key)
        return nullptr;
    for (auto& item : entries_->items) {
        if (item.first == key) {
            TvRxObject* old = item.second;
            item.second = object;
            return old;
        }
    }
    entries_->items.emplace_back(key, object);
    return nullptr;
}

TvRxObject* TvRxDictionary::remove(const char* key)
{
    if (!key)
        return nullptr;
    for (auto it = entries_->items.begin(); it != entries_->items.end(); ++it) {
        if (it->first == key) {
            TvRxObject* object = it->second;
            entries_->items.erase(it);
            return object;
        }
    }
    return nullptr;
}

uint32_t TvRxDictionary::numEntries() const { return static_cast<uint32_t>(entries_->items.size()); }

const char* TvRxDictionary::keyAt(uint32_t index) const
{
    return index < entries_->items.size() ? entries_->items[index].first.c_str() : nullptr;
}

TvRxObject* TvRxDictionary::objectAt(uint32_t index) const
{
    return index < entries_->items.size() ? entries_->items[index].second : nullptr;
}

// ---- services ------------------------------------------------------------------

TvRxService::TvRxService(const char* name, void* module) : name_(dupText(name)), module_(module) {}

TvRxService::~TvRxService() { std::free(name_); }

TvRxClass* TvRxService::desc()
{
    static TvRxClass* cls = new TvRxClass("TvRxService", TvRxObject::desc());
    return cls;
}

TvRxClass* TvRxService::isA() const { return desc(); }

const char* TvRxService::name() const { return name_; }

void* TvRxService::module() const { return module_; }

TvRxClass* TvEdCommandStack::desc()
{
    static TvRxClass* cls = new TvRxClass("TvEdCommandStack", TvRxObject::desc());
    return cls;
}

TvRxClass* TvEdCommandStack::isA() const { return desc(); }

namespace tvplat {
TvEdCommandStack* commandStack();
}

namespace {

struct Registry {
    TvRxDictionary root;
    TvRxDictionary services;
    TvRxDictionary classes;

    Registry()
    {
        root.atPut("ServiceDictionary", &services);
        root.atPut("ClassDictionary", &classes);
        root.atPut("TVRL_REGISTERED_COMMANDS", tvplat::commandStack());
        for (TvRxClass* cls : {TvRxObject::desc(),
                               TvRxClass::desc(),
                               TvRxDictionary::desc(),
                               TvRxService::desc(),
                               TvEdCommandStack::desc(),
                               TvApDocument::desc(),
                               TvApDocManager::desc(),
                               TvApDocManagerReactor::desc(),
                               TvDbDatabase::desc(),
                               TvDbDatabaseReactor::desc()})
            classes.atPut(cls->name(), cls);
    }
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

TvRxDictionary* tvrxSysRegistry() { return &registry().root; }

TvRxDictionary* tvrxServiceDictionary() { return &registry().services; }

TvRxClass* tvrxClassByName(const char* name)
{
    TvRxObject* object = registry().classes.at(name);
    return object && object->isKindOf(TvRxClass::desc()) ? static_cast<TvRxClass*>(object) : nullptr;
}

TvRxService* tvrxRegisterService(const char* name)
{
    if (!name || !*name || registry().services.has(name))
        return nullptr;
    auto* service = new TvRxService(name, tvplat::callingModule());
    registry().services.atPut(name, service);
    tvplat::tracef(tvplat::TraceService, "service %s registered", name);
    return service;
}

void* tvrxGetServiceSymbolAddr(const char* serviceName, const char* symbol)
{
    TvRxObject* object = registry().services.at(serviceName);
    if (!object || !object->isKindOf(TvRxService::desc()) || !symbol)
        return nullptr;
    auto* module = static_cast<tvplat::ModuleRecord*>(static_cast<TvRxService*>(object)->module());
    if (!module || !tvplat::moduleByHandle(module) || !module->handle)
        return nullptr;
    return ::dlsym(module->handle, symbol);
}

namespace tvplat {

std::vector<std::string> dropServicesOf(ModuleRecord* module)
{
    std::vector<std::string> names;
    TvRxDictionary& services = registry().services;
    for (uint32_t i = 0; i < services.numEntries();) {
        TvRxObject* object = services.objectAt(i);
        if (object && object->isKindOf(TvRxService::desc()) && static_cast<TvRxService*>(object)->module() == module) {
            names.push_back(services.keyAt(i));
            delete services.remove(names.back().c_str());
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace tvplat
