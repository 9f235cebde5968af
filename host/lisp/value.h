// Values of the host's programming language: nil, T, integers, reals,
// texts, symbols, lists (and dotted pairs), entity and selection-set names,
// and the "no value" that a function without a result leaves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tv/tvcore.h"

namespace tvlisp {

struct Value;
using List = std::vector<Value>;

// What ends an expression that cannot be evaluated; the line fails.
struct EvalError {
    std::string message;
};

// Lists nest at most this deep. Values are printed, compared, converted
// and freed by recursion, which this bound keeps within the stack; the
// host's own data (points, entity lists, argument lists) nest a few
// levels.
constexpr int deepestList = 1000;

struct Value {
    enum class Kind { Nil, T, Int, Real, Str, Sym, List, Ename, PickSet, Void };

    Kind kind = Kind::Nil;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;  // texts and symbol names
    std::shared_ptr<List> items;
    bool dotted = false;  // a list (a . b): two items
    int depth = 0;        // lists nested in a list, itself included; 0 for the rest
    tvdsName name{};

    static Value nil() { return Value(); }
    static Value t();
    static Value voidValue();
    static Value number(int64_t n);
    static Value realNumber(double r);
    static Value string(std::string s);
    static Value symbol(std::string s);
    // A list of the items (nil when there are none). EvalError when it
    // would nest deeper than deepestList.
    static Value list(List items);
    static Value pair(Value a, Value b);
    static Value entity(Kind kind, const tvdsName& name);

    bool isNil() const { return kind == Kind::Nil; }
    bool isNumber() const { return kind == Kind::Int || kind == Kind::Real; }
    double asReal() const { return kind == Kind::Int ? static_cast<double>(integer) : real; }
    bool isSymbol(const char* upperName) const;
    // A list of two or three numbers, which travels as a point.
    bool isPoint() const;
    const List& elements() const;
};

// The text the host prints for a value ("nil", "T", "1.5", "\"text\"",
// "(1 2 3)", "<Entity name: 2a>").
std::string print(const Value& value);
// The text princ shows: texts without quotes and escapes.
std::string display(const Value& value);

bool equal(const Value& a, const Value& b);

// A symbol's name as the host compares and prints it.
std::string upperName(const std::string& name);

}  // namespace tvlisp
