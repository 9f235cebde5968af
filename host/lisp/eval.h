// The evaluator of the host's programming language: symbols and their
// values, a few special forms, built-in functions, and the host-callable
// functions that modules define.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lisp/value.h"

namespace tvlisp {

class Evaluator;
using Builtin = std::function<Value(Evaluator&, const std::vector<Value>& args)>;

class Evaluator {
public:
    Evaluator();

    Value eval(const Value& expression);
    // Defines a built-in function (names are compared without regard to
    // case).
    void define(const std::string& name, Builtin function);
    bool isBuiltin(const std::string& name) const;
    Value variable(const std::string& name) const;
    void setVariable(const std::string& name, Value value);

private:
    Value call(const Value& form);
    Value callNamed(const std::string& name, const List& form);
    std::vector<Value> evalArguments(const List& form);

    std::map<std::string, Builtin> builtins_;
    std::map<std::string, Value> variables_;
    int depth_ = 0;
};

// Argument checks for built-ins; each throws EvalError with the function's
// name.
void expectCount(const char* function, const std::vector<Value>& args, size_t least, size_t most);
const std::string& expectText(const char* function, const Value& value);
int64_t expectInteger(const char* function, const Value& value);
double expectNumber(const char* function, const Value& value);

}  // namespace tvlisp
