// Tavrel host interface: the drawing database. Each document has one
// database; the host's services name the working one.
#pragma once

#include "tv/tvrx.h"

class TvDbObject;
class TvDbDatabase;

// Notifications of changes to a database's objects.
class TV_EXPORT TvDbDatabaseReactor : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    virtual void objectAppended(const TvDbDatabase* database, const TvDbObject* object);
    virtual void objectModified(const TvDbDatabase* database, const TvDbObject* object);
    virtual void objectErased(const TvDbDatabase* database, const TvDbObject* object, bool erased);
};

class TV_EXPORT TvDbDatabase : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // Reactors are told in the order they were added; adding one twice
    // adds it once; removing one that is not there does nothing.
    virtual void addReactor(TvDbDatabaseReactor* reactor) = 0;
    virtual void removeReactor(TvDbDatabaseReactor* reactor) = 0;
};

// The host's services to the database side.
class TV_EXPORT TvDbHostServices {
public:
    virtual ~TvDbHostServices();
    // The database of the current document; null while none is open.
    virtual TvDbDatabase* workingDatabase() const = 0;
};

TV_BEGIN_C
TV_EXPORT TvDbHostServices* tvdbHostServices(void);

// An entity's list with the extended data of the applications named in
// apps (a list of texts; "*" names every application); null when the
// entity does not exist. The caller releases the list.
TV_EXPORT tvResbuf* tvdbEntGetX(const tvdsName* entity, const tvResbuf* apps);
// The same without extended data.
TV_EXPORT tvResbuf* tvdbEntGet(const tvdsName* entity);
TV_END_C
