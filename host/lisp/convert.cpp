// Converting between values and result-buffer lists.
#include "lisp/convert.h"

#include <cstdlib>
#include <cstring>

#include "tv/tvut.h"

namespace tvlisp {

namespace {

// Null when the allocation fails; push turns that null into the error, so appendArgument can hand
// the result straight on.
tvResbuf* item(int code) { return tvutNewRb(code); }

// The tail points at the caller's own pointer to the last empty link. Writing through it links the
// item, and moving it lets the next push carry on without walking the list. On failure the items
// linked earlier stay where they are, for the owner of the list to release.
bool push(tvResbuf*** tail, tvResbuf* next, std::string* error)
{
    if (!next) {
        *error = "out of memory";
        return false;
    }
    **tail = next;
    *tail = &next->next;
    return true;
}

// Reads one value from the items starting at *at; moves *at past it.
Value readOne(const tvResbuf** at);
// An item with a group code as entity lists show it: (code . value).
Value groupValue(const tvResbuf* rb);

// After a list mark: items up to the list end; a pair is written
// (list mark) a (dot) b (list end).
Value readList(const tvResbuf** at)
{
    List items;
    bool dotted = false;
    // The loop also stops at the end of the buffer, so a list without its list end closes there
    // with the items read so far.
    while (*at && (*at)->code != TVT_LE) {
        if ((*at)->code == TVT_DOTE) {
            // A dot counts only after exactly one item. Anywhere else it is dropped and the list
            // stays a plain one.
            dotted = items.size() == 1;
            *at = (*at)->next;
            continue;
        }
        items.push_back(readOne(at));
    }
    // Steps past the list end, so that the caller's next readOne starts at the item after this
    // list.
    if (*at)
        *at = (*at)->next;
    // A pair needs exactly one item on each side of the dot: a, dot, b gives (a . b), while a,
    // dot, b, c falls through and gives (a b c).
    if (dotted && items.size() == 2)
        return Value::pair(items[0], items[1]);
    return Value::list(std::move(items));
}

// *at must not be null; readList and fromResult both test it before they call. The two functions
// call each other, so nested lists are followed by recursion.
Value readOne(const tvResbuf** at)
{
    // The position moves on before the switch, because readList expects to start at the first item
    // after the list mark.
    const tvResbuf* rb = *at;
    *at = rb->next;
    switch (rb->code) {
    case TVT_NIL: return Value::nil();
    case TVT_T: return Value::t();
    case TVT_VOID:
    case TVT_NONE: return Value::voidValue();
    case TVT_SHORT: return Value::number(rb->value.i16);
    case TVT_LONG: return Value::number(rb->value.i64);
    case TVT_REAL:
    case TVT_ANGLE:
    case TVT_ORIENT: return Value::realNumber(rb->value.real);
    case TVT_STR: return Value::string(rb->value.text ? rb->value.text : "");
    case TVT_POINT2D:
        return Value::list({Value::realNumber(rb->value.point[0]), Value::realNumber(rb->value.point[1])});
    case TVT_POINT3D:
        return Value::list({Value::realNumber(rb->value.point[0]),
                            Value::realNumber(rb->value.point[1]),
                            Value::realNumber(rb->value.point[2])});
    case TVT_ENAME: return Value::entity(Value::Kind::Ename, rb->value.name);
    case TVT_PICKS: return Value::entity(Value::Kind::PickSet, rb->value.name);
    case TVT_LB: return readList(at);
    default:
        // An item with a group code: (code . value) as entity lists show it.
        return groupValue(rb);
    }
}

}  // namespace

// A value that fails halfway leaves its first items linked: for ("A" x) the list mark and the text
// are already in the list when the symbol x is refused. toArguments releases them.
bool appendArgument(const Value& value, tvResbuf*** tail, std::string* error)
{
    tvResbuf* rb = nullptr;
    switch (value.kind) {
    case Value::Kind::Nil: return push(tail, item(TVT_NIL), error);
    case Value::Kind::T: return push(tail, item(TVT_T), error);
    case Value::Kind::Void: return push(tail, item(TVT_VOID), error);
    // The choice between short and long is lost on the way back, since readOne makes a number of
    // either: 32767 travels as short and 32768 as long.
    case Value::Kind::Int:
        if (value.integer >= -32768 && value.integer <= 32767) {
            rb = item(TVT_SHORT);
            if (rb)
                rb->value.i16 = static_cast<int16_t>(value.integer);
        } else {
            rb = item(TVT_LONG);
            if (rb)
                rb->value.i64 = value.integer;
        }
        return push(tail, rb, error);
    case Value::Kind::Real:
        rb = item(TVT_REAL);
        // The test only guards the write. A null item still goes to push, which reports the lack
        // of memory.
        if (rb)
            rb->value.real = value.real;
        return push(tail, rb, error);
    case Value::Kind::Str: rb = tvutBuildList(TVT_STR, value.text.c_str(), 0); return push(tail, rb, error);
    case Value::Kind::Ename:
    case Value::Kind::PickSet:
        rb = item(value.kind == Value::Kind::Ename ? TVT_ENAME : TVT_PICKS);
        if (rb)
            rb->value.name = value.name;
        return push(tail, rb, error);
    case Value::Kind::Sym: *error = "the symbol " + print(value) + " has no value to pass"; return false;
    case Value::Kind::List: break;
    }
    // This test has to come before the list marks are written. The coordinates are stored as
    // reals, so a list (1 2) sent through here reads back as (1.0 2.0).
    if (value.isPoint()) {
        const List& p = *value.items;
        rb = item(p.size() == 2 ? TVT_POINT2D : TVT_POINT3D);
        if (rb)
            for (size_t i = 0; i < p.size(); ++i)
                rb->value.point[i] = p[i].asReal();
        return push(tail, rb, error);
    }
    if (!push(tail, item(TVT_LB), error))
        return false;
    const List& elements = *value.items;
    // Elements go through appendArgument again, so each takes the form it would have alone: ("A"
    // (1 2)) becomes list mark, text, 2D point, list end.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (value.dotted && i == 1 && !push(tail, item(TVT_DOTE), error))
            return false;
        if (!appendArgument(elements[i], tail, error))
            return false;
    }
    return push(tail, item(TVT_LE), error);
}

// On success the caller owns the list and releases it with tvutRelRb, as callNamed does. On
// failure the partial list is released here and *list is null again, so there is nothing left to
// release.
bool toArguments(const std::vector<Value>& values, tvResbuf** list, std::string* error)
{
    *list = nullptr;
    tvResbuf** tail = list;
    for (const Value& value : values) {
        if (!appendArgument(value, &tail, error)) {
            tvutRelRb(*list);
            *list = nullptr;
            return false;
        }
    }
    return true;
}

// Only reads the items; the caller still releases the list afterwards.
Value fromResult(const tvResbuf* list)
{
    if (!list)
        return Value::nil();
    List items;
    const tvResbuf* at = list;
    // Each round takes a whole value, not one item. List mark, 1, 2, list end is used up by a
    // single readOne, so it counts as one value and comes back as (1 2), not ((1 2)).
    while (at)
        items.push_back(readOne(&at));
    if (items.size() == 1)
        return items[0];
    return Value::list(std::move(items));
}

namespace {

// Builds the item for one group. *out is set before the value is checked, so after a false return
// it may still hold an item; the caller must link or release it. It stays untouched only when the
// item itself could not be allocated. The group must have its code as first element, which
// toEntityList checks.
bool groupItem(int code, const Value& group, tvResbuf** out, std::string* error)
{
    const List& g = group.elements();
    int type = tvutGroupType(code);
    tvResbuf* rb = tvutNewRb(code);
    if (!rb) {
        *error = "out of memory";
        return false;
    }
    *out = rb;
    auto bad = [&](const char* what) {
        *error = "group " + std::to_string(code) + " takes " + what + ": " + print(group);
        return false;
    };
    // The one value of a group written as (8 . "0") or as (8 "0"); both are taken alike. Null for
    // a bare code or for several values, which only the point case below can accept.
    const Value* single = group.dotted ? &g[1] : (g.size() == 2 ? &g[1] : nullptr);
    // The group code decides what is stored, not the kind of the value given; a value that doesn't
    // fit its code is refused.
    switch (type) {
    case TVT_STR:
        if (!single || single->kind != Value::Kind::Str)
            return bad("a text");
        // One byte more than the text, so that the copy includes the closing null: "0" takes two
        // bytes.
        rb->value.text = static_cast<char*>(tvrl_malloc(single->text.size() + 1));
        if (rb->value.text)
            std::memcpy(rb->value.text, single->text.c_str(), single->text.size() + 1);
        return rb->value.text != nullptr;
    case 1004: {
        // Two digits make one byte, so an odd length is refused. "0AFF" becomes the bytes 10 and
        // 255, which groupValue writes as "0AFF" again.
        if (!single || single->kind != Value::Kind::Str || single->text.size() % 2)
            return bad("hexadecimal bytes");
        size_t n = single->text.size() / 2;
        rb->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(n ? n : 1));
        rb->value.binary.length = static_cast<int32_t>(n);
        for (size_t i = 0; i < n; ++i) {
            char* end = nullptr;
            std::string pair = single->text.substr(2 * i, 2);
            long byte = std::strtol(pair.c_str(), &end, 16);
            if (*end)
                return bad("hexadecimal bytes");
            rb->value.binary.bytes[i] = static_cast<unsigned char>(byte);
        }
        return true;
    }
    case TVT_REAL:
        // Integers are welcome too: 2 is stored as 2.0.
        if (!single || !single->isNumber())
            return bad("a number");
        rb->value.real = single->asReal();
        return true;
    case TVT_SHORT:
        // The range is checked before the cast, so 40000 is refused instead of being cut to 16
        // bits.
        if (!single || single->kind != Value::Kind::Int || single->integer < -32768 || single->integer > 32767)
            return bad("a 16-bit integer");
        rb->value.i16 = static_cast<int16_t>(single->integer);
        return true;
    case TVT_LONG:
        if (!single || single->kind != Value::Kind::Int)
            return bad("an integer");
        rb->value.i64 = single->integer;
        return true;
    case TVT_ENAME:
        if (!single || single->kind != Value::Kind::Ename)
            return bad("an entity name");
        rb->value.name = single->name;
        return true;
    case TVT_POINT3D: {
        // The coordinates either follow the code directly, as in (10 1.0 2.0 3.0), or form a list
        // after a dot, as in (10 . (1.0 2.0 3.0)), where the second element replaces them.
        List coords(g.begin() + 1, g.end());
        if (group.dotted && g[1].kind == Value::Kind::List)
            coords = g[1].elements();
        if (coords.size() < 2 || coords.size() > 3)
            return bad("a point");
        for (size_t i = 0; i < coords.size(); ++i) {
            if (!coords[i].isNumber())
                return bad("a point");
            rb->value.point[i] = coords[i].asReal();
        }
        return true;
    }
    default: return bad("nothing a list can hold");
    }
}

}  // namespace

bool toEntityList(const Value& value, tvResbuf** list, std::string* error)
{
    *list = nullptr;
    tvResbuf** tail = list;
    // Releases everything linked so far, which is why items are linked before their result is
    // looked at. It may be handed *error itself; assigning a string to itself leaves it as it is.
    auto fail = [&](const std::string& why) {
        *error = why;
        tvutRelRb(*list);
        *list = nullptr;
        return false;
    };
    if (value.kind != Value::Kind::List || value.dotted)
        return fail("an entity list is a list of groups: " + print(value));
    for (const Value& group : value.elements()) {
        const List& g = group.elements();
        // The kind is tested first, so the elements are looked at only when the group really is a
        // list.
        if (group.kind != Value::Kind::List || g.empty() || g[0].kind != Value::Kind::Int)
            return fail("a group is (code . value): " + print(group));
        int code = static_cast<int>(g[0].integer);
        // Extended data is nested in the value but flat in the buffer: (-3 ("APP" (1000 .
        // "text"))) becomes the items -3, 1001 with "APP", and 1000 with "text".
        if (code == -3) {
            tvResbuf* marker = tvutNewRb(-3);
            if (!marker)
                return fail("out of memory");
            *tail = marker;
            tail = &marker->next;
            for (size_t i = 1; i < g.size(); ++i) {
                const List& app = g[i].elements();
                if (g[i].kind != Value::Kind::List || g[i].dotted || app.empty() || app[0].kind != Value::Kind::Str)
                    return fail("extended data is (\"APP\" group ...): " + print(g[i]));
                tvResbuf* name = tvutBuildList(1001, app[0].text.c_str(), 0);
                if (!name)
                    return fail("out of memory");
                *tail = name;
                tail = &name->next;
                for (size_t k = 1; k < app.size(); ++k) {
                    const List& item = app[k].elements();
                    if (app[k].kind != Value::Kind::List || item.empty() || item[0].kind != Value::Kind::Int)
                        return fail("a group is (code . value): " + print(app[k]));
                    tvResbuf* rb = nullptr;
                    bool ok = groupItem(static_cast<int>(item[0].integer), app[k], &rb, error);
                    // Linked even when groupItem failed, so that fail releases this item with the
                    // rest.
                    if (rb) {
                        *tail = rb;
                        tail = &rb->next;
                    }
                    if (!ok)
                        return fail(*error);
                }
            }
            continue;
        }
        tvResbuf* rb = nullptr;
        bool ok = groupItem(code, group, &rb, error);
        if (rb) {
            *tail = rb;
            tail = &rb->next;
        }
        if (!ok)
            return fail(*error);
    }
    return true;
}

namespace {

// The reverse of groupItem, used for entity lists and for group-coded items in function results.
Value groupValue(const tvResbuf* rb)
{
    Value code = Value::number(rb->code);
    switch (tvutGroupType(rb->code)) {
    case TVT_STR: return Value::pair(code, Value::string(rb->value.text ? rb->value.text : ""));
    case 1004: {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (int32_t i = 0; i < rb->value.binary.length; ++i) {
            // High half first: the byte 175 gives 10 and 15, so "AF".
            hex += digits[rb->value.binary.bytes[i] >> 4];
            hex += digits[rb->value.binary.bytes[i] & 15];
        }
        return Value::pair(code, Value::string(hex));
    }
    case TVT_REAL: return Value::pair(code, Value::realNumber(rb->value.real));
    case TVT_SHORT: return Value::pair(code, Value::number(rb->value.i16));
    case TVT_LONG: return Value::pair(code, Value::number(rb->value.i64));
    case TVT_ENAME: return Value::pair(code, Value::entity(Value::Kind::Ename, rb->value.name));
    case TVT_POINT3D:
        // A point is a flat list of four elements and not a pair; groupItem takes this form back
        // through its undotted branch.
        return Value::list({code,
                            Value::realNumber(rb->value.point[0]),
                            Value::realNumber(rb->value.point[1]),
                            Value::realNumber(rb->value.point[2])});
    default: return Value::list({code});
    }
}

}  // namespace

Value fromEntityList(const tvResbuf* list)
{
    List groups;
    // The loop header has no step, because the branch for -3 uses up a varying number of items and
    // leaves rb at the first one it didn't take.
    for (const tvResbuf* rb = list; rb;) {
        if (rb->code != -3) {
            groups.push_back(groupValue(rb));
            rb = rb->next;
            continue;
        }
        List xdata{Value::number(-3)};
        rb = rb->next;
        while (rb && rb->code == 1001) {
            List app{Value::string(rb->value.text ? rb->value.text : "")};
            // One application's groups run until the next 1001, which starts another application,
            // or until a code below 1000, which the outer loop then reads as an ordinary group.
            for (rb = rb->next; rb && rb->code != 1001 && rb->code >= 1000; rb = rb->next)
                app.push_back(groupValue(rb));
            xdata.push_back(Value::list(app));
        }
        groups.push_back(Value::list(xdata));
    }
    return Value::list(groups);
}

}  // namespace tvlisp
