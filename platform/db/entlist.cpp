// Entity lists: the groups of an entity as result buffers, checked into
// the database's items and made into entities, modified, erased, walked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {

namespace {

// Limits that keep one entity's data within what the host can store.
constexpr size_t longestText = 65535;
// The limit is measured with itemBytes over all applications of one list together, so it bounds a
// counted size rather than real memory.
constexpr size_t largestXData = 256 * 1024;
constexpr int deepestBraces = 64;

// Lets a check end in a single statement: it notes the reason and returns false for the caller to
// pass on. The check may be null, and then the reason is dropped.
bool fail(ListCheck* check, int errnoCode, const std::string& why)
{
    if (check) {
        check->errnoCode = errnoCode;
        check->why = why;
    }
    return false;
}

// One entity type with the group codes that must occur at least once in its list. draftFromList
// looks for presence only; the values are checked group by group before that.
struct TypeRule {
    const char* type;
    std::initializer_list<int> required;
};

// The groups each type cannot do without.
const TypeRule typeRules[] = {
    {"3DFACE", {10, 11, 12}},
    {"LINE", {10, 11}},
    {"POINT", {10}},
    {"CIRCLE", {10, 40}},
    {"ARC", {10, 40, 50, 51}},
    {"TEXT", {1, 10, 40}},
    {"SOLID", {10, 11, 12}},
    {"TRACE", {10, 11, 12, 13}},
    {"INSERT", {2, 10}},
    {"POLYLINE", {}},
    {"ATTDEF", {1, 2, 10, 40}},
    {"ATTRIB", {1, 2, 10, 40}},
    {"VERTEX", {10}},
    {"SEQEND", {}},
    {"BLOCK", {2}},
    {"ENDBLK", {}},
};

// The comparison is exact, so the type must be upper-cased before the call. Null means that no
// rule is known: draftFromList lets such a type pass for an entity, without a check for required
// groups, but refuses it for an object unless it is a dictionary.
const TypeRule* ruleOf(const std::string& type)
{
    for (const TypeRule& rule : typeRules)
        if (type == rule.type)
            return &rule;
    return nullptr;
}

// Takes 1 to 31 characters out of capitals, digits, "_" and "$". Small letters are refused, which
// is why draftFromList upper-cases the type first.
bool validTypeName(const std::string& type)
{
    if (type.empty() || type.size() > 31)
        return false;
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            return false;
    return true;
}

// The size an item counts for against largestXData: a flat 16, plus the length of a text or binary
// value. A 1001 group with the text "ABC" counts 19, a real counts 16.
size_t itemBytes(const Database& db, const Item& item)
{
    RbKind kind = static_cast<RbKind>(item.kind);
    return 16 + (kind == RbKind::Text || kind == RbKind::Binary ? db.text(item.text).size() : 0);
}

std::string upperText(const Database& db, const Item& item) { return upper(db.text(item.text)); }

}  // namespace

// A name the drawing's tables accept: not empty, no control characters
// and none of the characters that separate or match names.
bool validSymbolName(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    // The character is unsigned so that bytes above 127 do not turn negative and fall under the
    // test for control characters. That test also comes before strchr, which would find a zero
    // byte at the end of its own string.
    for (unsigned char c : name)
        if (c < 32 || std::strchr("<>/\\\":;?*|,=`", c))
            return false;
    return true;
}

// Builds one result buffer with its own copy of a text or binary value, so the list does not point
// into the database's strings. Returns null when no buffer could be made. The caller owns the
// result.
tvResbuf* itemToResbuf(const Database& db, const Item& item)
{
    tvResbuf* rb = tvutNewRb(item.code);
    if (!rb)
        return nullptr;
    // The stored kind, not the group code, decides which member of the value is filled;
    // resbufToItem set it from the code.
    switch (static_cast<RbKind>(item.kind)) {
    case RbKind::Text: rb->value.text = hostStrDup(db.text(item.text)); break;
    case RbKind::Binary: {
        const std::string& bytes = db.text(item.text);
        rb->value.binary.length = static_cast<int32_t>(bytes.size());
        // An empty value still asks for one byte, since malloc may answer a request for zero bytes
        // with null.
        rb->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(bytes.size() ? bytes.size() : 1));
        if (rb->value.binary.bytes)
            std::memcpy(rb->value.binary.bytes, bytes.data(), bytes.size());
        break;
    }
    case RbKind::Real: rb->value.real = item.real; break;
    case RbKind::Point: std::memcpy(rb->value.point, item.point, sizeof item.point); break;
    case RbKind::Short: rb->value.i16 = static_cast<int16_t>(item.integer); break;
    case RbKind::Long: rb->value.i64 = item.integer; break;
    default: break;
    }
    return rb;
}

// The reverse of itemToResbuf, with the checks on a caller's values. On false the item may be
// partly filled and must not be kept. Text and binary values both go into the database's interned
// strings and differ afterwards only by kind.
bool resbufToItem(Database& db, const tvResbuf* rb, Item* item)
{
    RbKind kind = rbKind(rb->code);
    item->code = rb->code;
    item->kind = static_cast<uint8_t>(kind);
    switch (kind) {
    case RbKind::Text: {
        // A null text counts as an empty one and is not refused here; draftFromList refuses it for
        // group 0 itself.
        const char* text = rb->value.text ? rb->value.text : "";
        size_t n = std::strlen(text);
        if (n > longestText)
            return false;
        item->text = db.intern(std::string(text, n));
        return true;
    }
    case RbKind::Binary:
        // A null pointer is accepted only together with a length of 0.
        if (rb->value.binary.length < 0 || static_cast<size_t>(rb->value.binary.length) > longestText ||
            (rb->value.binary.length > 0 && !rb->value.binary.bytes))
            return false;
        item->text = db.intern(std::string(reinterpret_cast<const char*>(rb->value.binary.bytes),
                                           static_cast<size_t>(rb->value.binary.length)));
        return true;
    // NaN and infinity are refused here and for points, so that no coordinate or size in the
    // database is one of them.
    case RbKind::Real: item->real = rb->value.real; return std::isfinite(item->real);
    case RbKind::Point:
        std::memcpy(item->point, rb->value.point, sizeof item->point);
        return std::isfinite(item->point[0]) && std::isfinite(item->point[1]) && std::isfinite(item->point[2]);
    case RbKind::Short: item->integer = rb->value.i16; return true;
    // The buffer carries 64 bits, but only values that fit in 32 signed bits are accepted:
    // 2147483647 passes, 2147483648 is refused.
    case RbKind::Long: item->integer = rb->value.i64; return item->integer >= INT32_MIN && item->integer <= INT32_MAX;
    default: return false;
    }
}

// Reads everything from the given buffer to the end of the list as extended data, so the caller
// passes the buffer after the -3 group. On failure xdata keeps the items read so far, and the
// caller has to discard them. An empty list succeeds and gives no items.
bool xdataFromList(Database& db, const tvResbuf* list, std::vector<Item>* xdata, ListCheck* check)
{
    xdata->clear();
    int depth = 0;
    size_t bytes = 0;
    bool inApp = false;
    for (const tvResbuf* rb = list; rb; rb = rb->next) {
        if (rb->code < 1000 || rb->code > 1071)
            return fail(check, TV_ERRNO_BAD_XDATA, "extended data holds group " + std::to_string(rb->code));
        Item item;
        if (!resbufToItem(db, rb, &item) || item.kind == static_cast<uint8_t>(RbKind::None))
            return fail(check, TV_ERRNO_BAD_XDATA, "extended data group " + std::to_string(rb->code) + " is refused");
        // An application may begin only outside all braces, so each application's data is balanced
        // in itself. mergeXData relies on this when it swaps or removes one application without
        // looking at the others.
        if (rb->code == 1001) {
            if (depth != 0)
                return fail(check, TV_ERRNO_BAD_XDATA, "a \"{\" group is not closed");
            std::string app = db.text(item.text);
            // The name must already have a record in the APPID table; it is not registered on the
            // way.
            if (!db.tableRecord("APPID", app))
                return fail(check, TV_ERRNO_NOT_REGISTERED, "the application " + app + " is not registered");
            inApp = true;
        } else if (!inApp) {
            return fail(check, TV_ERRNO_BAD_XDATA, "extended data must begin with the application (1001)");
        } else if (rb->code == 1002) {
            const std::string& brace = db.text(item.text);
            if (brace == "{") {
                // The depth is raised before the test, so 64 open braces are accepted and the 65th
                // is refused.
                if (++depth > deepestBraces)
                    return fail(check, TV_ERRNO_BAD_XDATA, "\"{\" groups are nested too deeply");
            } else if (brace == "}") {
                // Catches a "}" that comes before its "{", which a count taken only at the end
                // would miss: "}" followed by "{" also ends at depth 0.
                if (--depth < 0)
                    return fail(check, TV_ERRNO_BAD_XDATA, "a \"}\" closes no group");
            } else {
                return fail(check, TV_ERRNO_BAD_XDATA, "group 1002 takes \"{\" or \"}\"");
            }
        }
        // The sum is tested before the item is stored, so the vector never grows past the limit.
        bytes += itemBytes(db, item);
        if (bytes > largestXData)
            return fail(check, TV_ERRNO_XDATA_SIZE, "the extended data is larger than the host keeps");
        xdata->push_back(item);
    }
    if (depth != 0)
        return fail(check, TV_ERRNO_BAD_XDATA, "a \"{\" group is not closed");
    return true;
}

// Turns a caller's list into a draft in three steps: the groups are checked one by one, then the
// type and its required groups, and last the groups are sorted and completed. With forObject set,
// dictionaries are allowed, the colour range is not enforced, and a type without a rule is
// refused. The draft is usable only when this returns true, as its type is set last.
bool draftFromList(Database& db, const tvResbuf* list, Draft* draft, ListCheck* check, bool forObject)
{
    draft->groups.clear();
    draft->xdata.clear();
    std::string type;
    for (const tvResbuf* rb = list; rb; rb = rb->next) {
        int code = rb->code;
        // Group -3 ends the entity's own groups. The rest of the list goes to xdataFromList, which
        // refuses codes outside 1000 to 1071, so an ordinary group placed after -3 makes the whole
        // list fail.
        if (code == -3) {
            if (!xdataFromList(db, rb->next, &draft->xdata, check))
                return false;
            break;
        }
        if (code == -1 || code == -2 || code == 5 || code == 105 || (code >= 330 && code <= 369))
            continue;  // names and handles are the host's to give
        // The type may stand anywhere before -3 and goes into the draft's type, not among its
        // groups. If it is given more than once, the last one counts.
        if (code == 0 || code == TVT_DXF0) {
            if (!rb->value.text)
                return fail(check, TV_ERRNO_BAD_LIST, "group 0 is not a text");
            type = upper(rb->value.text);
            continue;
        }
        // Extended data codes are refused here because they belong behind -3, and the codes from
        // TVT_NONE to TVT_T because they mark plain values and not entity groups.
        if (code >= 1000 || code < -5 || (code >= TVT_NONE && code <= TVT_T))
            return fail(check, TV_ERRNO_BAD_LIST, "group " + std::to_string(code) + " has no place in an entity list");
        Item item;
        if (rbKind(code) == RbKind::None || !resbufToItem(db, rb, &item))
            return fail(check, TV_ERRNO_BAD_LIST, "group " + std::to_string(code) + " is refused");
        // Entities take 0 to 256. For objects the test is skipped, so a negative colour passes
        // there.
        if (code == 62 && (item.integer < 0 || item.integer > 256) && !forObject)
            return fail(check, TV_ERRNO_BAD_LIST, "colour " + std::to_string(item.integer) + " is out of range");
        if (code == 67 && item.integer != 0 && item.integer != 1)
            return fail(check, TV_ERRNO_BAD_LIST, "group 67 takes 0 or 1");
        // An empty layer name is refused too. To get the current layer, a list leaves group 8 out,
        // and placeOnLayer fills it in.
        if (code == 8 && !validSymbolName(db.text(item.text)))
            return fail(check, TV_ERRNO_BAD_LIST, "\"" + db.text(item.text) + "\" is not a layer name");
        draft->groups.push_back(item);
    }
    if (type.empty())
        return fail(check, TV_ERRNO_BAD_LIST, "the list has no type (group 0)");
    if (!validTypeName(type))
        return fail(check, TV_ERRNO_BAD_LIST, "\"" + type + "\" is not an entity type");
    if (forObject && type != "DICTIONARY" && !ruleOf(type))
        return fail(check, TV_ERRNO_BAD_LIST, "\"" + type + "\" is not an object type");
    if (type == "DICTIONARY" && !forObject)
        return fail(check, TV_ERRNO_BAD_LIST, "a dictionary is not an entity");
    // A type without a rule gets this far only as an entity and is kept without a check of its
    // groups. For the others one missing code is enough to refuse: a CIRCLE with group 10 but no
    // 40 fails.
    if (const TypeRule* rule = ruleOf(type)) {
        for (int code : rule->required)
            if (std::none_of(draft->groups.begin(), draft->groups.end(), [&](const Item& i) { return i.code == code; }))
                return fail(check, TV_ERRNO_BAD_LIST, type + " needs group " + std::to_string(code));
    }
    // Groups are kept in ascending order of code, repeated codes in the
    // order given, so that lists and saved drawings read the same.
    std::stable_sort(
        draft->groups.begin(), draft->groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
    // A face given with three corners gets its third as the fourth as well, so stored faces have
    // both groups. With 12 at (1,1,0) and no 13, a 13 at (1,1,0) is added. The search for 12
    // cannot come back empty, as the rule for 3DFACE requires that group.
    if (type == "3DFACE" &&
        std::none_of(draft->groups.begin(), draft->groups.end(), [](const Item& i) { return i.code == 13; })) {
        Item fourth =
            *std::find_if(draft->groups.begin(), draft->groups.end(), [](const Item& i) { return i.code == 12; });
        fourth.code = 13;
        // The insertion point comes from a binary search, which works only because the groups were
        // sorted just above. placeOnLayer and setDraftInt depend on the same order.
        auto at =
            std::upper_bound(draft->groups.begin(), draft->groups.end(), fourth, [](const Item& a, const Item& b) {
                return a.code < b.code;
            });
        draft->groups.insert(at, fourth);
    }
    draft->type = db.typeIndex(type);
    return true;
}

namespace {

// The data of one application: its 1001 item first, then the items up to the next 1001.
struct AppData {
    std::string name;  // upper-cased
    std::vector<Item> items;
};

// Items before the first 1001 have no application and are dropped. An application that occurs
// twice gives two entries, in the order of the data.
std::vector<AppData> splitApps(const Database& db, const std::vector<Item>& xdata)
{
    std::vector<AppData> apps;
    for (const Item& item : xdata) {
        if (item.code == 1001)
            apps.push_back({upperText(db, item), {}});
        if (!apps.empty())
            apps.back().items.push_back(item);
    }
    return apps;
}

}  // namespace

// Merges application by application. One named in the update is replaced as a whole and keeps its
// place, a new one goes to the end, and one the update does not name stays as it was. Names are
// compared upper-cased, so "abc" replaces "ABC". An empty update changes nothing.
std::vector<Item> mergeXData(const Database& db, const std::vector<Item>& current, const std::vector<Item>& update)
{
    std::vector<AppData> apps = splitApps(db, current);
    for (AppData& change : splitApps(db, update)) {
        auto it = std::find_if(apps.begin(), apps.end(), [&](const AppData& a) { return a.name == change.name; });
        // An application given with nothing behind its 1001 asks for removal. The update 1001 "A"
        // alone has one item and erases A; 1001 "A" with 1000 "x" has two and replaces it.
        bool remove = change.items.size() <= 1;
        if (it == apps.end()) {
            if (!remove)
                apps.push_back(std::move(change));
        } else if (remove) {
            apps.erase(it);
        } else {
            it->items = std::move(change.items);
        }
    }
    std::vector<Item> merged;
    for (const AppData& app : apps)
        merged.insert(merged.end(), app.items.begin(), app.items.end());
    return merged;
}

namespace {

// Each text in the caller's list is a wildcard pattern, and one match is enough. Buffers of
// another type are passed over.
bool appWanted(const Database& db, const Item& appItem, const tvResbuf* apps)
{
    const std::string& name = db.text(appItem.text);
    for (const tvResbuf* rb = apps; rb; rb = rb->next)
        if (rb->code == TVT_STR && rb->value.text && tvutWcMatch(name.c_str(), rb->value.text) == TV_NORMAL)
            return true;
    return false;
}

// The tail points at the link that will hold the next buffer, at first the list head itself, so an
// empty list needs no special case. A null buffer, from a failed allocation, changes nothing and
// returns false.
bool append(tvResbuf*** tail, tvResbuf* rb)
{
    if (!rb)
        return false;
    **tail = rb;
    *tail = &rb->next;
    return true;
}

tvResbuf* nameItem(int code, const tvdsName& name)
{
    tvResbuf* rb = tvutNewRb(code);
    if (rb)
        rb->value.name = name;
    return rb;
}

// Capital digits without leading zeros: 255 gives "FF". tvdbHandEnt reads this form back. A 32-bit
// handle has at most 8 digits, which the buffer holds with room to spare.
std::string hex(uint32_t handle)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", handle);
    return buffer;
}

}  // namespace

// Builds the list in a fixed order: name (-1), type (0), handle (5), the stored groups, a link
// (-2) where there is one, and the extended data behind -3. The last position matters, since
// draftFromList takes everything after -3 as extended data. With apps null, none is given. The
// caller frees the list; null comes back with errno set.
tvResbuf* entityList(const Database& db, uint32_t id, const tvResbuf* apps)
{
    const Object& o = db.object(id);
    tvResbuf* list = nullptr;
    tvResbuf** tail = &list;
    bool ok = append(&tail, nameItem(-1, db.nameOf(id)));
    tvResbuf* type = tvutNewRb(0);
    if (type)
        type->value.text = hostStrDup(db.typeName(o.type));
    ok = ok && append(&tail, type);
    tvResbuf* handle = tvutNewRb(5);
    if (handle)
        handle->value.text = hostStrDup(hex(o.handle));
    ok = ok && append(&tail, handle);
    // Paper space is not kept as a group. commit removes 67 and records the space through the
    // owner, so the group is made up again here, for main entities only.
    bool paper = o.cls == ObjClass::Entity && !(o.flags & ObjSub) && o.owner == db.paperSpace();
    bool spaceDone = !paper;
    const Item* groups = db.groups(id);
    for (uint32_t i = 0; ok && i < o.count; ++i) {
        // Group 67 goes in front of the first higher code to keep the ascending order. With stored
        // codes 8, 10, 62 and 70 it lands between 62 and 70.
        if (!spaceDone && groups[i].code > 67) {
            tvResbuf* space = tvutNewRb(67);
            if (space)
                space->value.i16 = 1;
            ok = append(&tail, space);
            spaceDone = true;
        }
        // A stored 67 is never shown, so the group cannot appear twice or contradict the owner.
        if (groups[i].code == 67)
            continue;
        ok = ok && append(&tail, itemToResbuf(db, groups[i]));
    }
    // No stored code was above 67, so the group follows the last one.
    if (ok && !spaceDone) {
        tvResbuf* space = tvutNewRb(67);
        if (space)
            space->value.i16 = 1;
        ok = append(&tail, space);
    }
    // The end of a complex entity names its main entity, so a caller who walked through the parts
    // can get back to it.
    if (ok && db.typeName(o.type) == "SEQEND" && (o.flags & ObjSub))
        ok = append(&tail, nameItem(-2, db.nameOf(o.owner)));
    // A block's record names its first member that is not erased, from where tvdbEntNext goes on
    // through the rest. A block without such a member gets no -2.
    if (ok && o.cls == ObjClass::TableEntry && db.typeName(o.type) == "BLOCK") {
        const Block* block = db.blockOf(id);
        for (uint32_t member : block->members)
            if (!db.isErased(member)) {
                ok = append(&tail, nameItem(-2, db.nameOf(member)));
                break;
            }
    }
    if (ok && apps && o.xcount > 0) {
        const Item* x = db.xdata(id);
        bool marked = false, wanted = false;
        for (uint32_t i = 0; ok && i < o.xcount; ++i) {
            // The decision made at a 1001 item holds for all items up to the next one.
            if (x[i].code == 1001)
                wanted = appWanted(db, x[i], apps);
            if (!wanted)
                continue;
            // The -3 group is added with the first wanted item, so a list in which no application
            // matches has no empty -3 at its end.
            if (!marked) {
                ok = append(&tail, tvutNewRb(-3));
                marked = true;
            }
            ok = ok && append(&tail, itemToResbuf(db, x[i]));
        }
    }
    // A failure anywhere gives up the whole list, so the caller never gets part of an entity.
    if (!ok) {
        tvutRelRb(list);
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return nullptr;
    }
    return list;
}

namespace {

// Hands the reason found by a list check to the caller as errno, with a general code when the
// check left none.
int refused(const ListCheck& check)
{
    setErrno(check.errnoCode ? check.errnoCode : TV_ERRNO_BAD_LIST);
    return TV_ERROR;
}

int refusedWith(int errnoCode)
{
    setErrno(errnoCode);
    return TV_ERROR;
}

// Returns the first text of that code. A missing group and an empty text both give an empty
// string, so callers cannot tell them apart.
std::string draftText(const Database& db, const Draft& d, int code)
{
    for (const Item& item : d.groups)
        if (item.code == code && item.kind == static_cast<uint8_t>(RbKind::Text))
            return db.text(item.text);
    return std::string();
}

int64_t draftInt(const Draft& d, int code, int64_t otherwise)
{
    for (const Item& item : d.groups)
        if (item.code == code)
            return item.integer;
    return otherwise;
}

// Changes the first group of that code, or inserts a new one at its sorted place; the draft's
// groups must be in ascending order.
void setDraftInt(Draft* d, int code, int value)
{
    for (Item& item : d->groups)
        if (item.code == code) {
            item.integer = value;
            return;
        }
    Item item = shortItem(code, value);
    auto at = std::upper_bound(
        d->groups.begin(), d->groups.end(), item, [](const Item& a, const Item& b) { return a.code < b.code; });
    d->groups.insert(at, item);
}

void removeGroup(Draft* d, int code)
{
    d->groups.erase(std::remove_if(d->groups.begin(), d->groups.end(), [&](const Item& i) { return i.code == code; }),
                    d->groups.end());
}

// Falls back to layer "0" when the variable cannot be read or is not a text. The text that
// tvedGetVar returns is freed here after it has been copied.
std::string currentLayer()
{
    tvResbuf rb{};
    std::string name = "0";
    if (tvedGetVar("CLAYER", &rb) == TV_NORMAL && rb.code == TVT_STR) {
        name = rb.value.text;
        tvrl_free(rb.value.text);
    }
    return name;
}

// Gives an entity without a layer the current one.
void placeOnLayer(Database& db, Draft* d)
{
    if (draftText(db, *d, 8).empty()) {
        Item layer = textItem(db, 8, currentLayer());
        auto at = std::upper_bound(
            d->groups.begin(), d->groups.end(), layer, [](const Item& a, const Item& b) { return a.code < b.code; });
        d->groups.insert(at, layer);
    }
}

// Puts a finished entity where it belongs: into the block being defined,
// or into model or paper space.
int commit(Database& db, Draft main, std::vector<Draft> subs)
{
    placeOnLayer(db, &main);
    for (Draft& sub : subs)
        placeOnLayer(db, &sub);
    // A main entity with parts is marked with group 66, whether or not its list had one.
    if (!subs.empty())
        setDraftInt(&main, 66, 1);
    // The space has to be read before the group is removed on the next line. From then on the
    // owner carries it. A 67 on a part is dropped unread, as parts go where their main entity
    // goes.
    bool paper = draftInt(main, 67, 0) == 1;
    removeGroup(&main, 67);
    for (Draft& sub : subs)
        removeGroup(&sub, 67);
    // Inside a block definition the entity is only set aside. Its layers are created and it enters
    // the database at ENDBLK, so a dropped definition leaves nothing behind from here.
    if (db.making.inBlock) {
        db.making.blockEntities.emplace_back(std::move(main), std::move(subs));
        return TV_NORMAL;
    }
    db.ensureLayer(draftText(db, main, 8));
    for (const Draft& sub : subs)
        db.ensureLayer(draftText(db, sub, 8));
    uint32_t id = db.addEntity(paper ? db.paperSpace() : db.modelSpace(), main, subs);
    db.appended(id);
    return TV_NORMAL;
}

// As validSymbolName refuses "*", a caller cannot define a block whose name begins with it.
bool blockNameOk(const Database& db, const std::string& name, std::string* why)
{
    if (!validSymbolName(name)) {
        *why = "\"" + name + "\" is not a block name";
        return false;
    }
    if (db.blockRecord(name)) {
        *why = "the block " + name + " exists already";
        return false;
    }
    return true;
}

}  // namespace

// The type whose next make is refused once. entityMake clears it when it strikes; other types pass
// and leave it set.
std::string refusedType;

namespace {
// The function that callRefused is to refuse, and the number of its calls to let through first.
std::string refusedCall;
int refusedCallSkip = 0;
}  // namespace

// Strikes once. With a skip of 2, the first two calls of the named function pass and count down,
// the third is refused and the request is cleared. Calls of other functions do not count.
bool callRefused(const char* function)
{
    if (refusedCall.empty() || refusedCall != function)
        return false;
    if (refusedCallSkip > 0) {
        --refusedCallSkip;
        return false;
    }
    refusedCall.clear();
    return true;
}

// Takes one list per call and keeps what is unfinished in db.making, where two things can be open:
// a block from BLOCK to ENDBLK, and within or outside it a complex entity up to its SEQEND. A
// simple entity is committed at once. A non-null made selects the object rules of draftFromList,
// and is filled here only for a dictionary.
int entityMake(Database& db, const tvResbuf* list, tvdsName* made)
{
    Database::Making& m = db.making;
    if (!list) {
        // A make without data drops what was begun.
        m = Database::Making();
        return TV_NORMAL;
    }
    Draft draft;
    ListCheck check;
    bool isObject = made != nullptr;
    // A bad list drops the complex entity that was open, but a block being defined stays open and
    // can go on with the next call.
    if (!draftFromList(db, list, &draft, &check, isObject)) {
        if (m.inComplex) {
            m.inComplex = false;
            m.complexSubs.clear();
        }
        return refused(check);
    }
    const std::string type = db.typeName(draft.type);
    // Unlike an ordinary refusal, this one drops the open block as well.
    if (!refusedType.empty() && type == refusedType) {
        refusedType.clear();
        m = Database::Making();
        return refusedWith(TV_ERRNO_BAD_LIST);
    }
    // The result pointer cannot be null here: without it the list was checked as an entity, and
    // draftFromList has already refused the dictionary.
    if (type == "DICTIONARY") {
        uint32_t id = db.addDictionary(0, draft.xdata);
        *made = db.nameOf(id);
        db.appended(id);
        return TV_NORMAL;
    }
    auto dropComplex = [&]() {
        m.inComplex = false;
        m.complexSubs.clear();
    };
    if (type == "BLOCK") {
        std::string why;
        // Definitions do not nest. The refused call drops an open complex entity and leaves the
        // outer block open.
        if (m.inBlock || m.inComplex) {
            dropComplex();
            return refusedWith(TV_ERRNO_INCOMPLETE);
        }
        if (!blockNameOk(db, draftText(db, draft, 2), &why))
            return refusedWith(TV_ERRNO_BAD_BLOCK);
        // A block without a base point gets the origin. The groups are sorted again because the
        // new one was put at the end.
        if (std::none_of(draft.groups.begin(), draft.groups.end(), [](const Item& i) { return i.code == 10; })) {
            double origin[3] = {0, 0, 0};
            draft.groups.push_back(pointItem(10, origin));
            std::stable_sort(
                draft.groups.begin(), draft.groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
        }
        m.inBlock = true;
        m.blockHeader = std::move(draft);
        m.blockEntities.clear();
        return TV_NORMAL;
    }
    if (type == "ENDBLK") {
        if (!m.inBlock || m.inComplex) {
            dropComplex();
            return refusedWith(TV_ERRNO_INCOMPLETE);
        }
        // Header and entities are moved out and the block is closed before addBlock can fail, so a
        // refused block does not leave the next calls inside a definition.
        Draft header = std::move(m.blockHeader);
        auto entities = std::move(m.blockEntities);
        m.inBlock = false;
        placeOnLayer(db, &header);
        db.ensureLayer(draftText(db, header, 8));
        // The record comes before the entities because it is their owner. Their layers are ensured
        // just before each one is added, as commit left that undone.
        uint32_t record = db.addBlock(header.groups, header.xdata);
        if (!record)
            return refusedWith(TV_ERRNO_BAD_BLOCK);
        for (auto& entity : entities) {
            db.ensureLayer(draftText(db, entity.first, 8));
            for (const Draft& sub : entity.second)
                db.ensureLayer(draftText(db, sub, 8));
            db.addEntity(record, entity.first, entity.second);
        }
        // The finished block is the one case answered with TV_KWORD; its name is left as the last
        // input for the caller to fetch.
        db.lastBlockMade = draftText(db, header, 2);
        setLastInput(db.lastBlockMade);
        db.appended(record);
        return TV_KWORD;
    }
    if (type == "INSERT") {
        std::string name = draftText(db, draft, 2);
        uint32_t record = db.blockRecord(name);
        // An insert needs a block that has a record. The block being defined gets its record only
        // at ENDBLK, so it cannot contain an insert of itself.
        if (!record || name[0] == '*' || (m.inBlock && upper(name) == upper(draftText(db, m.blockHeader, 2)))) {
            dropComplex();
            return refusedWith(TV_ERRNO_BAD_BLOCK);
        }
    }
    // A POLYLINE always waits for its parts, an INSERT only when its group 66 is 1.
    bool startsComplex = type == "POLYLINE" || (type == "INSERT" && draftInt(draft, 66, 0) == 1);
    bool isSub = type == "ATTRIB" || type == "VERTEX" || type == "SEQEND";
    if (m.inComplex) {
        std::string mainType = db.typeName(m.complexMain.type);
        // An ATTRIB goes only into an INSERT and a VERTEX only into a POLYLINE, while SEQEND
        // closes either. Any other type means the sequence was broken, and what was collected is
        // dropped.
        bool fits = (type == "ATTRIB" && mainType == "INSERT") || (type == "VERTEX" && mainType == "POLYLINE") ||
                    type == "SEQEND";
        if (!fits) {
            dropComplex();
            return refusedWith(TV_ERRNO_INCOMPLETE);
        }
        m.complexSubs.push_back(std::move(draft));
        if (type != "SEQEND")
            return TV_NORMAL;
        // The parts are moved to locals before dropComplex clears the state. POLYLINE, VERTEX,
        // VERTEX, SEQEND gives one main entity with three parts, the SEQEND being the last;
        // nothing is committed before that fourth call.
        Draft main = std::move(m.complexMain);
        std::vector<Draft> subs = std::move(m.complexSubs);
        dropComplex();
        return commit(db, std::move(main), std::move(subs));
    }
    // A part without an open main entity has nowhere to go.
    if (isSub)
        return refusedWith(TV_ERRNO_INCOMPLETE);
    if (startsComplex) {
        m.inComplex = true;
        m.complexMain = std::move(draft);
        m.complexSubs.clear();
        return TV_NORMAL;
    }
    return commit(db, std::move(draft), {});
}

// Lays the given list over the entity's present one and runs the result through draftFromList, so
// a change meets the same checks as a new entity. Nothing is stored until the checks are passed.
// Leaving a group out does not delete it.
int entityModify(Database& db, uint32_t id, const tvResbuf* list)
{
    Object& o = db.object(id);
    if (db.isErased(id))
        return refusedWith(TV_ERRNO_ERASED);
    Draft draft;
    ListCheck check;
    bool entity = o.cls == ObjClass::Entity;
    // A dictionary has only its extended data to change here; other groups in the list are
    // ignored. Without a -3 group the update is empty and the merge keeps what was there.
    if (o.cls == ObjClass::Dictionary) {
        const tvResbuf* marker = list;
        while (marker && marker->code != -3)
            marker = marker->next;
        std::vector<Item> xdata;
        if (marker && !xdataFromList(db, marker->next, &xdata, &check))
            return refused(check);
        db.setXData(id, mergeXData(db, db.xdataVector(id), xdata));
        db.modified(id);
        return TV_NORMAL;
    }
    // Groups the list leaves out keep their values: each code the list
    // gives replaces the entity's groups of that code.
    tvResbuf* current = entityList(db, id, nullptr);
    // The kept groups come first and the caller's list follows whole, so its -3 part stays at the
    // end. The present list was asked for without applications and so has no -3 of its own. If the
    // entity has 8, 10 and 11 and the list gives a new 8, the old 10 and 11 are kept and the new 8
    // joins them; draftFromList then sorts.
    tvResbuf* merged = nullptr;
    tvResbuf** tail = &merged;
    for (const tvResbuf* rb = current; rb; rb = rb->next) {
        bool given = false;
        // The search stops at -3, since codes behind it are extended data. A type given as
        // TVT_DXF0 also replaces group 0. An entity with two groups 40 has one left when the list
        // gives one.
        for (const tvResbuf* g = list; g && g->code != -3 && !given; g = g->next)
            given = g->code == rb->code || (rb->code == 0 && g->code == TVT_DXF0);
        if (given || rb->code == -1 || rb->code == 5)
            continue;
        *tail = tvutCopyRb(rb);
        if (*tail)
            tail = &(*tail)->next;
    }
    *tail = tvutCopyList(list);
    tvutRelRb(current);
    bool drafted = draftFromList(db, merged, &draft, &check, !entity);
    tvutRelRb(merged);
    if (!drafted)
        return refused(check);
    // A modification cannot turn an entity into another type.
    if (draft.type != o.type)
        return refusedWith(TV_ERRNO_BAD_LIST);
    const std::string& type = db.typeName(o.type);
    if (entity) {
        std::string oldLayer = db.groupText(id, 8);
        std::string newLayer = draftText(db, draft, 8);
        if (newLayer.empty())
            newLayer = oldLayer;
        // Both layers are tested: a locked layer neither lets an entity go nor takes one in.
        if (db.layerLocked(oldLayer) || db.layerLocked(newLayer))
            return refusedWith(TV_ERRNO_LOCKED_LAYER);
        if (type == "INSERT" && !db.blockRecord(draftText(db, draft, 2)))
            return refusedWith(TV_ERRNO_BAD_BLOCK);
        placeOnLayer(db, &draft);
        // The entity stays in its space whatever the list says in group 67, because the owner is
        // not changed here.
        removeGroup(&draft, 67);
        // A main entity that has parts keeps its mark even if the list sets 66 to 0.
        if (!(o.flags & ObjSub) && o.aux > 0)
            setDraftInt(&draft, 66, 1);
        db.ensureLayer(draftText(db, draft, 8));
    } else {
        // A table entry keeps its name.
        if (upper(draftText(db, draft, 2)) != upper(db.groupText(id, 2)))
            return refusedWith(TV_ERRNO_BAD_TABLE_NAME);
    }
    // Extended data is merged rather than replaced, so applications the list does not name keep
    // theirs.
    db.setItems(id, draft.groups, mergeXData(db, db.xdataVector(id), draft.xdata));
    db.modified(id);
    return TV_NORMAL;
}

namespace {

// The first main entity of a space from id on (0 when none is left).
uint32_t nextInSpace(const Database& db, uint32_t space, uint32_t from)
{
    // Parts are passed over because they belong to their main entity and not to the space. Ids
    // start at 1, which leaves 0 free to mean none.
    for (uint32_t i = from; i < db.objectCount(); ++i) {
        const Object& n = db.object(i);
        if (n.cls == ObjClass::Entity && !(n.flags & (ObjSub | ObjErased)) && n.owner == space)
            return i;
    }
    return 0;
}

}  // namespace

// The next entity of a walk through the drawing (see tvdbEntNext): model
// space in the order its entities were made, then paper space, so that a
// drawing read back from its file walks the same.
uint32_t entityAfter(const Database& db, uint32_t id)
{
    // Id 0 starts the walk. An empty model space goes straight on to paper space.
    if (id == 0) {
        uint32_t first = nextInSpace(db, db.modelSpace(), 1);
        return first ? first : nextInSpace(db, db.paperSpace(), 1);
    }
    const Object& o = db.object(id);
    if (o.cls != ObjClass::Entity)
        return 0;
    // The walk goes on from the main entity, and a part finds it through its owner. If that main
    // entity is erased, the walk ends.
    uint32_t main = (o.flags & ObjSub) ? o.owner : id;
    if (db.isErased(main))
        return 0;
    const Object& m = db.object(main);
    // The parts have the ids right after their main entity, and aux counts them. A polyline with
    // id 20 and aux 3 is followed by 21, 22 and 23, and then the search goes on from 24.
    if (!(o.flags & ObjSub) && m.aux > 0)
        return id + 1;
    if ((o.flags & ObjSub) && id < main + m.aux)
        return id + 1;
    uint32_t owner = m.owner;
    if (owner == db.modelSpace()) {
        uint32_t next = nextInSpace(db, owner, main + m.aux + 1);
        return next ? next : nextInSpace(db, db.paperSpace(), 1);
    }
    if (owner == db.paperSpace())
        return nextInSpace(db, owner, main + m.aux + 1);
    // An entity of a block is followed by the other members in the order of the block, not by id.
    // The walk ends with the last member and does not go on into the drawing.
    const Block* block = db.blockOf(owner);
    if (!block)
        return 0;
    auto at = std::find(block->members.begin(), block->members.end(), main);
    for (++at; at < block->members.end(); ++at)
        if (!db.isErased(*at))
            return *at;
    return 0;
}

}  // namespace tvplat

using namespace tvplat;

namespace {

// Finds the database and the id behind a name and sets errno when there is none, so callers just
// return. Calls that take a name work on the database found here, not on currentDatabase().
Database* entityDatabase(const tvdsName* name, uint32_t* id)
{
    if (!name) {
        setErrno(TV_ERRNO_BAD_NAME);
        return nullptr;
    }
    Database* db = databaseOfName(*name, id);
    if (!db)
        setErrno(TV_ERRNO_BAD_NAME);
    return db;
}

}  // namespace

// The caller owns the list and frees it. An erased entity gives null with its own errno, which
// tells it from a bad name.
tvResbuf* tvdbEntGetX(const tvdsName* entity, const tvResbuf* apps)
{
    uint32_t id = 0;
    Database* db = entityDatabase(entity, &id);
    if (!db)
        return nullptr;
    if (db->isErased(id)) {
        setErrno(TV_ERRNO_ERASED);
        return nullptr;
    }
    return entityList(*db, id, apps);
}

tvResbuf* tvdbEntGet(const tvdsName* entity) { return tvdbEntGetX(entity, nullptr); }

// Without a place for the name the list is checked as an entity, so a dictionary can be made only
// through tvdbEntMakeX.
int tvdbEntMake(const tvResbuf* list)
{
    Database* db = currentDatabase();
    if (!db)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    return entityMake(*db, list, nullptr);
}

int tvdbEntMakeX(const tvResbuf* list, tvdsName* result)
{
    Database* db = currentDatabase();
    if (!db || !result)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    *result = tvdsName{};
    int status = entityMake(*db, list, result);
    // entityMake fills the name only for a dictionary; the cleared name shows that it did not. The
    // last entity is then the one just made, provided no block or complex entity is open, for in
    // that case nothing has been added yet. A finished block returns TV_KWORD and gets no name.
    if (status == TV_NORMAL && result->w[0] == 0 && !db->making.inBlock && !db->making.inComplex)
        if (uint32_t last = db->lastEntity())
            *result = db->nameOf(last);
    return status;
}

int tvdbEntMod(const tvResbuf* list)
{
    if (callRefused("tvdbEntMod"))
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    const tvResbuf* named = list;
    // The entity is named by the first -1 group in the list, as tvdbEntGet returns it; a list
    // without one is refused.
    while (named && named->code != -1)
        named = named->next;
    if (!named)
        return refusedWith(TV_ERRNO_BAD_LIST);
    uint32_t id = 0;
    Database* db = entityDatabase(&named->value.name, &id);
    if (!db)
        return TV_ERROR;
    return entityModify(*db, id, list);
}

// Erases the entity, or brings it back if it is erased already, so two calls cancel out. Parts are
// refused and can only go with their main entity.
int tvdbEntDel(const tvdsName* entity)
{
    uint32_t id = 0;
    Database* db = entityDatabase(entity, &id);
    if (!db)
        return TV_ERROR;
    const Object& o = db->object(id);
    if (o.cls != ObjClass::Entity || (o.flags & ObjSub))
        return refusedWith(TV_ERRNO_BAD_NAME);
    if (db->layerLocked(db->groupText(id, 8)))
        return refusedWith(TV_ERRNO_LOCKED_LAYER);
    db->setErased(id, !(o.flags & ObjErased));
    return TV_NORMAL;
}

// Only checks that the name is valid; nothing is redrawn or changed here.
int tvdbEntUpd(const tvdsName* entity)
{
    uint32_t id = 0;
    return entityDatabase(entity, &id) ? TV_NORMAL : TV_ERROR;
}

int tvdbEntLast(tvdsName* result)
{
    Database* db = currentDatabase();
    if (!db || !result)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    uint32_t id = db->lastEntity();
    if (!id)
        return refusedWith(TV_ERRNO_END_OF_WALK);
    *result = db->nameOf(id);
    return TV_NORMAL;
}

int tvdbEntNext(const tvdsName* entity, tvdsName* result)
{
    if (!result)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    Database* db = nullptr;
    uint32_t id = 0;
    // A null name or one of zeros starts the walk, in the current database. A loop begins that way
    // and passes each result in again until TV_ERROR comes with TV_ERRNO_END_OF_WALK.
    if (!entity || (entity->w[0] == 0 && entity->w[1] == 0)) {
        db = currentDatabase();
    } else {
        db = entityDatabase(entity, &id);
        if (!db)
            return TV_ERROR;
    }
    if (!db)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    uint32_t next = entityAfter(*db, id);
    if (!next)
        return refusedWith(TV_ERRNO_END_OF_WALK);
    *result = db->nameOf(next);
    return TV_NORMAL;
}

int tvdbHandEnt(const char* handle, tvdsName* result)
{
    Database* db = currentDatabase();
    if (!db || !handle || !result)
        return refusedWith(TV_ERRNO_BAD_ARGUMENT);
    size_t n = std::strlen(handle);
    uint32_t value = 0;
    // Eight hex digits fill 32 bits exactly, so the value below cannot overflow. Leading zeros
    // count towards the eight.
    if (n == 0 || n > 8)
        return refusedWith(TV_ERRNO_BAD_HANDLE);
    for (size_t i = 0; i < n; ++i) {
        char c = handle[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return refusedWith(TV_ERRNO_BAD_HANDLE);
        // Digits are taken from the left: "1F" gives 1, then 1 * 16 + 15 = 31. Small and capital
        // letters count the same.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    // An erased entity is not found by its handle, although tvdbEntDel can still restore it by
    // name.
    uint32_t id = db->idOfHandle(value);
    if (!id || db->isErased(id))
        return refusedWith(TV_ERRNO_BAD_HANDLE);
    *result = db->nameOf(id);
    return TV_NORMAL;
}

// Upper-cased because entityMake compares it with type names in that form. A new request replaces
// one that has not struck yet.
void tvhost::refuseNextMake(const std::string& type) { tvplat::refusedType = tvplat::upper(type); }

// The function name must be spelled exactly as the caller of callRefused gives it, such as
// "tvdbEntMod". A negative skip counts as 0, so the next call is refused.
void tvhost::refuseCall(const std::string& function, int skip)
{
    tvplat::refusedCall = function;
    tvplat::refusedCallSkip = skip > 0 ? skip : 0;
}
