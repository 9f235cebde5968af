// The drawing file's writer: the drawing's text in the canonical order
// of drawingfile.h, saved through the host's whole-file write.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/filewrite.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "core/sysvars.h"
#include "db/database.h"
#include "db/drawingfile.h"
#include "tv/tvhost.h"

namespace tvplat {

namespace {

using tvhost::quoted;

// Gives the shortest text that reads back to the same double, and keeps reals distinct from
// integers: 3 comes out of to_chars as "3" and becomes "3.0", while 0.5 and 1e+20 already hold a
// '.' or 'e'. The 'n' in the search set keeps "inf" and "nan" from gaining a suffix.
std::string realText(double value)
{
    char buffer[64];
    // to_chars writes no terminating null, so the string must be built from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

std::string hexHandle(uint32_t handle)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", handle);
    return buffer;
}

std::string hexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would shift to a negative index into digits. Byte
    // 0xAF gives "AF".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Returns a closed group. Single values are dotted pairs, a point is a plain list of three reals,
// and a kind without a case keeps only its code. Binary data lives in the same text store as
// strings and goes out as hex.
std::string itemText(const Database& db, const Item& item)
{
    std::string code = std::to_string(item.code);
    switch (static_cast<RbKind>(item.kind)) {
    case RbKind::Text: return "(" + code + " . " + quoted(db.text(item.text)) + ")";
    case RbKind::Binary: return "(" + code + " . " + quoted(hexBytes(db.text(item.text))) + ")";
    case RbKind::Real: return "(" + code + " . " + realText(item.real) + ")";
    case RbKind::Point:
        return "(" + code + " " + realText(item.point[0]) + " " + realText(item.point[1]) + " " +
               realText(item.point[2]) + ")";
    case RbKind::Short:
    case RbKind::Long: return "(" + code + " . " + std::to_string(item.integer) + ")";
    default: return "(" + code + ")";
    }
}

// Returns a leading space plus a closed -3 list, or nothing at all without extended data, so
// callers can append it directly. Code 1001 followed by one 1000 item gives (-3 ("APP1" (1000 .
// "x"))).
std::string xdataText(const Database& db, uint32_t id)
{
    const Object& o = db.object(id);
    if (o.xcount == 0)
        return std::string();
    const Item* x = db.xdata(id);
    std::string out = " (-3";
    bool open = false;
    for (uint32_t i = 0; i < o.xcount; ++i) {
        // Each 1001 item starts a new application list, so the previous one has to be closed
        // first; the last is closed after the loop.
        if (x[i].code == 1001) {
            if (open)
                out += ")";
            out += " (" + quoted(db.text(x[i].text));
            open = true;
            continue;
        }
        out += " " + itemText(db, x[i]);
    }
    if (open)
        out += ")";
    return out + ")";
}

// Leaves the opening parenthesis unclosed so that callers can add nested lists; every caller must
// write the closing one. Table and block records pass withType false, as the enclosing list
// already tells their type.
std::string groupsText(const Database& db, uint32_t id, bool withType)
{
    const Object& o = db.object(id);
    std::string out = "(";
    if (withType)
        out += "(0 . " + quoted(db.typeName(o.type)) + ") ";
    out += "(5 . " + quoted(hexHandle(o.handle)) + ")";
    const Item* g = db.groups(id);
    for (uint32_t i = 0; i < o.count; ++i)
        out += " " + itemText(db, g[i]);
    return out + xdataText(db, id);
}

// The aux count says how many sub-objects follow the entity under consecutive ids: id 10 with aux
// 3 nests 11, 12 and 13 in its sub list.
void writeEntity(const Database& db, uint32_t id, const std::string& indent, std::string* out)
{
    const Object& o = db.object(id);
    std::string text = indent + groupsText(db, id, true);
    if (o.aux == 0) {
        *out += text + ")\n";
        return;
    }
    *out += text + "\n" + indent + " (sub\n";
    for (uint32_t s = id + 1; s <= id + o.aux; ++s)
        *out += indent + "  " + groupsText(db, s, true) + ")\n";
    *out += indent + " ))\n";
}

// Keeps the block's member order and drops erased members. The record must have a block, since the
// pointer is used unchecked.
void writeMembers(const Database& db, uint32_t record, const std::string& indent, std::string* out)
{
    const Block* block = db.blockOf(record);
    for (uint32_t member : block->members)
        if (!db.isErased(member))
            writeEntity(db, member, indent, out);
}

// The result carries its own separator: " . " before a single value, a bare space before point
// coordinates, which form a list.
std::string varText(const VarValue& v)
{
    switch (v.type) {
    case VarType::Short:
    case VarType::Long: return " . " + std::to_string(v.integer);
    case VarType::Real: return " . " + realText(v.real);
    case VarType::Text: return " . " + quoted(v.text);
    case VarType::Point2: return " " + realText(v.point[0]) + " " + realText(v.point[1]);
    case VarType::Point3: return " " + realText(v.point[0]) + " " + realText(v.point[1]) + " " + realText(v.point[2]);
    }
    return std::string();
}

}  // namespace

std::string drawingText(const Database& db, const DrawingVars& vars)
{
    std::string out = "(tvdrawing " + std::to_string(drawingFormat) + "\n (header\n";
    // A variable that getVarIn can't supply is left out of the header.
    for (const char* name : drawingHeaderVars) {
        VarValue v;
        if (getVarIn(vars, name, &v))
            out += "  (" + std::string(name) + varText(v) + ")\n";
    }
    out += "  (HANDSEED . " + quoted(hexHandle(db.handseed())) + "))\n (tables\n";
    // The applications first: a reader meets them before any record's
    // extended data names one (a layer may carry a material reference).
    auto writeTable = [&](const Table& t) {
        out += "  (" + t.name;
        for (uint32_t id : t.records)
            if (!db.isErased(id))
                out += "\n   " + groupsText(db, id, false) + ")";
        out += ")\n";
    };
    for (const Table& t : db.tables())
        if (t.name == "APPID")
            writeTable(t);
    // BLOCK is held back because its records get their own section below.
    for (const Table& t : db.tables())
        if (t.name != "BLOCK" && t.name != "APPID")
            writeTable(t);
    out += " )\n (blocks\n";
    for (uint32_t id : db.table("BLOCK")->records) {
        if (db.isErased(id))
            continue;
        out += "  (block " + groupsText(db, id, false) + ")";
        // The two space records carry only their groups here; their members follow in the entities
        // and paper-entities sections, so writing them here too would duplicate them.
        if (id == db.modelSpace() || id == db.paperSpace()) {
            out += ")\n";
            continue;
        }
        out += "\n";
        writeMembers(db, id, "   ", &out);
        out += "  )\n";
    }
    out += " )\n (entities\n";
    writeMembers(db, db.modelSpace(), "  ", &out);
    out += " )\n (paper-entities\n";
    writeMembers(db, db.paperSpace(), "  ", &out);
    out += " )\n (objects\n  (named . " + quoted(hexHandle(db.object(db.namedObjects()).handle)) + ")\n";
    std::vector<std::pair<uint32_t, uint32_t>> dictionaries;
    for (uint32_t id = 1; id < db.objectCount(); ++id)
        if (db.object(id).cls == ObjClass::Dictionary && !db.isErased(id))
            dictionaries.emplace_back(db.object(id).handle, id);
    // Sorting by handle makes the output order independent of object ids.
    std::sort(dictionaries.begin(), dictionaries.end());
    for (const auto& d : dictionaries) {
        uint32_t id = d.second;
        out += "  (dictionary (5 . " + quoted(hexHandle(db.object(id).handle)) + ")";
        // The cast is there only to call dictionaryOf on a const database; the result is just
        // read.
        const Dictionary* dict = const_cast<Database&>(db).dictionaryOf(id);
        bool any = false;
        for (const auto& entry : dict->entries) {
            if (db.isErased(entry.second))
                continue;
            // The entries list opens at the first live entry, so a dictionary whose entries are
            // all erased, or that has none, gets no list.
            out += any ? " " : " (entries ";
            any = true;
            out += "(" + quoted(entry.first) + " . " + quoted(hexHandle(db.object(entry.second).handle)) + ")";
        }
        if (any)
            out += ")";
        out += xdataText(db, id) + ")\n";
    }
    // Closes both the objects section and the tvdrawing list opened at the top.
    out += " ))\n";
    return out;
}

bool saveDrawingFile(const Database& db, const DrawingVars& vars, const std::string& path, std::string* error)
{
    // The full text is built in memory before the write is called.
    return writeFileWhole(path, drawingText(db, vars), error);
}

}  // namespace tvplat
