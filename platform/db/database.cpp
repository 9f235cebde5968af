// The drawing database of each document, and the calls that reach it.
#include "db/database.h"

#include <algorithm>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tved.h"

namespace tvplat {

void Database::addReactor(TvDbDatabaseReactor* reactor)
{
    if (!reactor)
        return;
    for (const Entry& e : reactors_)
        if (e.reactor == reactor)
            return;
    reactors_.push_back({reactor, callingModule()});
}

void Database::removeReactor(TvDbDatabaseReactor* reactor)
{
    reactors_.erase(std::remove_if(reactors_.begin(), reactors_.end(),
                                   [&](const Entry& e) { return e.reactor == reactor; }),
                    reactors_.end());
}

int Database::dropReactorsOf(ModuleRecord* module)
{
    size_t before = reactors_.size();
    reactors_.erase(std::remove_if(reactors_.begin(), reactors_.end(),
                                   [&](const Entry& e) { return e.owner == module; }),
                    reactors_.end());
    return static_cast<int>(before - reactors_.size());
}

int dropDatabaseReactorsOf(ModuleRecord* module)
{
    int dropped = 0;
    for (Document* document : documents())
        dropped += document->db().dropReactorsOf(module);
    return dropped;
}

}  // namespace tvplat

namespace {

class HostServices : public TvDbHostServices {
public:
    TvDbDatabase* workingDatabase() const override
    {
        tvplat::Document* document = tvplat::currentDoc();
        return document ? document->database() : nullptr;
    }
};

}  // namespace

TvRxClass* TvDbDatabase::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbDatabase", TvRxObject::desc());
    return cls;
}

TvRxClass* TvDbDatabase::isA() const
{
    return desc();
}

TvRxClass* TvDbDatabaseReactor::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbDatabaseReactor", TvRxObject::desc());
    return cls;
}

TvRxClass* TvDbDatabaseReactor::isA() const
{
    return desc();
}

void TvDbDatabaseReactor::objectAppended(const TvDbDatabase*, const TvDbObject*) {}
void TvDbDatabaseReactor::objectModified(const TvDbDatabase*, const TvDbObject*) {}
void TvDbDatabaseReactor::objectErased(const TvDbDatabase*, const TvDbObject*, bool) {}

TvDbHostServices::~TvDbHostServices() = default;

TvDbHostServices* tvdbHostServices()
{
    static HostServices services;
    return &services;
}

// The database has no entities yet, so no name names one.
tvResbuf* tvdbEntGetX(const tvdsName* entity, const tvResbuf* apps)
{
    tvplat::setErrno(TV_ERRNO_BAD_NAME);
    return nullptr;
}

tvResbuf* tvdbEntGet(const tvdsName* entity)
{
    return tvdbEntGetX(entity, nullptr);
}
