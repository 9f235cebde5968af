// Evaluating expressions. The special forms are quote, setq, if, progn,
// and, or and while; every other call is a built-in or a host-callable
// function of the current document, found by name.
#include "lisp/eval.h"

#include "lisp/convert.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvlisp {

namespace {

// Evaluation nested deeper than this ends the expression.
constexpr int deepest = 512;

bool truthy(const Value& v) { return !v.isNil(); }

}  // namespace

// Both bounds are included, so a function with a fixed number of arguments passes the same number
// twice.
void expectCount(const char* function, const std::vector<Value>& args, size_t least, size_t most)
{
    if (args.size() < least)
        throw EvalError{std::string("too few arguments to ") + function};
    if (args.size() > most)
        throw EvalError{std::string("too many arguments to ") + function};
}

// The result refers to the text inside the value and lasts no longer than that value does.
const std::string& expectText(const char* function, const Value& value)
{
    if (value.kind != Value::Kind::Str)
        throw EvalError{std::string("bad argument type to ") + function + ": " + print(value)};
    return value.text;
}

int64_t expectInteger(const char* function, const Value& value)
{
    if (value.kind != Value::Kind::Int)
        throw EvalError{std::string("bad argument type to ") + function + ": " + print(value)};
    return value.integer;
}

// Takes integers as well and widens them, 2 to 2.0. expectInteger is strict the other way: it
// refuses a real even when that is whole.
double expectNumber(const char* function, const Value& value)
{
    if (!value.isNumber())
        throw EvalError{std::string("bad argument type to ") + function + ": " + print(value)};
    return value.asReal();
}

Evaluator::Evaluator() = default;

// A second definition replaces the first. callNamed looks here before it asks the host, so a
// built-in hides a host-callable function of the same name; a special form's name never gets this
// far, since call handles it first.
void Evaluator::define(const std::string& name, Builtin function) { builtins_[upperName(name)] = std::move(function); }

bool Evaluator::isBuiltin(const std::string& name) const { return builtins_.count(upperName(name)) != 0; }

Value Evaluator::variable(const std::string& name) const
{
    auto it = variables_.find(upperName(name));
    if (it != variables_.end())
        return it->second;
    // Symbols the document's modules set (tvedPutSym).
    tvResbuf* value = nullptr;
    if (tvedGetSym(name.c_str(), &value) != TV_NORMAL || !value)
        return Value::nil();
    Value v = fromResult(value);
    // Released only after fromResult has read the items.
    tvutRelRb(value);
    return v;
}

void Evaluator::setVariable(const std::string& name, Value value)
{
    // Nil is stored by removing the entry. A later lookup then goes on to the modules' symbols and
    // gives nil if there is none.
    if (value.isNil())
        variables_.erase(upperName(name));
    else
        variables_[upperName(name)] = std::move(value);
}

Value Evaluator::eval(const Value& expression)
{
    switch (expression.kind) {
    case Value::Kind::Sym: return variable(expression.text);
    case Value::Kind::List:
        if (expression.dotted)
            throw EvalError{"a pair is no function call: " + print(expression)};
        // Only lists count towards the depth, and the 513th nested one is refused. The count is
        // taken back by hand here because the try block hasn't been entered yet.
        if (++depth_ > deepest) {
            --depth_;
            throw EvalError{"expressions are nested too deeply"};
        }
        try {
            Value result = call(expression);
            --depth_;
            return result;
        } catch (...) {
            // The evaluator is used again after an error. Without this step each failed expression
            // would leave the count higher, until even flat ones were refused.
            --depth_;
            throw;
        }
    default: return expression;
    }
}

// Evaluates from left to right, starting after the function's name. A void result becomes nil, so
// that no argument is itself void.
std::vector<Value> Evaluator::evalArguments(const List& form)
{
    std::vector<Value> args;
    for (size_t i = 1; i < form.size(); ++i) {
        Value v = eval(form[i]);
        if (v.kind == Value::Kind::Void)
            v = Value::nil();
        args.push_back(std::move(v));
    }
    return args;
}

// Special forms are tried first and get their parts unevaluated. That is what lets if run a single
// branch and quote return its part untouched.
Value Evaluator::call(const Value& expression)
{
    const List& form = *expression.items;
    const Value& head = form[0];
    if (head.kind != Value::Kind::Sym)
        throw EvalError{"bad function: " + print(head)};
    std::string name = upperName(head.text);

    if (name == "QUOTE") {
        if (form.size() != 2)
            throw EvalError{"quote takes one expression"};
        return form[1];
    }
    if (name == "SETQ") {
        // The name and whole pairs make an odd count: (setq a 1 b 2) has five elements.
        if (form.size() < 3 || form.size() % 2 == 0)
            throw EvalError{"setq takes pairs of a symbol and a value"};
        Value last;
        // Each value is set before the next is evaluated, so (setq a 1 b a) gives both symbols 1.
        // If a later pair fails, the earlier ones stay set.
        for (size_t i = 1; i + 1 < form.size(); i += 2) {
            if (form[i].kind != Value::Kind::Sym)
                throw EvalError{"setq sets symbols, not " + print(form[i])};
            last = eval(form[i + 1]);
            if (last.kind == Value::Kind::Void)
                last = Value::nil();
            setVariable(form[i].text, last);
        }
        return last;
    }
    if (name == "IF") {
        if (form.size() < 3 || form.size() > 4)
            throw EvalError{"if takes a test, a then and an optional else"};
        if (truthy(eval(form[1])))
            return eval(form[2]);
        return form.size() == 4 ? eval(form[3]) : Value::nil();
    }
    if (name == "PROGN") {
        Value last;
        for (size_t i = 1; i < form.size(); ++i)
            last = eval(form[i]);
        return last;
    }
    // Stops at the first nil, and with no parts gives T. The result is T and not the last value:
    // (and 1 2) gives T. The or below mirrors this, giving nil with no parts.
    if (name == "AND") {
        for (size_t i = 1; i < form.size(); ++i)
            if (!truthy(eval(form[i])))
                return Value::nil();
        return Value::t();
    }
    if (name == "OR") {
        for (size_t i = 1; i < form.size(); ++i)
            if (truthy(eval(form[i])))
                return Value::t();
        return Value::nil();
    }
    if (name == "WHILE") {
        if (form.size() < 2)
            throw EvalError{"while takes a test"};
        Value last;
        while (truthy(eval(form[1])))
            for (size_t i = 2; i < form.size(); ++i)
                last = eval(form[i]);
        return last;
    }
    return callNamed(name, form);
}

// The name must already be in upper case, as define stores its keys. Arguments are evaluated only
// once a function has been found, so a call to an unknown one has no effects from its arguments.
Value Evaluator::callNamed(const std::string& name, const List& form)
{
    auto builtin = builtins_.find(name);
    if (builtin != builtins_.end()) {
        std::vector<Value> args = evalArguments(form);
        return builtin->second(*this, args);
    }
    if (tvhost::functionDefined(name)) {
        std::vector<Value> args = evalArguments(form);
        tvResbuf* list = nullptr;
        std::string error;
        // toArguments has released its own items when it fails, so nothing is left to release
        // before the throw.
        if (!toArguments(args, &list, &error))
            throw EvalError{error};
        tvResbuf* result = nullptr;
        tvhost::Outcome outcome = tvhost::invoke(name, list, &result);
        tvutRelRb(list);
        // The value is taken out before the result is released, and both lists are released before
        // the outcome can throw; otherwise an error would leak them.
        Value value = outcome == tvhost::Outcome::Value ? fromResult(result) : Value::voidValue();
        tvutRelRb(result);
        if (outcome == tvhost::Outcome::Failed)
            throw EvalError{"the function " + name + " ended in an error"};
        if (outcome == tvhost::Outcome::Undefined)
            throw EvalError{"no function definition: " + name};
        return value;
    }
    throw EvalError{"no function definition: " + name};
}

}  // namespace tvlisp
