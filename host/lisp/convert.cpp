// Converting between values and result-buffer lists.
#include "lisp/convert.h"

#include <cstring>

#include "tv/tvut.h"

namespace tvlisp {

namespace {

tvResbuf* item(int code)
{
    return tvutNewRb(code);
}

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

// After a list mark: items up to the list end; a pair is written
// (list mark) a (dot) b (list end).
Value readList(const tvResbuf** at)
{
    List items;
    bool dotted = false;
    while (*at && (*at)->code != TVT_LE) {
        if ((*at)->code == TVT_DOTE) {
            dotted = items.size() == 1;
            *at = (*at)->next;
            continue;
        }
        items.push_back(readOne(at));
    }
    if (*at)
        *at = (*at)->next;
    if (dotted && items.size() == 2)
        return Value::pair(items[0], items[1]);
    return Value::list(std::move(items));
}

Value readOne(const tvResbuf** at)
{
    const tvResbuf* rb = *at;
    *at = rb->next;
    switch (rb->code) {
    case TVT_NIL:
        return Value::nil();
    case TVT_T:
        return Value::t();
    case TVT_VOID:
    case TVT_NONE:
        return Value::voidValue();
    case TVT_SHORT:
        return Value::number(rb->value.i16);
    case TVT_LONG:
        return Value::number(rb->value.i64);
    case TVT_REAL:
    case TVT_ANGLE:
    case TVT_ORIENT:
        return Value::realNumber(rb->value.real);
    case TVT_STR:
        return Value::string(rb->value.text ? rb->value.text : "");
    case TVT_POINT2D:
        return Value::list({Value::realNumber(rb->value.point[0]), Value::realNumber(rb->value.point[1])});
    case TVT_POINT3D:
        return Value::list({Value::realNumber(rb->value.point[0]), Value::realNumber(rb->value.point[1]),
                            Value::realNumber(rb->value.point[2])});
    case TVT_ENAME:
        return Value::entity(Value::Kind::Ename, rb->value.name);
    case TVT_PICKS:
        return Value::entity(Value::Kind::PickSet, rb->value.name);
    case TVT_LB:
        return readList(at);
    default:
        // An item with a group code: (code . value) as entity lists show it.
        return Value::number(rb->code);
    }
}

}  // namespace

bool appendArgument(const Value& value, tvResbuf*** tail, std::string* error)
{
    tvResbuf* rb = nullptr;
    switch (value.kind) {
    case Value::Kind::Nil:
        return push(tail, item(TVT_NIL), error);
    case Value::Kind::T:
        return push(tail, item(TVT_T), error);
    case Value::Kind::Void:
        return push(tail, item(TVT_VOID), error);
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
        if (rb)
            rb->value.real = value.real;
        return push(tail, rb, error);
    case Value::Kind::Str:
        rb = tvutBuildList(TVT_STR, value.text.c_str(), 0);
        return push(tail, rb, error);
    case Value::Kind::Ename:
    case Value::Kind::PickSet:
        rb = item(value.kind == Value::Kind::Ename ? TVT_ENAME : TVT_PICKS);
        if (rb)
            rb->value.name = value.name;
        return push(tail, rb, error);
    case Value::Kind::Sym:
        *error = "the symbol " + print(value) + " has no value to pass";
        return false;
    case Value::Kind::List:
        break;
    }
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
    for (size_t i = 0; i < elements.size(); ++i) {
        if (value.dotted && i == 1 && !push(tail, item(TVT_DOTE), error))
            return false;
        if (!appendArgument(elements[i], tail, error))
            return false;
    }
    return push(tail, item(TVT_LE), error);
}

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

Value fromResult(const tvResbuf* list)
{
    if (!list)
        return Value::nil();
    List items;
    const tvResbuf* at = list;
    while (at)
        items.push_back(readOne(&at));
    if (items.size() == 1)
        return items[0];
    return Value::list(std::move(items));
}

}  // namespace tvlisp
