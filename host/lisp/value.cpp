// Making, comparing and printing values.
#include "lisp/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tv/tvhost.h"

namespace tvlisp {

// Builds the language's values through factory functions that set a kind and the fields that kind
// uses, then compares them and turns them into text. The list factory measures nesting as it
// builds, so show and equal can recurse without checking depth themselves. Symbols keep the
// spelling they were given and are folded to upper case when shown or compared. print and display
// share show and differ in whether texts keep their quotes.
Value Value::t()
{
    Value v;
    v.kind = Kind::T;
    return v;
}

Value Value::voidValue()
{
    Value v;
    v.kind = Kind::Void;
    return v;
}

Value Value::number(int64_t n)
{
    Value v;
    v.kind = Kind::Int;
    v.integer = n;
    return v;
}

Value Value::realNumber(double r)
{
    Value v;
    v.kind = Kind::Real;
    v.real = r;
    return v;
}

Value Value::string(std::string s)
{
    Value v;
    v.kind = Kind::Str;
    v.text = std::move(s);
    return v;
}

Value Value::symbol(std::string s)
{
    Value v;
    v.kind = Kind::Sym;
    v.text = std::move(s);
    return v;
}

Value Value::list(List items)
{
    if (items.empty())
        return nil();
    Value v;
    v.kind = Kind::List;
    // Depth is one more than the deepest item's: (1 2) has 1 and (1 (2 3)) has 2, since a number
    // counts 0. The scan must run before the items are moved away.
    for (const Value& item : items)
        v.depth = std::max(v.depth, item.depth);
    if (++v.depth > deepestList)
        throw EvalError{"lists are nested deeper than " + std::to_string(deepestList) + " levels"};
    v.items = std::make_shared<List>(std::move(items));
    return v;
}

Value Value::pair(Value a, Value b)
{
    // Two items never make an empty list, so the result is a list and not nil, and the depth limit
    // holds for pairs too.
    Value v = list({std::move(a), std::move(b)});
    v.dotted = true;
    return v;
}

Value Value::entity(Kind kind, const tvdsName& name)
{
    Value v;
    v.kind = kind;
    v.name = name;
    return v;
}

// Folds the stored name but not the argument, which must already be in capitals to match.
bool Value::isSymbol(const char* upperName) const
{
    if (kind != Kind::Sym)
        return false;
    size_t i = 0;
    for (; i < text.size() && upperName[i]; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upperName[i])
            return false;
    }
    // Both names must end together: car against CARS leaves the loop with i at 3 and fails here,
    // because an S remains.
    return i == text.size() && upperName[i] == '\0';
}

bool Value::isPoint() const
{
    // The kind test comes first because other kinds leave items null. A pair such as (1 . 2) is no
    // point.
    if (kind != Kind::List || dotted || items->size() < 2 || items->size() > 3)
        return false;
    for (const Value& item : *items)
        if (!item.isNumber())
            return false;
    return true;
}

// Anything but a list, nil included, yields one shared empty list, so a caller can loop without
// testing the kind.
const List& Value::elements() const
{
    static const List none;
    return kind == Kind::List ? *items : none;
}

namespace {

std::string printReal(double r)
{
    if (std::isnan(r))
        return "NaN";
    if (std::isinf(r))
        return r < 0 ? "-1.#INF" : "1.#INF";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", r);
    std::string text = buffer;
    // A real always shows that it is one.
    size_t e = text.find('e');
    std::string mantissa = e == std::string::npos ? text : text.substr(0, e);
    if (mantissa.find('.') == std::string::npos)
        mantissa += ".0";
    if (e == std::string::npos)
        return mantissa;
    std::string exponent = text.substr(e + 1);
    int power = std::atoi(exponent.c_str());
    // The exponent gets a sign and at least two digits: 1e20 is split into 1 and +20 and comes out
    // as 1.0e+20.
    std::snprintf(buffer, sizeof buffer, "e%+03d", power);
    return mantissa + buffer;
}

}  // namespace

std::string upperName(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {

std::string show(const Value& value, bool forPrinc)
{
    char buffer[64];
    switch (value.kind) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::T: return "T";
    case Value::Kind::Int: return std::to_string(value.integer);
    case Value::Kind::Real: return printReal(value.real);
    case Value::Kind::Str: return forPrinc ? value.text : tvhost::quoted(value.text);
    case Value::Kind::Sym: return upperName(value.text);
    case Value::Kind::List: {
        std::string out = "(";
        const List& items = *value.items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                out += value.dotted ? " . " : " ";
            // The flag goes down with the items, so display also drops the quotes of texts inside
            // lists.
            out += show(items[i], forPrinc);
        }
        return out + ")";
    }
    case Value::Kind::Ename:
        std::snprintf(buffer, sizeof buffer, "<Entity name: %x>", static_cast<unsigned>(value.name.w[0]));
        return buffer;
    case Value::Kind::PickSet:
        std::snprintf(buffer, sizeof buffer, "<Selection set: %x>", static_cast<unsigned>(value.name.w[0]));
        return buffer;
    case Value::Kind::Void: return "";
    }
    return "";
}

}  // namespace

std::string print(const Value& value) { return show(value, false); }

std::string display(const Value& value) { return show(value, true); }

bool equal(const Value& a, const Value& b)
{
    // Numbers compare by value across kinds, so the integer 1 equals the real 1.0. The kind test
    // below would refuse that pair.
    if (a.isNumber() && b.isNumber())
        return a.asReal() == b.asReal();
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Value::Kind::Str: return a.text == b.text;
    case Value::Kind::Sym: return upperName(a.text) == upperName(b.text);
    case Value::Kind::List:
        if (a.dotted != b.dotted || a.items->size() != b.items->size())
            return false;
        for (size_t i = 0; i < a.items->size(); ++i)
            if (!equal((*a.items)[i], (*b.items)[i]))
                return false;
        return true;
    case Value::Kind::Ename:
    case Value::Kind::PickSet: return a.name.w[0] == b.name.w[0] && a.name.w[1] == b.name.w[1];
    // Nil, T and Void carry no data, so the same kind is enough.
    default: return true;
    }
}

}  // namespace tvlisp
