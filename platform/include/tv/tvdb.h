// Tavrel host interface: the drawing database. Each document has one
// database: entities in model space, paper space and block definitions,
// the symbol tables, dictionaries, extended data by registered
// application. Entities are reached by name (two words, stable for the
// session, still valid for an erased entity) through the C calls below, or
// opened as objects through their object ids.
#pragma once

#include "tv/tvrx.h"

class TvDbObject;
class TvDbDatabase;

// Status of the database-object calls: 0 is success.
enum TvDbStatus {
    tvdbOk = 0,
    tvdbNullObjectId = 1,     // no object named
    tvdbInvalidObjectId = 2,  // the name names no object of this drawing
    tvdbWasErased = 3,        // the object is erased
    tvdbOnLockedLayer = 4,    // the entity is on a locked layer: no write
    tvdbNotAnEntity = 5,      // the object is not an entity
    tvdbWasOpenForWrite = 6,  // the object is open for write already
    tvdbNotOpenForWrite = 7,  // a change to an object opened for read
    tvdbKeyNotFound = 8,      // no entry of that name or key
    tvdbInvalidExtents = 9,   // the entity has no geometric extents
    tvdbInvalidInput = 10,    // an argument is refused
    tvdbNotRegistered = 11,   // extended data of an application not in APPID
    tvdbXDataTooLarge = 12,   // extended data beyond the host's limit
};
// The host's text for a status ("eOnLockedLayer", ...); never null.
TV_BEGIN_C
TV_EXPORT const char* tvdbStatusText(int status);
TV_END_C

// Open modes.
enum TvDbOpenMode {
    tvdbForRead = 0,
    tvdbForWrite = 1,
    tvdbForNotify = 2,
};

// An object id: the same two words as the object's entity name.
struct TvDbObjectId {
    int32_t w[2];
    bool isNull() const { return w[0] == 0 && w[1] == 0; }
    bool operator==(const TvDbObjectId& o) const { return w[0] == o.w[0] && w[1] == o.w[1]; }
    bool operator!=(const TvDbObjectId& o) const { return !(*this == o); }
};

// An object of the database, opened with tvdbOpenTvDbObject and closed
// with close(), which also ends the object (the pointer is gone after it).
// Changes made while open for write take effect at close; the database's
// reactors hear of them then.
class TV_EXPORT TvDbObject : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    TvDbObjectId objectId() const;
    TvDbObjectId ownerId() const;
    TvDbDatabase* database() const;
    // The handle as hexadecimal text ("1F").
    const char* handle() const;
    bool isErased() const;
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    // Opened for read: now for write. tvdbOnLockedLayer and the like.
    int upgradeOpen();
    // Ends the open object. tvdbOk.
    int close();
    // The extended data of one application (null: every application) as
    // a list of items each application's data starting with (1001 name);
    // null when there is none. The caller releases the list.
    tvResbuf* xData(const char* application = nullptr) const;
    // Sets extended data: the data of each application named (1001) in
    // the list replaces that application's data; an application named
    // with no items removes its data; other applications are kept.
    int setXData(const tvResbuf* xdata);
    // Erases (or with false restores) the object.
    int erase(bool erasing = true);

    // The host's record of the open object.
    struct Open;
    explicit TvDbObject(Open* open);
    ~TvDbObject() override;

protected:
    Open* open_;
};

class TV_EXPORT TvDbEntity : public TvDbObject {
public:
    using TvDbObject::TvDbObject;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // The entity's layer name and colour number (0 by block, 256 by layer).
    const char* layer() const;
    int colorIndex() const;
    // The block table record that holds the entity (model space, paper
    // space or a block definition).
    TvDbObjectId blockId() const;
    // Minimum and maximum point of the entity's geometry, in the
    // coordinates of its block (world for model space).
    int getGeomExtents(double box[6]) const;
    // Asks the host to draw the entity again when it is closed: tvdbOk,
    // or tvdbNotOpenForWrite when it was opened for read.
    int recordGraphicsModified();
};

class TV_EXPORT TvDbBlockReference : public TvDbEntity {
public:
    using TvDbEntity::TvDbEntity;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // The block table record of the block inserted.
    TvDbObjectId blockTableRecord() const;
    void position(double point[3]) const;
};

class TV_EXPORT TvDbSymbolTableRecord : public TvDbObject {
public:
    using TvDbObject::TvDbObject;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    const char* getName() const;
};

class TV_EXPORT TvDbLayerTableRecord : public TvDbSymbolTableRecord {
public:
    using TvDbSymbolTableRecord::TvDbSymbolTableRecord;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    bool isLocked() const;
    bool isFrozen() const;
    bool isOff() const;
    // tvdbOk, or tvdbNotOpenForWrite.
    int setIsLocked(bool locked);
    int color() const;
};

class TvDbBlockTableRecordIterator;

class TV_EXPORT TvDbBlockTableRecord : public TvDbSymbolTableRecord {
public:
    using TvDbSymbolTableRecord::TvDbSymbolTableRecord;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // An iterator over the record's entities (main entities, in database
    // order, erased ones skipped). The caller deletes it.
    int newIterator(TvDbBlockTableRecordIterator** iterator) const;
};

class TV_EXPORT TvDbBlockTableRecordIterator {
public:
    virtual ~TvDbBlockTableRecordIterator();
    virtual void start() = 0;
    virtual bool done() const = 0;
    virtual void step() = 0;
    virtual int getEntityId(TvDbObjectId* id) const = 0;
};

class TvDbSymbolTableIterator;

// A symbol table ("LAYER", "BLOCK", ...), opened through the database.
class TV_EXPORT TvDbSymbolTable : public TvDbObject {
public:
    using TvDbObject::TvDbObject;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // The record of that name (compared without regard to case):
    // tvdbOk, or tvdbKeyNotFound.
    int getAt(const char* name, TvDbObjectId* id) const;
    bool has(const char* name) const;
    // An iterator over the records in table order. The caller deletes it.
    int newIterator(TvDbSymbolTableIterator** iterator) const;
};

class TV_EXPORT TvDbSymbolTableIterator {
public:
    virtual ~TvDbSymbolTableIterator();
    virtual void start() = 0;
    virtual bool done() const = 0;
    virtual void step() = 0;
    virtual int getRecordId(TvDbObjectId* id) const = 0;
};

// A dictionary of objects by text key (keys compared as they stand).
class TV_EXPORT TvDbDictionary : public TvDbObject {
public:
    using TvDbObject::TvDbObject;
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    int getAt(const char* key, TvDbObjectId* id) const;
    bool has(const char* key) const;
    uint32_t numEntries() const;
    // Puts an object under key (open for write): tvdbOk.
    int setAt(const char* key, const TvDbObjectId& id);
    // Takes the entry out and erases its object: tvdbOk or tvdbKeyNotFound.
    int remove(const char* key);
    // Gives an entry another key; its object stays as it is (so a table
    // built under a temporary key can take the place of one removed).
    // tvdbOk, tvdbKeyNotFound, or tvdbInvalidInput when the new key is
    // empty or taken.
    int renameEntry(const char* key, const char* newKey);
};

// Notifications of changes to a database's objects: the host's own
// commands and the calls below tell them, after the change.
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
    // The symbol tables: "LAYER", "BLOCK", "STYLE", "VIEW", "UCS", "APPID".
    virtual int getSymbolTable(const char* name, TvDbSymbolTable** table, int mode) = 0;
    int getBlockTable(TvDbSymbolTable** table, int mode) { return getSymbolTable("BLOCK", table, mode); }
    int getLayerTable(TvDbSymbolTable** table, int mode) { return getSymbolTable("LAYER", table, mode); }
    // The current layer's record (CLAYER).
    virtual TvDbObjectId clayer() const = 0;
    virtual TvDbObjectId namedObjectsDictionaryId() const = 0;
    // The record "*Model_Space" of the block table.
    virtual TvDbObjectId modelSpaceId() const = 0;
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

// ---- objects ----------------------------------------------------------------
// The object id of an entity or object name: tvdbOk, or tvdbNullObjectId
// and tvdbInvalidObjectId.
TV_EXPORT int tvdbGetObjectId(TvDbObjectId* id, const tvdsName* name);
TV_EXPORT int tvdbGetAdsName(tvdsName* name, TvDbObjectId id);
// Opens an object: the object answered is of its class (TvDbEntity,
// TvDbBlockReference, TvDbLayerTableRecord, TvDbDictionary, ...). For
// write: tvdbOnLockedLayer for an entity on a locked layer,
// tvdbWasOpenForWrite when it is open for write already. An erased object
// opens only with openErased.
TV_EXPORT int tvdbOpenTvDbObject(TvDbObject** object, TvDbObjectId id, int mode, bool openErased = false);
TV_END_C

// ---- entity lists -----------------------------------------------------------------
// An entity list is the entity's groups: (-1 name) (0 type) (5 handle)
// then the type's groups in ascending order of code; an entity in paper
// space has (67 1); a SEQEND has (-2 its main entity); a BLOCK table entry
// has (-2 its first entity). Extended data follows a (-3) item: for each
// application (1001 name) and its items (1000 text, 1002 "{" "}",
// 1004 chunk, 1005 handle, 1010 and 1011 points, 1040 and 1041 reals,
// 1070, 1071). Points are 3D; colours (62) 0 by block, 1-255, 256 by
// layer (absent: by layer). A list built with tvutBuildList gives its type
// as TVT_DXF0 (5020), since a code of 0 ends tvutBuildList's arguments.
TV_BEGIN_C

// An entity's list with the extended data of the applications named in
// apps (a list of texts; "*" names every application); null when the
// entity does not exist or is erased. The caller releases the list.
TV_EXPORT tvResbuf* tvdbEntGetX(const tvdsName* entity, const tvResbuf* apps);
// The same without extended data.
TV_EXPORT tvResbuf* tvdbEntGet(const tvdsName* entity);

// Makes an entity from a list; (8) absent puts it on CLAYER (a layer that
// does not exist is made). Complex entities come in several calls:
//   BLOCK ... ENDBLK       a block definition: every entity made between
//                          goes into it; ENDBLK answers TV_KWORD and the
//                          block's name is the input tvedGetInput answers;
//   INSERT (66 1) ATTRIB ... SEQEND, POLYLINE VERTEX ... SEQEND
//                          the main entity is made at SEQEND.
// A call with a null list discards an unfinished complex entity. Extended
// data is stored only for registered applications. TV_NORMAL, TV_KWORD, or
// TV_ERROR (ERRNO tells why) for a refused list; a refused part of a
// complex entity discards the whole entity.
TV_EXPORT int tvdbEntMake(const tvResbuf* list);
// The same for objects without an owner (0 . "DICTIONARY") as well; the
// new object's name lands in result.
TV_EXPORT int tvdbEntMakeX(const tvResbuf* list, tvdsName* result);
// Rewrites the entity named by (-1) from the list: each group code the
// list gives replaces the entity's groups of that code, the others keep
// theirs; extended data of each application named replaces that
// application's, (1001 app) alone removes it. TV_ERROR (ERRNO set) for an
// entity on a locked layer, an erased one, or a list refused.
TV_EXPORT int tvdbEntMod(const tvResbuf* list);
// Erases an entity, or restores an erased one. TV_NORMAL or TV_ERROR.
TV_EXPORT int tvdbEntDel(const tvdsName* entity);
// Draws the entity again (nothing to do without a screen). TV_NORMAL.
TV_EXPORT int tvdbEntUpd(const tvdsName* entity);
// The newest main entity of the drawing. TV_NORMAL or TV_ERROR (none).
TV_EXPORT int tvdbEntLast(tvdsName* result);
// The entity after another: from null the first entity of model space;
// from a main entity the next main entity of its space or block; from an
// INSERT with attributes or a POLYLINE, its first sub-entity, through to
// the SEQEND, after which the next main entity follows. Erased entities
// are passed over. TV_NORMAL, or TV_ERROR at the end.
TV_EXPORT int tvdbEntNext(const tvdsName* entity, tvdsName* result);
// The entity or object of a handle (hexadecimal text). TV_ERROR for an
// unknown handle (ERRNO TV_ERRNO_BAD_HANDLE).
TV_EXPORT int tvdbHandEnt(const char* handle, tvdsName* result);

// ---- symbol tables -----------------------------------------------------------------
// Tables "LAYER", "BLOCK", "STYLE", "VIEW", "UCS", "APPID". An entry's
// list: (0 table) (5 handle) (2 name) (70 flags) and the table's groups,
// then (-3) and extended data when there is any.
// The next entry of a table walk (rewind non-zero: the first); null at the
// end. The caller releases the list.
TV_EXPORT tvResbuf* tvdbTblNext(const char* table, int rewind);
// The entry of that name (compared without regard to case); setNext
// non-zero makes the walk continue after it. Null when there is none.
TV_EXPORT tvResbuf* tvdbTblSearch(const char* table, const char* name, int setNext);
// The entity name of a table entry. TV_NORMAL or TV_ERROR.
TV_EXPORT int tvdbTblObjName(const char* table, const char* name, tvdsName* result);
// Registers an application name in "APPID". TV_NORMAL (also when it is
// registered already), TV_ERROR for an invalid name.
TV_EXPORT int tvdbRegApp(const char* application);

// ---- dictionaries -------------------------------------------------------------------
// The named-objects dictionary of the drawing.
TV_EXPORT int tvdbNamedObjDict(tvdsName* result);
// The list of the object under key: null when there is none. setNext makes
// tvdbDictNext continue after it.
TV_EXPORT tvResbuf* tvdbDictSearch(const tvdsName* dictionary, const char* key, int setNext);
TV_EXPORT tvResbuf* tvdbDictNext(const tvdsName* dictionary, int rewind);
// Puts an object (made with tvdbEntMakeX) under key; TV_ERROR when the key
// is taken.
TV_EXPORT int tvdbDictAdd(const tvdsName* dictionary, const char* key, const tvdsName* object);
// Takes the entry out and erases its object (a dictionary with everything
// under it). TV_NORMAL, or TV_ERROR when there is no such key.
TV_EXPORT int tvdbDictRemove(const tvdsName* dictionary, const char* key);
// Gives an entry another key without erasing its object. TV_NORMAL, or
// TV_ERROR: no such key (ERRNO TV_ERRNO_NOT_FOUND), the new key empty or
// taken (TV_ERRNO_BAD_ARGUMENT).
TV_EXPORT int tvdbDictRename(const tvdsName* dictionary, const char* key, const char* newKey);

// ---- numbers and failure reports ----------------------------------------------------------
// A distance text as a real: mode 2 decimal (mode -1: the drawing's
// LUNITS). TV_NORMAL, or TV_ERROR for a text that is not a number.
TV_EXPORT int tvdbDisToF(const char* text, int mode, double* result);
// A real as text: mode 2 decimal, precision places (mode and precision -1:
// LUNITS and LUPREC). The text is cut to size. TV_NORMAL.
TV_EXPORT int tvdbRToS(double value, int mode, int precision, char* text, size_t size);
// The host's failure report: prints "; error: <text>" and keeps it for
// tests. TV_NORMAL.
TV_EXPORT int tvdbFail(const char* text);
TV_END_C
