// The drawing database of each document: its objects and items, tables,
// blocks and dictionaries, the changes its reactors hear of.
#include "db/database.h"

#include <algorithm>
#include <cmath>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tved.h"

namespace tvplat {

namespace {

// Counts up with each database made. The serial goes into the second half of every name from
// nameOf(), which is how idOf() tells the databases apart.
uint32_t nextSerial = 1;

const char* const tableNames[] = {"LAYER", "LTYPE", "STYLE", "VIEW", "UCS", "APPID", "BLOCK"};

}  // namespace

// A bare database gets its tables but no dictionary, style, layer or block records; complete() can
// supply the layer, the two spaces and the dictionary later.
Database::Database(bool bare) : serial_(nextSerial++)
{
    objects_.emplace_back();  // id 0 names nothing
    texts_.emplace_back();
    textIndex_[""] = 0;
    typeIndex("");
    // The tables directly follow the empty object 0, so their objects have the ids 1 (LAYER) to 7
    // (BLOCK). They are of class Table, for which add() takes no handle.
    for (const char* name : tableNames) {
        Table t;
        t.name = name;
        t.object = add(ObjClass::Table, typeIndex("TABLE"), 0, {}, {});
        tables_.push_back(std::move(t));
    }
    if (bare)
        return;
    namedObjects_ = addDictionary(0, {});
    std::vector<Item> standard{textItem(*this, 2, "STANDARD"),
                               textItem(*this, 3, "txt"),
                               realItem(40, 0.0),
                               realItem(41, 1.0),
                               realItem(50, 0.0),
                               shortItem(70, 0)};
    addRecord("STYLE", standard, {});
    complete();
}

// Adds just what is not there yet, so it may run on a database already filled with records. Model
// and paper space are looked up by name first, and their ids are kept for the extents and for
// lastEntity().
void Database::complete(bool withObjects)
{
    if (!namedObjects_ && withObjects)
        namedObjects_ = addDictionary(0, {});
    if (!tableRecord("LAYER", "0"))
        addRecord("LAYER", {textItem(*this, 2, "0"), shortItem(62, 7), shortItem(70, 0)}, {});
    double origin[3] = {0, 0, 0};
    modelSpace_ = blockRecord("*Model_Space");
    if (!modelSpace_)
        modelSpace_ = addBlock({textItem(*this, 2, "*Model_Space"), pointItem(10, origin), shortItem(70, 0)}, {});
    paperSpace_ = blockRecord("*Paper_Space");
    if (!paperSpace_)
        paperSpace_ = addBlock({textItem(*this, 2, "*Paper_Space"), pointItem(10, origin), shortItem(70, 0)}, {});
}

Database::~Database() = default;

// ---- reactors ----

void Database::addReactor(TvDbDatabaseReactor* reactor)
{
    if (!reactor)
        return;
    for (const ReactorEntry& e : reactors_)
        if (e.reactor == reactor)
            return;
    reactors_.push_back({reactor, callingModule()});
}

void Database::removeReactor(TvDbDatabaseReactor* reactor)
{
    reactors_.erase(
        std::remove_if(reactors_.begin(), reactors_.end(), [&](const ReactorEntry& e) { return e.reactor == reactor; }),
        reactors_.end());
}

// Takes out the reactors whose owner is the given module and answers how many there were.
int Database::dropReactorsOf(ModuleRecord* module)
{
    size_t before = reactors_.size();
    reactors_.erase(
        std::remove_if(reactors_.begin(), reactors_.end(), [&](const ReactorEntry& e) { return e.owner == module; }),
        reactors_.end());
    return static_cast<int>(before - reactors_.size());
}

TvDbObject* openForNotify(Database& db, uint32_t id);

// Counts the change first, even with no reactor to tell, because the extents caches compare their
// stamp with changes_. The drawing's own change count moves only when this database belongs to the
// current document.
void Database::tell(int what, uint32_t id, bool erased)
{
    ++changes_;
    if (Document* document = currentDoc())
        if (&document->db() == this)
            countDrawingChange(document->vars());
    if (reactors_.empty())
        return;
    // A reactor may remove itself (or others) while it is told.
    std::vector<ReactorEntry> list = reactors_;
    for (const ReactorEntry& entry : list) {
        // The loop runs over a copy, so the live list is asked again before each call: a reactor
        // removed by an earlier one must not be called any more.
        if (std::none_of(
                reactors_.begin(), reactors_.end(), [&](const ReactorEntry& e) { return e.reactor == entry.reactor; }))
            continue;
        // The object is opened anew for each reactor and closed after its call. If it can't be
        // opened, the remaining reactors are not told either.
        TvDbObject* object = openForNotify(*this, id);
        if (!object)
            return;
        // The owner is made the calling module during the call, so that what the reactor registers
        // with addReactor() is put down to it.
        if (entry.owner)
            pushModule(entry.owner);
        // Nothing thrown by a reactor may get past here, or popModule() and close() below would be
        // skipped and the other reactors left untold.
        try {
            if (what == TellAppended)
                entry.reactor->objectAppended(this, object);
            else if (what == TellModified)
                entry.reactor->objectModified(this, object);
            else
                entry.reactor->objectErased(this, object, erased);
        } catch (...) {
            transcriptf("; error: an exception left a database reactor\n");
        }
        if (entry.owner)
            popModule();
        object->close();
    }
}

void Database::appended(uint32_t id) { tell(TellAppended, id, false); }

void Database::modified(uint32_t id) { tell(TellModified, id, false); }

// ---- names ----

tvdsName Database::nameOf(uint32_t id) const
{
    tvdsName name;
    name.w[0] = static_cast<int32_t>(id);
    name.w[1] = static_cast<int32_t>(serial_);
    return name;
}

// Answers 0 for a name of another database, an id out of range or a table's own object. An erased
// object still gives its id, so callers that care must ask isErased().
uint32_t Database::idOf(const tvdsName& name) const
{
    if (name.w[1] != static_cast<int32_t>(serial_) || name.w[0] <= 0)
        return 0;
    uint32_t id = static_cast<uint32_t>(name.w[0]);
    return id < objects_.size() && objects_[id].cls != ObjClass::Table ? id : 0;
}

uint32_t Database::idOfHandle(uint32_t handle) const
{
    // The handles are sorted at the first lookup after one was added out of order. The const_casts
    // are there because this happens inside a const method: a lookup may reorder handles_.
    if (!handlesSorted_) {
        auto& h = const_cast<std::vector<std::pair<uint32_t, uint32_t>>&>(handles_);
        std::sort(h.begin(), h.end());
        const_cast<bool&>(handlesSorted_) = true;
    }
    // Pairing the handle with id 0 finds the first entry of that handle; if two objects share a
    // handle, the lower id is answered.
    auto it = std::lower_bound(handles_.begin(), handles_.end(), std::make_pair(handle, uint32_t(0)));
    return it != handles_.end() && it->first == handle ? it->second : 0;
}

// A sub-entity also counts as erased when its owner is, because erasing the main entity sets the
// flag on that entity alone.
bool Database::isErased(uint32_t id) const
{
    const Object& o = objects_[id];
    if (o.flags & ObjErased)
        return true;
    return (o.flags & ObjSub) && valid(o.owner) && (objects_[o.owner].flags & ObjErased);
}

// ---- texts, types, groups ----

uint32_t Database::intern(const std::string& text)
{
    auto it = textIndex_.find(text);
    if (it != textIndex_.end())
        return it->second;
    uint32_t index = static_cast<uint32_t>(texts_.size());
    texts_.push_back(text);
    textIndex_.emplace(text, index);
    return index;
}

uint16_t Database::typeIndex(const std::string& type)
{
    auto it = typeIndex_.find(type);
    if (it != typeIndex_.end())
        return it->second;
    uint16_t index = static_cast<uint16_t>(typeNames_.size());
    typeNames_.push_back(type);
    typeIndex_.emplace(type, index);
    return index;
}

// Answers the first group with the code; extended data lies behind the groups and is not searched.
// The pointer leads into items_, so it must not be kept across a call that adds items, such as
// add() or setItems().
const Item* Database::findGroup(uint32_t id, int code) const
{
    const Object& o = objects_[id];
    for (uint32_t i = 0; i < o.count; ++i)
        if (items_[o.first + i].code == code)
            return &items_[o.first + i];
    return nullptr;
}

std::string Database::groupText(uint32_t id, int code, const std::string& otherwise) const
{
    const Item* item = findGroup(id, code);
    // The kind is checked because item->text is used as an index into texts_.
    return item && item->kind == static_cast<uint8_t>(RbKind::Text) ? texts_[item->text] : otherwise;
}

// The default stands in for a missing group only: a group that holds 0 answers 0.
int64_t Database::groupInt(uint32_t id, int code, int64_t otherwise) const
{
    const Item* item = findGroup(id, code);
    return item ? item->integer : otherwise;
}

double Database::groupReal(uint32_t id, int code, double otherwise) const
{
    const Item* item = findGroup(id, code);
    return item ? item->real : otherwise;
}

// Leaves the point untouched when the group is missing, so a caller can put its default there
// beforehand, as entityExtents() does with the base and insertion points.
bool Database::groupPoint(uint32_t id, int code, double point[3]) const
{
    const Item* item = findGroup(id, code);
    if (!item)
        return false;
    std::copy(item->point, item->point + 3, point);
    return true;
}

// Replaces both lists of an object, which lie side by side in items_ with the groups first.
// Telling the reactors is left to the caller, through modified().
void Database::setItems(uint32_t id, const std::vector<Item>& groups, const std::vector<Item>& xdata)
{
    noteItems(id);
    Object& o = objects_[id];
    size_t n = groups.size() + xdata.size();
    // A list that fits is rewritten where it stands; a longer one moves to
    // the end of the items.
    if (n > o.count + o.xcount) {
        o.first = static_cast<uint32_t>(items_.size());
        items_.resize(items_.size() + n);
    }
    std::copy(groups.begin(), groups.end(), items_.begin() + o.first);
    std::copy(xdata.begin(), xdata.end(), items_.begin() + o.first + groups.size());
    o.count = static_cast<uint32_t>(groups.size());
    o.xcount = static_cast<uint32_t>(xdata.size());
}

// The extended data begins where the groups end, so a change in the number of groups shifts it;
// that is why both lists are written again. The vectors are copies, so the resize in setItems()
// can't pull them away.
void Database::setGroups(uint32_t id, const std::vector<Item>& groups) { setItems(id, groups, xdataVector(id)); }

void Database::setXData(uint32_t id, const std::vector<Item>& xdata) { setItems(id, groupVector(id), xdata); }

std::vector<Item> Database::groupVector(uint32_t id) const
{
    const Object& o = objects_[id];
    return std::vector<Item>(items_.begin() + o.first, items_.begin() + o.first + o.count);
}

std::vector<Item> Database::xdataVector(uint32_t id) const
{
    const Object& o = objects_[id];
    return std::vector<Item>(items_.begin() + o.first + o.count, items_.begin() + o.first + o.count + o.xcount);
}

// ---- making ----

uint32_t Database::add(ObjClass cls, uint16_t type, uint32_t owner, const std::vector<Item>& groups,
                       const std::vector<Item>& xdata, uint32_t handle)
{
    // The id is the object's place in objects_, so ids grow in the order of making. lastEntity()
    // and the search for a polyline's vertices rely on that.
    uint32_t id = static_cast<uint32_t>(objects_.size());
    objects_.emplace_back();
    Object& o = objects_.back();
    o.cls = cls;
    o.type = type;
    o.owner = owner;
    if (cls != ObjClass::Table) {
        // Without a handle the next free one is taken. A given handle at or above the seed pushes
        // the seed past it: with the seed at 32, handle 47 moves it to 48.
        if (handle == 0)
            handle = takeHandle();
        else if (handle >= handseed_)
            handseed_ = handle + 1;
        // Handles usually come in rising order and the list stays sorted by itself; one smaller
        // than the last leaves the sorting to idOfHandle().
        if (!handles_.empty() && handle < handles_.back().first)
            handlesSorted_ = false;
        handles_.emplace_back(handle, id);
    }
    o.handle = handle;
    o.first = static_cast<uint32_t>(items_.size());
    items_.insert(items_.end(), groups.begin(), groups.end());
    items_.insert(items_.end(), xdata.begin(), xdata.end());
    o.count = static_cast<uint32_t>(groups.size());
    o.xcount = static_cast<uint32_t>(xdata.size());
    // Comes last, when the object's fields and items are complete.
    if (cls != ObjClass::Table)
        noteMade(id);
    return id;
}

// The sub-entities are added straight after the main entity, so they have the ids from id + 1 to
// id + aux. Nothing else may be added in between, because entityExtents() finds the vertices that
// way. Only the main entity joins the block's members.
uint32_t Database::addEntity(uint32_t blockRecord, const Draft& main, const std::vector<Draft>& subs, uint32_t handle)
{
    uint32_t id = add(ObjClass::Entity, main.type, blockRecord, main.groups, main.xdata, handle);
    objects_[id].aux = static_cast<uint32_t>(subs.size());
    for (const Draft& sub : subs) {
        uint32_t s = add(ObjClass::Entity, sub.type, id, sub.groups, sub.xdata);
        objects_[s].flags |= ObjSub;
    }
    if (Block* block = blockOf(blockRecord))
        block->members.push_back(id);
    return id;
}

// ---- tables ----

Table* Database::table(const std::string& name)
{
    // The names in tables_ are in capitals, so raising the wanted name makes the search ignore
    // case.
    std::string wanted = upper(name);
    for (Table& t : tables_)
        if (t.name == wanted)
            return &t;
    return nullptr;
}

const Table* Database::table(const std::string& name) const { return const_cast<Database*>(this)->table(name); }

// Answers 0 for an unknown table, an unknown name and an erased record alike.
uint32_t Database::tableRecord(const std::string& tableName, const std::string& name) const
{
    const Table* t = table(tableName);
    if (!t)
        return 0;
    auto it = t->byName.find(upper(name));
    return it == t->byName.end() || isErased(it->second) ? 0 : it->second;
}

// The name comes from group 2, and the last one counts if there are several. A record without a
// name, or with one a live record holds, is refused with 0. No reactor is told; ensureLayer() does
// that itself.
uint32_t Database::addRecord(const std::string& tableName, const std::vector<Item>& groups,
                             const std::vector<Item>& xdata, uint32_t handle)
{
    Table* t = table(tableName);
    if (!t)
        return 0;
    std::string name;
    for (const Item& item : groups)
        if (item.code == 2)
            name = texts_[item.text];
    std::string key = upper(name);
    auto found = t->byName.find(key);
    if (name.empty() || (found != t->byName.end() && !isErased(found->second)))
        return 0;
    uint32_t id = add(ObjClass::TableEntry, typeIndex(t->name), t->object, groups, xdata, handle);
    t->records.push_back(id);
    // The name now leads to the new record. An erased one that held it before stays in records but
    // is no longer found by name.
    t->byName[key] = id;
    return id;
}

// Answers the existing layer if there is one; an empty name makes nothing and gives 0. A new layer
// gets the same values as layer "0" in complete().
uint32_t Database::ensureLayer(const std::string& name)
{
    uint32_t id = tableRecord("LAYER", name);
    if (id || name.empty())
        return id;
    id = addRecord("LAYER", {textItem(*this, 2, name), shortItem(62, 7), shortItem(70, 0)}, {});
    if (id)
        appended(id);
    return id;
}

bool Database::layerLocked(const std::string& name) const
{
    uint32_t id = tableRecord("LAYER", name);
    // Tests the bit of value 4: flags of 5 mean locked, flags of 3 do not. An unknown layer counts
    // as not locked.
    return id && (groupInt(id, 70, 0) & 4) != 0;
}

Block* Database::blockOf(uint32_t record)
{
    if (!valid(record) || objects_[record].cls != ObjClass::TableEntry || typeOf(record) != "BLOCK")
        return nullptr;
    // What aux means depends on the object: for a block record its place in blocks_, for a
    // dictionary its place in dictionaries_, for a main entity the number of its sub-entities. The
    // checks above keep the wrong reading out.
    return &blocks_[objects_[record].aux];
}

const Block* Database::blockOf(uint32_t record) const { return const_cast<Database*>(this)->blockOf(record); }

uint32_t Database::addBlock(const std::vector<Item>& header, const std::vector<Item>& xdata, uint32_t handle)
{
    uint32_t id = addRecord("BLOCK", header, xdata, handle);
    if (!id)
        return 0;
    // aux must point at the place the new Block is about to take, so it is set before the push.
    objects_[id].aux = static_cast<uint32_t>(blocks_.size());
    blocks_.push_back(Block{id, {}});
    return id;
}

// Marks the members erased without telling the reactors one by one. As tell() is not called,
// changes_ is raised by hand, or the cached extents would still include them.
void Database::clearBlock(uint32_t record)
{
    Block* block = blockOf(record);
    if (!block)
        return;
    noteMembers(record);
    for (uint32_t member : block->members)
        objects_[member].flags |= ObjErased;
    block->members.clear();
    ++changes_;
}

// ---- dictionaries ----

uint32_t Database::addDictionary(uint32_t owner, const std::vector<Item>& xdata, uint32_t handle)
{
    uint32_t id = add(ObjClass::Dictionary, typeIndex("DICTIONARY"), owner, {}, xdata, handle);
    objects_[id].aux = static_cast<uint32_t>(dictionaries_.size());
    dictionaries_.emplace_back();
    return id;
}

Dictionary* Database::dictionaryOf(uint32_t id)
{
    if (!valid(id) || objects_[id].cls != ObjClass::Dictionary)
        return nullptr;
    return &dictionaries_[objects_[id].aux];
}

// Erases what a dictionary holds, down through nested dictionaries, and then the object itself.
void Database::eraseTree(uint32_t id)
{
    if (!valid(id))
        return;
    if (Dictionary* d = dictionaryOf(id)) {
        noteDictionary(id);
        std::vector<std::pair<std::string, uint32_t>> entries;
        // The entries are taken out before the descent. A dictionary met again through a ring is
        // then empty and the recursion ends, and d is not needed while reactors run.
        entries.swap(d->entries);
        d->walk = 0;
        for (const auto& entry : entries)
            eraseTree(entry.second);
    }
    setErased(id, true);
}

// ---- changes ----

void Database::setErased(uint32_t id, bool erased)
{
    Object& o = objects_[id];
    bool was = (o.flags & ObjErased) != 0;
    if (was == erased)
        return;
    noteErased(id, was);
    if (erased)
        o.flags |= ObjErased;
    else
        o.flags &= static_cast<uint8_t>(~ObjErased);
    tell(TellErased, id, erased);
}

// Searches from the highest id down, which finds the entity made last. Sub-entities, erased
// entities and those inside other blocks are passed over. Object 0 is there from the constructor
// on, so the size is at least 1 and the subtraction can't wrap.
uint32_t Database::lastEntity() const
{
    for (uint32_t id = static_cast<uint32_t>(objects_.size()) - 1; id > 0; --id) {
        const Object& o = objects_[id];
        if (o.cls == ObjClass::Entity && !(o.flags & (ObjSub | ObjErased)) &&
            (o.owner == modelSpace_ || o.owner == paperSpace_))
            return id;
    }
    return 0;
}

TvDbObjectId Database::clayer() const
{
    TvDbObjectId id{};
    Document* document = currentDoc();
    std::string name = "0";
    // tvedGetVar is asked only if this is the current document's database; otherwise the name
    // stays "0".
    if (document && &document->db() == this) {
        tvResbuf rb{};
        if (tvedGetVar("CLAYER", &rb) == TV_NORMAL) {
            name = rb.value.text;
            // The text is copied into name first and then released, as it belongs to the caller.
            tvrl_free(rb.value.text);
        }
    }
    tvdsName n = nameOf(tableRecord("LAYER", name));
    id.w[0] = n.w[0];
    id.w[1] = n.w[1];
    // nameOf(0) still carries the serial; clearing it makes an id for "no layer" zero in both
    // halves.
    if (id.w[0] == 0)
        id.w[1] = 0;
    return id;
}

TvDbObjectId Database::namedObjectsDictionaryId() const
{
    tvdsName n = nameOf(namedObjects_);
    return TvDbObjectId{{n.w[0], n.w[1]}};
}

TvDbObjectId Database::modelSpaceId() const
{
    tvdsName n = nameOf(modelSpace_);
    return TvDbObjectId{{n.w[0], n.w[1]}};
}

// ---- item makers ----

Item textItem(Database& db, int code, const std::string& text)
{
    Item item;
    item.code = static_cast<int16_t>(code);
    item.kind = static_cast<uint8_t>(RbKind::Text);
    item.text = db.intern(text);
    return item;
}

// Uses the same field as longItem(), so groupInt() reads both; the kind alone tells them apart.
Item shortItem(int code, int value)
{
    Item item;
    item.code = static_cast<int16_t>(code);
    item.kind = static_cast<uint8_t>(RbKind::Short);
    item.integer = value;
    return item;
}

Item longItem(int code, int64_t value)
{
    Item item;
    item.code = static_cast<int16_t>(code);
    item.kind = static_cast<uint8_t>(RbKind::Long);
    item.integer = value;
    return item;
}

Item realItem(int code, double value)
{
    Item item;
    item.code = static_cast<int16_t>(code);
    item.kind = static_cast<uint8_t>(RbKind::Real);
    item.real = value;
    return item;
}

// Reads three numbers, so a flat point must be given a z as well.
Item pointItem(int code, const double* point)
{
    Item item;
    item.code = static_cast<int16_t>(code);
    item.kind = static_cast<uint8_t>(RbKind::Point);
    std::copy(point, point + 3, item.point);
    return item;
}

// ---- extents ----

namespace {

// The first point sets both corners, so the box needs no starting value; until then its contents
// mean nothing. Places 0 to 2 hold the minimum, 3 to 5 the maximum.
void grow(double box[6], const double p[3], bool* any)
{
    if (!*any) {
        for (int i = 0; i < 3; ++i)
            box[i] = box[i + 3] = p[i];
        *any = true;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        box[i] = std::min(box[i], p[i]);
        box[i + 3] = std::max(box[i + 3], p[i]);
    }
}

}  // namespace

namespace {

// The eight corners of a block's box carried into the coordinates of its
// insert (base point, scale, rotation about z, insertion point).
void insertedBox(const double inner[6], const double base[3], const double at[3], const double scale[3], double angle,
                 double box[6], bool* any)
{
    double c = std::cos(angle), sn = std::sin(angle);
    for (int corner = 0; corner < 8; ++corner) {
        double q[3];
        // Each bit of the corner's number picks the maximum on one axis: corner 5, binary 101,
        // takes the maximum x, the minimum y and the maximum z.
        for (int i = 0; i < 3; ++i)
            q[i] = ((corner >> i) & 1 ? inner[i + 3] : inner[i]) - base[i];
        // The order matters: off with the base, scale, turn, then move. The corner (2, 0) with
        // base (1, 0), scale 3, a quarter turn and insertion point (10, 10) becomes 1, then 3, and
        // lands on (10, 13).
        double x = q[0] * scale[0], y = q[1] * scale[1], z = q[2] * scale[2];
        double w[3] = {at[0] + x * c - y * sn, at[1] + x * sn + y * c, at[2] + z};
        grow(box, w, any);
    }
}

}  // namespace

// Answers false when the entity has no measurable points or its type is not handled; the box is
// then not to be used.
bool Database::entityExtents(uint32_t id, double box[6]) const
{
    if (!valid(id))
        return false;
    const std::string& type = typeOf(id);
    bool any = false;
    double p[3];
    if (type == "3DFACE" || type == "SOLID" || type == "TRACE" || type == "LINE" || type == "POINT" || type == "TEXT" ||
        type == "ATTRIB" || type == "ATTDEF") {
        for (int code : {10, 11, 12, 13})
            if (groupPoint(id, code, p))
                grow(box, p, &any);
        return any;
    }
    if (type == "CIRCLE" || type == "ARC") {
        // An arc gets the box of its whole circle. The radius spreads x and y only; both corners
        // keep the centre's z.
        double r = groupReal(id, 40, 0.0);
        if (!groupPoint(id, 10, p))
            return false;
        double lo[3] = {p[0] - r, p[1] - r, p[2]}, hi[3] = {p[0] + r, p[1] + r, p[2]};
        grow(box, lo, &any);
        grow(box, hi, &any);
        return true;
    }
    if (type == "POLYLINE") {
        uint32_t subs = objects_[id].aux;
        for (uint32_t s = id + 1; s <= id + subs && s < objects_.size(); ++s) {
            if (typeOf(s) != "VERTEX")
                continue;
            // Flags of 128 mark the vertex to be left out, while 192, which has the bit 64 too,
            // counts as a position.
            int64_t flags = groupInt(s, 70, 0);
            if ((flags & 128) && !(flags & 64))
                continue;  // a face record, not a position
            if (groupPoint(s, 10, p))
                grow(box, p, &any);
        }
        return any;
    }
    if (type == "INSERT") {
        uint32_t record = blockRecord(groupText(id, 2));
        double inner[6];
        // Called from within blockExtents(), this finds the inner block already measured and
        // answers from the cache, so the nesting of inserts does not deepen the call stack.
        if (!blockOf(record) || !blockExtents(record, inner))
            return false;
        double base[3] = {0, 0, 0}, at[3] = {0, 0, 0};
        groupPoint(record, 10, base);
        groupPoint(id, 10, at);
        // Missing groups mean a scale of 1 and no rotation.
        double scale[3] = {groupReal(id, 41, 1.0), groupReal(id, 42, 1.0), groupReal(id, 43, 1.0)};
        insertedBox(inner, base, at, scale, groupReal(id, 50, 0.0), box, &any);
        return any;
    }
    return false;
}

bool Database::blockExtents(uint32_t record, double box[6]) const
{
    // The boxes hold for one state of the database. Whatever raises changes_ makes them stale, and
    // a change that does not raise it would go unnoticed here.
    if (blockBoxesAt_ != changes_) {
        blockBoxes_.clear();
        blockRing_.clear();
        blockBoxesAt_ = changes_;
    }
    // Depth first over the blocks the definition inserts, with a stack of
    // its own: a definition is measured once the blocks it inserts are.
    struct Frame {
        uint32_t record;
        size_t next;  // the member to look at next
    };
    std::vector<Frame> stack;
    std::unordered_map<uint32_t, bool> open;  // definitions on the stack
    if (!blockBoxes_.count(record)) {
        stack.push_back({record, 0});
        open[record] = true;
    }
    while (!stack.empty()) {
        // The reference is good only until something is pushed; after a push the loop starts over
        // and takes the top of the stack again.
        Frame& frame = stack.back();
        const Block* block = blockOf(frame.record);
        bool descended = false;
        while (block && frame.next < block->members.size()) {
            uint32_t member = block->members[frame.next];
            if (isErased(member) || typeOf(member) != "INSERT") {
                ++frame.next;
                continue;
            }
            // Inserts of unknown blocks and of blocks already measured need no descent.
            uint32_t inner = blockRecord(groupText(member, 2));
            if (!blockOf(inner) || blockBoxes_.count(inner)) {
                ++frame.next;
                continue;
            }
            if (open.count(inner)) {
                // A ring of inserts has no extents: the insert that closes
                // it is left out.
                blockRing_ = groupText(inner, 2);
                ++frame.next;
                continue;
            }
            open[inner] = true;
            // frame.next is not moved on here. When the inner block is done, the same member is
            // looked at again, found measured and passed.
            stack.push_back({inner, 0});
            descended = true;
            break;
        }
        if (descended)
            continue;
        BlockBox measured;
        if (block) {
            // The blocks inserted here are measured by now, except those that close a ring, so one
            // pass over the members gives the box.
            for (uint32_t member : block->members) {
                double b[6];
                if (isErased(member))
                    continue;
                if (typeOf(member) == "INSERT") {
                    uint32_t inner = blockRecord(groupText(member, 2));
                    // Without this test entityExtents() would call blockExtents() for a block that
                    // is still open, and the two would call each other without end.
                    if (!blockBoxes_.count(inner))
                        continue;  // the insert that closes a ring
                }
                if (!entityExtents(member, b))
                    continue;
                // Both corners of the member's box are enough to widen the block's box by the
                // whole of it.
                grow(measured.box, b, &measured.any);
                grow(measured.box, b + 3, &measured.any);
            }
        }
        open.erase(frame.record);
        blockBoxes_[frame.record] = measured;
        stack.pop_back();
    }
    const BlockBox& found = blockBoxes_[record];
    // The box is copied even for a block with nothing to measure; the answer false says that its
    // numbers mean nothing.
    std::copy(found.box, found.box + 6, box);
    return found.any;
}

// Measures model space alone. The block is used unchecked, so modelSpace_ must name one, as
// complete() arranges.
bool Database::extents(double box[6])
{
    if (extentsAt_ == changes_) {
        std::copy(extents_, extents_ + 6, box);
        return extentsValid_;
    }
    // As any starts false, the first member overwrites the box left in extents_ by the last
    // measuring.
    bool any = false;
    const Block* block = blockOf(modelSpace_);
    for (uint32_t member : block->members) {
        double b[6];
        if (isErased(member) || !entityExtents(member, b))
            continue;
        grow(extents_, b, &any);
        grow(extents_, b + 3, &any);
    }
    extentsValid_ = any;
    extentsAt_ = changes_;
    // Reached only when the extents are measured anew, so repeated calls on an unchanged drawing
    // don't repeat the warning.
    if (!blockRing_.empty())
        transcriptf("; warning: the block %s inserts itself through other blocks; the insert that closes the ring is "
                    "left out of the extents\n",
                    blockRing_.c_str());
    std::copy(extents_, extents_ + 6, box);
    return any;
}

// ---- the documents' databases ----

Database* currentDatabase()
{
    Document* document = currentDoc();
    return document ? &document->db() : nullptr;
}

// Asks the open documents in turn; the serial within the name lets just its own database answer.
// id may be null, and it is left alone when nothing is found.
Database* databaseOfName(const tvdsName& name, uint32_t* id)
{
    for (Document* document : documents()) {
        uint32_t found = document->db().idOf(name);
        if (found) {
            if (id)
                *id = found;
            return &document->db();
        }
    }
    return nullptr;
}

// Does nothing unless the variables are those of the current document, because the box is taken
// from that document's database.
void refreshExtents(DrawingVars& vars)
{
    Document* document = currentDoc();
    if (!document || &document->vars() != &vars)
        return;
    double box[6];
    VarValue low, high;
    low.type = high.type = VarType::Point3;
    if (document->db().extents(box)) {
        std::copy(box, box + 3, low.point);
        std::copy(box + 3, box + 6, high.point);
    } else {
        // Empty extents: the minimum above the maximum.
        for (int i = 0; i < 3; ++i) {
            // A reader can tell an empty drawing by the minimum lying above the maximum, here 1e20
            // against -1e20.
            low.point[i] = 1e20;
            high.point[i] = -1e20;
        }
    }
    setVarIn(vars, "EXTMIN", low);
    setVarIn(vars, "EXTMAX", high);
}

// Goes through every open document, as a module may have reactors in several, and answers the
// total.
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
    // Looked up at each call, so the answer follows the current document; it is null when there is
    // none.
    TvDbDatabase* workingDatabase() const override
    {
        tvplat::Document* document = tvplat::currentDoc();
        return document ? document->database() : nullptr;
    }
};

}  // namespace

TvRxClass* TvDbDatabase::desc()
{
    // Made once, on the first call, and then kept. The parent's desc() is an argument here, so the
    // parent class exists before this one.
    static TvRxClass* cls = new TvRxClass("TvDbDatabase", TvRxObject::desc());
    return cls;
}

TvRxClass* TvDbDatabase::isA() const { return desc(); }

TvRxClass* TvDbDatabaseReactor::desc()
{
    static TvRxClass* cls = new TvRxClass("TvDbDatabaseReactor", TvRxObject::desc());
    return cls;
}

TvRxClass* TvDbDatabaseReactor::isA() const { return desc(); }

// The three notices do nothing by default, so a reactor overrides just those it wants to hear.
void TvDbDatabaseReactor::objectAppended(const TvDbDatabase*, const TvDbObject*) {}
void TvDbDatabaseReactor::objectModified(const TvDbDatabase*, const TvDbObject*) {}
void TvDbDatabaseReactor::objectErased(const TvDbDatabase*, const TvDbObject*, bool) {}

TvDbHostServices::~TvDbHostServices() = default;

TvDbHostServices* tvdbHostServices()
{
    // One object serves all callers and belongs to this function; callers must not delete it.
    static HostServices services;
    return &services;
}
