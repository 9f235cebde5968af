// Database objects opened by id: the classes modules see (entities, block
// references, table records, tables, dictionaries) over the database's
// records. An open object is a small view; closing it ends it.
#include <algorithm>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace tvplat {
bool validSymbolName(const std::string& name);
}

struct TvDbObject::Open {
    tvplat::Database* db = nullptr;
    uint32_t id = 0;
    int mode = tvdbForRead;
    bool changed = false;
    bool graphicsModified = false;  // redrawn at the close
    std::string handleText;
    std::string scratch;  // texts handed out while open
};

namespace {

using namespace tvplat;

TvDbObjectId idOf(const Database& db, uint32_t id)
{
    tvdsName n = db.nameOf(id);
    return TvDbObjectId{{n.w[0], n.w[1]}};
}

TvDbObject* makeView(Database& db, uint32_t id, int mode)
{
    auto* open = new TvDbObject::Open;
    open->db = &db;
    open->id = id;
    open->mode = mode;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", db.object(id).handle);
    open->handleText = buffer;
    const Object& o = db.object(id);
    const std::string& type = db.typeOf(id);
    switch (o.cls) {
    case ObjClass::Entity:
        if (type == "INSERT")
            return new TvDbBlockReference(open);
        return new TvDbEntity(open);
    case ObjClass::TableEntry:
        if (type == "LAYER")
            return new TvDbLayerTableRecord(open);
        if (type == "BLOCK")
            return new TvDbBlockTableRecord(open);
        return new TvDbSymbolTableRecord(open);
    case ObjClass::Table: return new TvDbSymbolTable(open);
    case ObjClass::Dictionary: return new TvDbDictionary(open);
    }
    return new TvDbObject(open);
}

bool onLockedLayer(const Database& db, uint32_t id)
{
    const Object& o = db.object(id);
    return o.cls == ObjClass::Entity && db.layerLocked(db.groupText(id, 8));
}

class RecordIterator : public TvDbBlockTableRecordIterator {
public:
    RecordIterator(const Database& db, uint32_t record) : db_(db), record_(record) { start(); }
    void start() override
    {
        at_ = 0;
        skip();
    }
    bool done() const override
    {
        const Block* block = db_.blockOf(record_);
        return !block || at_ >= block->members.size();
    }
    void step() override
    {
        ++at_;
        skip();
    }
    int getEntityId(TvDbObjectId* id) const override
    {
        if (done() || !id)
            return tvdbInvalidInput;
        *id = idOf(db_, db_.blockOf(record_)->members[at_]);
        return tvdbOk;
    }

private:
    void skip()
    {
        const Block* block = db_.blockOf(record_);
        while (block && at_ < block->members.size() && db_.isErased(block->members[at_]))
            ++at_;
    }
    const Database& db_;
    uint32_t record_;
    size_t at_ = 0;
};

class TableIterator : public TvDbSymbolTableIterator {
public:
    TableIterator(const Database& db, const Table& table) : db_(db), table_(table) { start(); }
    void start() override
    {
        at_ = 0;
        skip();
    }
    bool done() const override { return at_ >= table_.records.size(); }
    void step() override
    {
        ++at_;
        skip();
    }
    int getRecordId(TvDbObjectId* id) const override
    {
        if (done() || !id)
            return tvdbInvalidInput;
        *id = idOf(db_, table_.records[at_]);
        return tvdbOk;
    }

private:
    void skip()
    {
        while (at_ < table_.records.size() && db_.isErased(table_.records[at_]))
            ++at_;
    }
    const Database& db_;
    const Table& table_;
    size_t at_ = 0;
};

const Table* tableOfObject(const Database& db, uint32_t id)
{
    for (const Table& t : db.tables())
        if (t.object == id)
            return &t;
    return nullptr;
}

}  // namespace

namespace tvplat {

TvDbObject* openForNotify(Database& db, uint32_t id)
{
    return db.valid(id) ? makeView(db, id, tvdbForNotify) : nullptr;
}

}  // namespace tvplat

// ---- the base object ----

TvDbObject::TvDbObject(Open* open) : open_(open) {}

TvDbObject::~TvDbObject() { delete open_; }

TvRxClass* TvDbObject::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbObject", TvRxObject::desc());
    return cls;
}

TvRxClass* TvDbObject::isA() const { return desc(); }

TvDbObjectId TvDbObject::objectId() const { return idOf(*open_->db, open_->id); }

TvDbObjectId TvDbObject::ownerId() const
{
    const Object& o = open_->db->object(open_->id);
    if (o.owner == 0)
        return TvDbObjectId{{0, 0}};
    return idOf(*open_->db, o.owner);
}

TvDbDatabase* TvDbObject::database() const { return open_->db; }

const char* TvDbObject::handle() const { return open_->handleText.c_str(); }

bool TvDbObject::isErased() const { return open_->db->isErased(open_->id); }

bool TvDbObject::isReadEnabled() const { return true; }

bool TvDbObject::isWriteEnabled() const { return open_->mode == tvdbForWrite; }

int TvDbObject::upgradeOpen()
{
    if (open_->mode == tvdbForWrite)
        return tvdbOk;
    Object& o = open_->db->object(open_->id);
    if (o.flags & ObjOpenWrite)
        return tvdbWasOpenForWrite;
    if (onLockedLayer(*open_->db, open_->id))
        return tvdbOnLockedLayer;
    if (open_->mode == tvdbForRead && o.openReads > 0)
        --o.openReads;
    o.flags |= ObjOpenWrite;
    open_->mode = tvdbForWrite;
    return tvdbOk;
}

int TvDbObject::close()
{
    Database* db = open_->db;
    uint32_t id = open_->id;
    Object& o = db->object(id);
    bool changed = open_->changed;
    if (open_->graphicsModified)
        tracef(TraceGraphics, "graphics of %s drawn again", open_->handleText.c_str());
    if (open_->mode == tvdbForWrite)
        o.flags &= static_cast<uint8_t>(~ObjOpenWrite);
    else if (open_->mode == tvdbForRead && o.openReads > 0)
        --o.openReads;
    delete this;
    if (changed)
        db->modified(id);
    return tvdbOk;
}

tvResbuf* TvDbObject::xData(const char* application) const
{
    const Database& db = *open_->db;
    const Object& o = db.object(open_->id);
    const Item* x = db.xdata(open_->id);
    tvResbuf* list = nullptr;
    tvResbuf** tail = &list;
    bool wanted = false;
    for (uint32_t i = 0; i < o.xcount; ++i) {
        if (x[i].code == 1001)
            wanted = !application || equalNoCase(db.text(x[i].text), application);
        if (!wanted)
            continue;
        tvResbuf* rb = itemToResbuf(db, x[i]);
        if (!rb) {
            tvutRelRb(list);
            return nullptr;
        }
        *tail = rb;
        tail = &rb->next;
    }
    return list;
}

int TvDbObject::setXData(const tvResbuf* xdata)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    if (callRefused("setXData")) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return tvdbInvalidInput;
    }
    Database& db = *open_->db;
    std::vector<Item> items;
    ListCheck check;
    if (!xdataFromList(db, xdata, &items, &check)) {
        setErrno(check.errnoCode);
        return check.errnoCode == TV_ERRNO_NOT_REGISTERED ? tvdbNotRegistered
               : check.errnoCode == TV_ERRNO_XDATA_SIZE   ? tvdbXDataTooLarge
                                                          : tvdbInvalidInput;
    }
    db.setXData(open_->id, mergeXData(db, db.xdataVector(open_->id), items));
    open_->changed = true;
    return tvdbOk;
}

int TvDbObject::erase(bool erasing)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    open_->db->setErased(open_->id, erasing);
    return tvdbOk;
}

// ---- entities ----

TvRxClass* TvDbEntity::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbEntity", TvDbObject::desc());
    return cls;
}

TvRxClass* TvDbEntity::isA() const { return desc(); }

const char* TvDbEntity::layer() const
{
    open_->scratch = open_->db->groupText(open_->id, 8, "0");
    return open_->scratch.c_str();
}

int TvDbEntity::colorIndex() const { return static_cast<int>(open_->db->groupInt(open_->id, 62, 256)); }

TvDbObjectId TvDbEntity::blockId() const
{
    const Database& db = *open_->db;
    const Object& o = db.object(open_->id);
    uint32_t owner = (o.flags & ObjSub) ? db.object(o.owner).owner : o.owner;
    return idOf(db, owner);
}

int TvDbEntity::getGeomExtents(double box[6]) const
{
    return open_->db->entityExtents(open_->id, box) ? tvdbOk : tvdbInvalidExtents;
}

int TvDbEntity::recordGraphicsModified()
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    open_->graphicsModified = true;
    return tvdbOk;
}

TvRxClass* TvDbBlockReference::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbBlockReference", TvDbEntity::desc());
    return cls;
}

TvRxClass* TvDbBlockReference::isA() const { return desc(); }

TvDbObjectId TvDbBlockReference::blockTableRecord() const
{
    const Database& db = *open_->db;
    uint32_t record = db.blockRecord(db.groupText(open_->id, 2));
    return record ? idOf(db, record) : TvDbObjectId{{0, 0}};
}

void TvDbBlockReference::position(double point[3]) const
{
    point[0] = point[1] = point[2] = 0.0;
    open_->db->groupPoint(open_->id, 10, point);
}

// ---- table records ----

TvRxClass* TvDbSymbolTableRecord::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbSymbolTableRecord", TvDbObject::desc());
    return cls;
}

TvRxClass* TvDbSymbolTableRecord::isA() const { return desc(); }

const char* TvDbSymbolTableRecord::getName() const
{
    open_->scratch = open_->db->groupText(open_->id, 2);
    return open_->scratch.c_str();
}

TvRxClass* TvDbLayerTableRecord::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbLayerTableRecord", TvDbSymbolTableRecord::desc());
    return cls;
}

TvRxClass* TvDbLayerTableRecord::isA() const { return desc(); }

bool TvDbLayerTableRecord::isLocked() const { return (open_->db->groupInt(open_->id, 70, 0) & 4) != 0; }

bool TvDbLayerTableRecord::isFrozen() const { return (open_->db->groupInt(open_->id, 70, 0) & 1) != 0; }

bool TvDbLayerTableRecord::isOff() const { return open_->db->groupInt(open_->id, 62, 7) < 0; }

int TvDbLayerTableRecord::color() const
{
    int64_t c = open_->db->groupInt(open_->id, 62, 7);
    return static_cast<int>(c < 0 ? -c : c);
}

int TvDbLayerTableRecord::setIsLocked(bool locked)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    Database& db = *open_->db;
    std::vector<Item> groups = db.groupVector(open_->id);
    bool found = false;
    for (Item& item : groups)
        if (item.code == 70) {
            item.integer = locked ? (item.integer | 4) : (item.integer & ~int64_t(4));
            found = true;
        }
    if (!found) {
        groups.push_back(shortItem(70, locked ? 4 : 0));
        std::stable_sort(groups.begin(), groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
    }
    db.setGroups(open_->id, groups);
    tracef(TraceCommand, "layer %s %s", db.groupText(open_->id, 2).c_str(), locked ? "locked" : "unlocked");
    open_->changed = true;
    return tvdbOk;
}

TvRxClass* TvDbBlockTableRecord::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbBlockTableRecord", TvDbSymbolTableRecord::desc());
    return cls;
}

TvRxClass* TvDbBlockTableRecord::isA() const { return desc(); }

int TvDbBlockTableRecord::newIterator(TvDbBlockTableRecordIterator** iterator) const
{
    if (!iterator)
        return tvdbInvalidInput;
    *iterator = new RecordIterator(*open_->db, open_->id);
    return tvdbOk;
}

TvDbBlockTableRecordIterator::~TvDbBlockTableRecordIterator() = default;
TvDbSymbolTableIterator::~TvDbSymbolTableIterator() = default;

// ---- tables ----

TvRxClass* TvDbSymbolTable::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbSymbolTable", TvDbObject::desc());
    return cls;
}

TvRxClass* TvDbSymbolTable::isA() const { return desc(); }

int TvDbSymbolTable::getAt(const char* name, TvDbObjectId* id) const
{
    const Table* t = tableOfObject(*open_->db, open_->id);
    if (!t || !name || !id)
        return tvdbInvalidInput;
    uint32_t record = open_->db->tableRecord(t->name, name);
    if (!record)
        return tvdbKeyNotFound;
    *id = idOf(*open_->db, record);
    return tvdbOk;
}

bool TvDbSymbolTable::has(const char* name) const
{
    TvDbObjectId id;
    return getAt(name, &id) == tvdbOk;
}

int TvDbSymbolTable::newIterator(TvDbSymbolTableIterator** iterator) const
{
    const Table* t = tableOfObject(*open_->db, open_->id);
    if (!t || !iterator)
        return tvdbInvalidInput;
    *iterator = new TableIterator(*open_->db, *t);
    return tvdbOk;
}

// ---- dictionaries ----

TvRxClass* TvDbDictionary::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbDictionary", TvDbObject::desc());
    return cls;
}

TvRxClass* TvDbDictionary::isA() const { return desc(); }

int TvDbDictionary::getAt(const char* key, TvDbObjectId* id) const
{
    Dictionary* d = open_->db->dictionaryOf(open_->id);
    if (!d || !key || !id)
        return tvdbInvalidInput;
    for (const auto& entry : d->entries)
        if (entry.first == key && !open_->db->isErased(entry.second)) {
            *id = idOf(*open_->db, entry.second);
            return tvdbOk;
        }
    return tvdbKeyNotFound;
}

bool TvDbDictionary::has(const char* key) const
{
    TvDbObjectId id;
    return getAt(key, &id) == tvdbOk;
}

uint32_t TvDbDictionary::numEntries() const
{
    Dictionary* d = open_->db->dictionaryOf(open_->id);
    return d ? static_cast<uint32_t>(d->entries.size()) : 0;
}

namespace tvplat {
int dictionaryAdd(Database& db, uint32_t dictionary, const std::string& key, uint32_t object);
int dictionaryRemove(Database& db, uint32_t dictionary, const std::string& key);
int dictionaryRename(Database& db, uint32_t dictionary, const std::string& key, const std::string& newKey);
}  // namespace tvplat

int TvDbDictionary::setAt(const char* key, const TvDbObjectId& id)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    tvdsName name{{id.w[0], id.w[1]}};
    uint32_t object = open_->db->idOf(name);
    if (!key || !object)
        return tvdbInvalidInput;
    // The reactors hear of the entry at once, not again at close.
    if (dictionaryAdd(*open_->db, open_->id, key, object) != TV_NORMAL)
        return tvdbInvalidInput;
    return tvdbOk;
}

int TvDbDictionary::remove(const char* key)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    if (!key || dictionaryRemove(*open_->db, open_->id, key) != TV_NORMAL)
        return tvdbKeyNotFound;
    return tvdbOk;
}

int TvDbDictionary::renameEntry(const char* key, const char* newKey)
{
    if (open_->mode != tvdbForWrite)
        return tvdbNotOpenForWrite;
    if (!key || !newKey)
        return tvdbInvalidInput;
    if (dictionaryRename(*open_->db, open_->id, key, newKey) == TV_NORMAL)
        return tvdbOk;
    tvResbuf rb{};
    tvedGetVar("ERRNO", &rb);
    return rb.value.i16 == TV_ERRNO_NOT_FOUND ? tvdbKeyNotFound : tvdbInvalidInput;
}

// ---- the C calls ----

const char* tvdbStatusText(int status)
{
    switch (status) {
    case tvdbOk: return "eOk";
    case tvdbNullObjectId: return "eNullObjectId";
    case tvdbInvalidObjectId: return "eInvalidObjectId";
    case tvdbWasErased: return "eWasErased";
    case tvdbOnLockedLayer: return "eOnLockedLayer";
    case tvdbNotAnEntity: return "eNotAnEntity";
    case tvdbWasOpenForWrite: return "eWasOpenForWrite";
    case tvdbNotOpenForWrite: return "eNotOpenForWrite";
    case tvdbKeyNotFound: return "eKeyNotFound";
    case tvdbInvalidExtents: return "eInvalidExtents";
    case tvdbInvalidInput: return "eInvalidInput";
    case tvdbNotRegistered: return "eRegappIdNotFound";
    case tvdbXDataTooLarge: return "eXdataSizeExceeded";
    default: return "eUnknownStatus";
    }
}

int tvdbGetObjectId(TvDbObjectId* id, const tvdsName* name)
{
    if (!id || !name)
        return tvdbInvalidInput;
    *id = TvDbObjectId{{0, 0}};
    if (name->w[0] == 0 && name->w[1] == 0)
        return tvdbNullObjectId;
    uint32_t found = 0;
    Database* db = databaseOfName(*name, &found);
    if (!db)
        return tvdbInvalidObjectId;
    *id = idOf(*db, found);
    return tvdbOk;
}

int tvdbGetAdsName(tvdsName* name, TvDbObjectId id)
{
    if (!name)
        return tvdbInvalidInput;
    name->w[0] = id.w[0];
    name->w[1] = id.w[1];
    return id.isNull() ? tvdbNullObjectId : tvdbOk;
}

int tvdbOpenTvDbObject(TvDbObject** object, TvDbObjectId id, int mode, bool openErased)
{
    if (!object)
        return tvdbInvalidInput;
    *object = nullptr;
    if (id.isNull())
        return tvdbNullObjectId;
    tvdsName name{{id.w[0], id.w[1]}};
    uint32_t found = 0;
    Database* db = databaseOfName(name, &found);
    if (!db) {
        // The tables themselves are opened through the database only.
        return tvdbInvalidObjectId;
    }
    if (db->isErased(found) && !openErased)
        return tvdbWasErased;
    Object& o = db->object(found);
    if (mode == tvdbForWrite) {
        if (o.flags & ObjOpenWrite)
            return tvdbWasOpenForWrite;
        if (onLockedLayer(*db, found))
            return tvdbOnLockedLayer;
        o.flags |= ObjOpenWrite;
    } else {
        if (o.flags & ObjOpenWrite)
            return tvdbWasOpenForWrite;
        mode = tvdbForRead;
        ++o.openReads;
    }
    *object = makeView(*db, found, mode);
    return tvdbOk;
}

int tvplat::Database::getSymbolTable(const char* name, TvDbSymbolTable** result, int mode)
{
    if (!result || !name)
        return tvdbInvalidInput;
    *result = nullptr;
    Table* t = table(name);
    if (!t)
        return tvdbKeyNotFound;
    *result =
        static_cast<TvDbSymbolTable*>(makeView(*this, t->object, mode == tvdbForWrite ? tvdbForWrite : tvdbForNotify));
    return tvdbOk;
}
