// Built-in functions. The language's own: + - * / = /= < > <= >= list car
// cdr cons nth length strcat equal not null numberp itoa atoi princ prin1
// print terpri. The host's: getvar setvar getenv setenv findfile alert
// command, documents (new-document, switch-document, close-document,
// current-document, documents), modules (load-module, unload-module,
// modules), apiEntryPoint and api-result (another module's call of the
// numbered entry), trace-host, set-cmdactive, hide-host-symbol.
#include "builtins.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lisp/convert.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvrl {

using tvlisp::EvalError;
using tvlisp::Evaluator;
using tvlisp::expectCount;
using tvlisp::expectInteger;
using tvlisp::expectNumber;
using tvlisp::expectText;
using tvlisp::List;
using tvlisp::Value;
using Args = std::vector<Value>;

namespace {

Value truth(bool b) { return b ? Value::t() : Value::nil(); }

// ---- arithmetic -------------------------------------------------------------

bool allIntegers(const Args& args)
{
    // An empty list passes too, but arithmetic has answered that case before it asks.
    for (const Value& a : args)
        if (a.kind != Value::Kind::Int)
            return false;
    return true;
}

// The callers pass only the four signs, so the default case is division. A zero divisor is an
// error for reals as well, so (/ 1.0 0) throws instead of giving infinity.
double combine(double a, double b, char op)
{
    switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default:
        if (b == 0.0)
            throw EvalError{"divide by zero"};
        return a / b;
    }
}

// Integers are 32 bits, as the host's own: each step is exact in 64 bits
// and a result outside 32 bits is an error, never a wrap.
int64_t combine(int64_t a, int64_t b, char op)
{
    int64_t r = 0;
    // An operand already outside 32 bits counts as overflow before anything is calculated. With
    // both inside, no step can leave 64 bits: the largest product is 2^31 * 2^31 = 2^62.
    bool over = a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX;
    switch (op) {
    case '+': over = over || __builtin_add_overflow(a, b, &r); break;
    case '-': over = over || __builtin_sub_overflow(a, b, &r); break;
    case '*': over = over || __builtin_mul_overflow(a, b, &r); break;
    default:
        // The zero test comes before the range test, so dividing an oversized number by zero
        // reports the division, not the overflow.
        if (b == 0)
            throw EvalError{"divide by zero"};
        // Skipping the division for operands out of range also avoids the smallest 64-bit integer
        // divided by -1, whose result would not fit.
        if (!over)
            r = a / b;
    }
    // This catches results that fit 64 bits but not 32, such as -2147483648 / -1 = 2147483648.
    if (over || r < INT32_MIN || r > INT32_MAX)
        throw EvalError{std::string("integer overflow in ") + op};
    return r;
}

// Integers stay integers (division truncates); one real makes a real.
template <class N> N fold(const Args& args, char op, N (*number)(const Value&))
{
    // The list must not be empty, which arithmetic sees to. A single argument is returned as it
    // is, without passing through combine, except for the minus sign below.
    N acc = number(args[0]);
    // One argument to minus is negated by taking it from zero: (- 5) gives -5, and (- -2147483648)
    // is an overflow error.
    if (args.size() == 1 && op == '-')
        return combine(N(0), acc, '-');
    // The steps run from left to right and each one is checked: (/ 7 2 2) goes 3, then 1, and (*
    // 100000 100000 0) fails at the first product although the last factor is zero.
    for (size_t i = 1; i < args.size(); ++i)
        acc = combine(acc, number(args[i]), op);
    return acc;
}

Value arithmetic(const char* name, const Args& args, char op)
{
    // Every argument is checked before the first step, so a wrong type is reported ahead of an
    // overflow or a division by zero.
    for (const Value& a : args)
        expectNumber(name, a);
    if (args.empty())
        return Value::number(0);
    // The choice is made once for the whole call, not for each step: (/ 7 2 2.0) is worked in
    // reals throughout and gives 1.75, where an integer first step would have led to 1.5.
    if (allIntegers(args))
        return Value::number(fold<int64_t>(args, op, [](const Value& v) { return v.integer; }));
    return Value::realNumber(fold<double>(args, op, [](const Value& v) { return v.asReal(); }));
}

// The order of each neighbouring pair becomes -1, 0 or 1, and the test says whether that order
// suits the operator. One set of rules for types and chaining thus serves all six comparisons.
Value compare(const char* name, const Args& args, int (*test)(int))
{
    expectCount(name, args, 1, 1000);
    // Only neighbours are compared, so (/= 1 2 1) is true although the first and last are equal.
    // With a single argument there is no pair, and the answer is true whatever its type.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const Value& a = args[i];
        const Value& b = args[i + 1];
        int order;
        // Both numbers are compared as reals, so 1 equals 1.0. Text is compared with text by its
        // bytes, and a mixed pair is an error.
        if (a.isNumber() && b.isNumber())
            order = a.asReal() < b.asReal() ? -1 : a.asReal() > b.asReal() ? 1 : 0;
        else if (a.kind == Value::Kind::Str && b.kind == Value::Kind::Str)
            order = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
        else
            throw EvalError{std::string("bad argument type to ") + name};
        // The first pair that fails ends the work, so later arguments are not looked at: (< 2 1
        // "a") is nil, while (< 1 2 "a") reaches the text and throws.
        if (!test(order))
            return Value::nil();
    }
    return Value::t();
}

// ---- lists ----------------------------------------------------------------

const List& expectList(const char* name, const Value& value)
{
    // Nil counts as the empty list. The result is a reference, not a copy, so callers may use it
    // only while the argument lives.
    if (value.kind != Value::Kind::List && !value.isNil())
        throw EvalError{std::string("bad list to ") + name + ": " + tvlisp::print(value)};
    return value.elements();
}

// ---- the host ---------------------------------------------------------------

Value resbufValue(const tvResbuf& rb)
{
    // The link is cut on a copy so that only this one value is converted, not a chain behind it,
    // and the caller's buffer stays as it was. The copy shares any text pointer with the original
    // and must not free it.
    tvResbuf copy = rb;
    copy.next = nullptr;
    return tvlisp::fromResult(&copy);
}

Value getvar(Evaluator&, const Args& args)
{
    expectCount("getvar", args, 1, 1);
    tvResbuf rb{};
    if (tvedGetVar(expectText("getvar", args[0]).c_str(), &rb) != TV_NORMAL)
        return Value::nil();
    // The conversion has to come before the release below, since it reads the text that the host
    // handed over. Only a text value carries memory to give back here.
    Value v = resbufValue(rb);
    if (rb.code == TVT_STR)
        tvrl_free(rb.value.text);
    return v;
}

Value setvar(Evaluator&, const Args& args)
{
    expectCount("setvar", args, 2, 2);
    const std::string& name = expectText("setvar", args[0]);
    tvResbuf* value = nullptr;
    std::string error;
    if (!tvlisp::toArguments({args[1]}, &value, &error))
        throw EvalError{error};
    int status = tvedSetVar(name.c_str(), value);
    // The list is released before the status is looked at, so the refusal and the success both
    // leave nothing behind.
    tvutRelRb(value);
    if (status != TV_NORMAL) {
        // ERRNO is read straight after the refusal, before another host call could change it. The
        // buffer starts zeroed, so the message has a defined number even if this read fails.
        tvResbuf rb{};
        tvedGetVar("ERRNO", &rb);
        throw EvalError{"setvar refused " + tvlisp::upperName(name) + " = " + tvlisp::print(args[1]) + " (ERRNO " +
                        std::to_string(rb.value.i16) + ")"};
    }
    // The answer is the value as it was given, not read back from the host.
    return args[1];
}

// The longest environment setting getenv reads.
constexpr size_t largestSetting = size_t(64) << 20;

Value getenvBuiltin(Evaluator&, const Args& args)
{
    expectCount("getenv", args, 1, 1);
    const std::string& name = expectText("getenv", args[0]);
    // The host cuts a value to the buffer: a value that fills it is asked
    // for again with a larger one, until it is whole.
    for (size_t size = 4096; size <= largestSetting; size *= 4) {
        // The sizes go 4096, 16384 and so on by fours up to 64 MiB. Each turn asks for the whole
        // value afresh and drops the shorter one.
        std::vector<char> buffer(size);
        if (tvedGetEnv(name.c_str(), buffer.data(), size) != TV_NORMAL)
            return Value::nil();
        size_t length = std::strlen(buffer.data());
        // A text that leaves no spare byte may have been cut. One of 4095 bytes fills the first
        // buffer with its terminator, so it is read again with 16384 bytes before it is believed.
        if (length + 1 < size)
            return Value::string(std::string(buffer.data(), length));
    }
    throw EvalError{"getenv: the setting " + name + " is longer than " + std::to_string(largestSetting) + " bytes"};
}

Value setenvBuiltin(Evaluator&, const Args& args)
{
    expectCount("setenv", args, 2, 2);
    if (tvedSetEnv(expectText("setenv", args[0]).c_str(), expectText("setenv", args[1]).c_str()) != TV_NORMAL)
        throw EvalError{"setenv refused " + args[0].text};
    return args[1];
}

Value findfile(Evaluator&, const Args& args)
{
    expectCount("findfile", args, 1, 1);
    char buffer[4096];
    if (tvedFindFile(expectText("findfile", args[0]).c_str(), buffer, sizeof buffer) != TV_NORMAL)
        return Value::nil();
    return Value::string(buffer);
}

Value alert(Evaluator&, const Args& args)
{
    expectCount("alert", args, 1, 1);
    tvedAlert(expectText("alert", args[0]).c_str());
    return Value::nil();
}

// (command "NAME" answer ...): a command as the user would answer it.
Value command(Evaluator&, const Args& args)
{
    expectCount("command", args, 1, 1000);
    tvResbuf* list = nullptr;
    std::string error;
    // The list keeps the command's name as its first item, because tvedCmd takes the name and the
    // answers in one chain.
    if (!tvlisp::toArguments(args, &list, &error))
        throw EvalError{error};
    const std::string& name = expectText("command", args[0]);
    if (tvhost::isHostCommand(name)) {
        int status = tvedCmd(list);
        tvutRelRb(list);
        // For a host command only TV_ERROR is a failure, and other statuses still give nil. The
        // module path below is stricter and throws on anything but TV_NORMAL.
        if (status == TV_ERROR)
            throw EvalError{"the command " + tvlisp::upperName(name) + " failed"};
        return Value::nil();
    }
    // The module path takes its answers as plain texts, so the converted list is no longer needed.
    tvutRelRb(list);
    // A module's command or function, which says so itself when there is
    // none.
    std::vector<std::string> answers;
    // Counting starts at 1 because item 0 is the name. Each answer is put in the form princ
    // writes, so the integer 5 is passed as the text 5.
    for (size_t i = 1; i < args.size(); ++i)
        answers.push_back(tvlisp::display(args[i]));
    if (tvhost::runCommand(name, answers) != TV_NORMAL)
        throw EvalError{"the command " + tvlisp::upperName(name) + " failed"};
    return Value::nil();
}

// ---- documents and modules ----------------------------------------------------

Value newDocument(Evaluator&, const Args& args)
{
    expectCount("new-document", args, 0, 1);
    // No argument and nil both mean a document without a path.
    std::string path = args.empty() || args[0].isNil() ? std::string() : expectText("new-document", args[0]);
    std::string error;
    int number = tvhost::newDocument(path, &error);
    // Document numbers are never 0: that value marks a failure here and, in current-document, that
    // there is no current document.
    if (!number)
        throw EvalError{error};
    return Value::number(number);
}

Value switchDocument(Evaluator&, const Args& args)
{
    expectCount("switch-document", args, 1, 1);
    return truth(tvhost::switchDocument(static_cast<int>(expectInteger("switch-document", args[0]))));
}

Value closeDocument(Evaluator&, const Args& args)
{
    expectCount("close-document", args, 0, 1);
    // Without an argument the current document is the one closed.
    int number = args.empty() ? tvhost::currentDocument() : static_cast<int>(expectInteger("close-document", args[0]));
    return truth(tvhost::closeDocument(number));
}

Value currentDocument(Evaluator&, const Args& args)
{
    expectCount("current-document", args, 0, 0);
    int number = tvhost::currentDocument();
    return number ? Value::number(number) : Value::nil();
}

Value documents(Evaluator&, const Args& args)
{
    expectCount("documents", args, 0, 0);
    List numbers;
    for (int n : tvhost::documentNumbers())
        numbers.push_back(Value::number(n));
    return Value::list(numbers);
}

Value modules(Evaluator&, const Args& args)
{
    expectCount("modules", args, 0, 0);
    List names;
    for (const std::string& n : tvhost::loadedModules())
        names.push_back(Value::string(n));
    return Value::list(names);
}

// The result list of the last numbered call.
Value lastApiResult;

using ApiEntry = int (*)(int, tvResbuf*, tvResbuf**);

Value apiEntryPoint(Evaluator&, const Args& args)
{
    expectCount("apiEntryPoint", args, 1, 1000);
    int64_t code = expectInteger("apiEntryPoint", args[0]);
    // The lookup gives only an address, while the call further down also needs the name of the
    // module it belongs to.
    void* entry = tvhost::moduleSymbol("", "apiEntryPoint");
    if (!entry)
        throw EvalError{"no module offers apiEntryPoint"};
    tvResbuf* list = nullptr;
    std::string error;
    if (!tvlisp::toArguments(Args(args.begin() + 1, args.end()), &list, &error))
        throw EvalError{error};
    // The owner is found by asking each loaded module for its own symbol and comparing addresses.
    // The loop does not stop at a match, so the last module with that address is taken.
    std::string owner;
    for (const std::string& name : tvhost::loadedModules())
        if (tvhost::moduleSymbol(name, "apiEntryPoint") == entry)
            owner = name;
    // The pointer starts null, so an entry that sets no result list leaves a defined value for the
    // conversion below.
    tvResbuf* result = nullptr;
    int answer = tvhost::callModule<int>(owner, entry, static_cast<int>(code), list, &result);
    tvutRelRb(list);
    // The result is turned into a value before its list is released, and is kept for a later
    // api-result. The call itself returns only the entry's number. A call that throws before this
    // point leaves the earlier result in place.
    lastApiResult = tvlisp::fromResult(result);
    tvutRelRb(result);
    return Value::number(answer);
}

Value apiResult(Evaluator&, const Args& args)
{
    expectCount("api-result", args, 0, 0);
    return lastApiResult;
}

Value traceHost(Evaluator&, const Args& args)
{
    expectCount("trace-host", args, 1, 2);
    // One argument switches the trace on, and only an explicit nil as the second switches it off.
    // hide-host-symbol reads its second argument the same way.
    bool on = args.size() < 2 || !args[1].isNil();
    if (!tvhost::setTrace(expectText("trace-host", args[0]), on))
        throw EvalError{"no trace is called " + args[0].text};
    return truth(on);
}

Value setCmdactive(Evaluator&, const Args& args)
{
    expectCount("set-cmdactive", args, 1, 1);
    int64_t value = expectInteger("set-cmdactive", args[0]);
    tvResbuf rb{};
    rb.code = TVT_SHORT;
    rb.value.i16 = static_cast<int16_t>(value);
    // The range is tested on the full integer, not on the narrowed copy: 65537 would shrink to 1
    // but is refused here, before the host is called.
    if (value < 0 || value > 15 || tvhost::forceVar("CMDACTIVE", &rb) != TV_NORMAL)
        throw EvalError{"CMDACTIVE takes 0 to 15"};
    return args[0];
}

Value hideHostSymbol(Evaluator&, const Args& args)
{
    expectCount("hide-host-symbol", args, 1, 2);
    bool hide = args.size() < 2 || !args[1].isNil();
    tvhost::hideHostSymbol(expectText("hide-host-symbol", args[0]), hide);
    return truth(hide);
}

// (background-colors '(r g b) '(r g b)): the background colours of model
// space and paper space that modules read, components 0 to 255; without
// arguments the colours as they are.
uint32_t colourOf(const Value& v)
{
    const char* form = "background-colors: a colour is (red green blue), each 0 to 255";
    // A dotted value is refused first, since it too is of the list kind. Every wrong shape or
    // component gives the same message.
    if (v.kind != Value::Kind::List || v.dotted || v.elements().size() != 3)
        throw EvalError{form};
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        const Value& c = v.elements()[static_cast<size_t>(i)];
        if (c.kind != Value::Kind::Int || c.integer < 0 || c.integer > 255)
            throw EvalError{form};
        // Red goes into the lowest byte, then green, then blue: (255 128 0) becomes 255 + 128 *
        // 256 = 33023. colourValue takes the bytes apart in the same order, so the two must change
        // together.
        packed |= static_cast<uint32_t>(c.integer) << (8 * i);
    }
    return packed;
}

Value colourValue(uint32_t packed)
{
    return Value::list(
        {Value::number(packed & 0xFF), Value::number((packed >> 8) & 0xFF), Value::number((packed >> 16) & 0xFF)});
}

Value backgroundColors(Evaluator&, const Args& args)
{
    if (args.size() != 0 && args.size() != 2)
        throw EvalError{"background-colors takes none or two colours"};
    // Both colours are converted before the host is called, so a bad second colour leaves the
    // first unchanged too.
    if (args.size() == 2)
        tvhost::setBackgroundColors(colourOf(args[0]), colourOf(args[1]));
    // The colours are read back from the host even after a change, so the answer shows what is in
    // force.
    tvColors colors{};
    tvedGetCurrentColors(&colors);
    return Value::list({colourValue(colors.modelBackground), colourValue(colors.paperBackground)});
}

// ---- output -----------------------------------------------------------------

Value princ(Evaluator&, const Args& args)
{
    expectCount("princ", args, 0, 1);
    // Without an argument nothing is printed and the void value is returned, not nil. prin1 and
    // print do the same.
    if (args.empty())
        return Value::voidValue();
    tvhost::print(tvlisp::display(args[0]));
    return args[0];
}

Value prin1(Evaluator&, const Args& args)
{
    expectCount("prin1", args, 0, 1);
    if (args.empty())
        return Value::voidValue();
    tvhost::print(tvlisp::print(args[0]));
    return args[0];
}

Value printBuiltin(Evaluator&, const Args& args)
{
    expectCount("print", args, 0, 1);
    if (args.empty())
        return Value::voidValue();
    // Unlike prin1, the text is set apart by a line feed before it and a blank after it.
    tvhost::print("\n" + tvlisp::print(args[0]) + " ");
    return args[0];
}

Value terpri(Evaluator&, const Args& args)
{
    expectCount("terpri", args, 0, 0);
    tvhost::print("\n");
    return Value::nil();
}

}  // namespace

// Makes a builtin of one text argument from a host step that reports failure through an error
// text, which becomes the evaluation error. The name is kept as a pointer, not copied, so it must
// live as long as the builtin; a string literal does.
tvlisp::Builtin textStepBuiltin(const char* name, HostTextStep step)
{
    return [name, step](Evaluator&, const Args& args) {
        expectCount(name, args, 1, 1);
        std::string error;
        if (!step(expectText(name, args[0]), &error))
            throw EvalError{error};
        return Value::t();
    };
}

// Each entry checks its own arguments, using the name in its messages, so the name is written both
// in the definition and in the checks and the two must agree.
void defineBuiltins(Evaluator& e)
{
    e.define("+", [](Evaluator&, const Args& a) { return arithmetic("+", a, '+'); });
    e.define("-", [](Evaluator&, const Args& a) { return arithmetic("-", a, '-'); });
    e.define("*", [](Evaluator&, const Args& a) { return arithmetic("*", a, '*'); });
    e.define("/", [](Evaluator&, const Args& a) { return arithmetic("/", a, '/'); });
    e.define("=", [](Evaluator&, const Args& a) { return compare("=", a, [](int o) { return int(o == 0); }); });
    e.define("/=", [](Evaluator&, const Args& a) { return compare("/=", a, [](int o) { return int(o != 0); }); });
    e.define("<", [](Evaluator&, const Args& a) { return compare("<", a, [](int o) { return int(o < 0); }); });
    e.define(">", [](Evaluator&, const Args& a) { return compare(">", a, [](int o) { return int(o > 0); }); });
    e.define("<=", [](Evaluator&, const Args& a) { return compare("<=", a, [](int o) { return int(o <= 0); }); });
    e.define(">=", [](Evaluator&, const Args& a) { return compare(">=", a, [](int o) { return int(o >= 0); }); });
    e.define("list", [](Evaluator&, const Args& a) { return Value::list(a); });
    e.define("car", [](Evaluator&, const Args& a) {
        expectCount("car", a, 1, 1);
        const List& l = expectList("car", a[0]);
        // The first item of an empty list is nil, not an error.
        return l.empty() ? Value::nil() : l[0];
    });
    e.define("cdr", [](Evaluator&, const Args& a) {
        expectCount("cdr", a, 1, 1);
        const List& l = expectList("cdr", a[0]);
        // A pair holds its two halves as two elements with the dotted mark, so its cdr is the
        // second half itself: (1 . 2) gives 2, not a list of 2.
        if (a[0].dotted)
            return l[1];
        // A list of one item gives nil, and a longer one gives a new list without its first item.
        return l.size() < 2 ? Value::nil() : Value::list(List(l.begin() + 1, l.end()));
    });
    e.define("cons", [](Evaluator&, const Args& a) {
        expectCount("cons", a, 2, 2);
        // A second argument that is neither a list nor nil makes a dotted pair, as (cons 1 2)
        // does.
        if (a[1].kind != Value::Kind::List && !a[1].isNil())
            return Value::pair(a[0], a[1]);
        List l{a[0]};
        // A pair as the second argument is kept whole as the second half of a new pair. Copying
        // its elements as below would lose its dotted mark.
        if (a[1].dotted)
            return Value::pair(a[0], a[1]);
        // The elements are copied behind the new head, so the given list is not changed, and nil
        // adds nothing: (cons 1 nil) is a list of one.
        for (const Value& v : a[1].elements())
            l.push_back(v);
        return Value::list(l);
    });
    e.define("nth", [](Evaluator&, const Args& a) {
        expectCount("nth", a, 2, 2);
        int64_t n = expectInteger("nth", a[0]);
        const List& l = expectList("nth", a[1]);
        // Places count from 0 and one outside the list gives nil. The sign is tested first because
        // a negative number would become a huge index in the cast.
        return n >= 0 && static_cast<size_t>(n) < l.size() ? l[static_cast<size_t>(n)] : Value::nil();
    });
    e.define("length", [](Evaluator&, const Args& a) {
        expectCount("length", a, 1, 1);
        return Value::number(static_cast<int64_t>(expectList("length", a[0]).size()));
    });
    e.define("strcat", [](Evaluator&, const Args& a) {
        std::string out;
        for (const Value& v : a)
            out += expectText("strcat", v);
        return Value::string(out);
    });
    e.define("equal", [](Evaluator&, const Args& a) {
        expectCount("equal", a, 2, 2);
        return truth(tvlisp::equal(a[0], a[1]));
    });
    e.define("not", [](Evaluator&, const Args& a) {
        expectCount("not", a, 1, 1);
        return truth(a[0].isNil());
    });
    e.define("null", [](Evaluator&, const Args& a) {
        expectCount("null", a, 1, 1);
        return truth(a[0].isNil());
    });
    e.define("numberp", [](Evaluator&, const Args& a) {
        expectCount("numberp", a, 1, 1);
        return truth(a[0].isNumber());
    });
    e.define("itoa", [](Evaluator&, const Args& a) {
        expectCount("itoa", a, 1, 1);
        return Value::string(std::to_string(expectInteger("itoa", a[0])));
    });
    e.define("atoi", [](Evaluator&, const Args& a) {
        expectCount("atoi", a, 1, 1);
        // The leading whole number of the text, 0 when there is none.
        const std::string& text = expectText("atoi", a[0]);
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good
        // text fail.
        errno = 0;
        long long n = std::strtoll(text.c_str(), &end, 10);
        // Two limits are checked: ERANGE for what does not fit a long long, and the 32-bit range
        // for what does, such as 3000000000.
        if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
            throw EvalError{"integer overflow in atoi: " + text};
        return Value::number(n);
    });
    e.define("assoc", [](Evaluator&, const Args& a) {
        expectCount("assoc", a, 2, 2);
        // Items that are not lists are passed over. The first match wins and is returned whole,
        // key included.
        for (const Value& item : expectList("assoc", a[1]))
            if (item.kind == Value::Kind::List && tvlisp::equal(item.elements()[0], a[0]))
                return item;
        return Value::nil();
    });
    e.define("cadr", [](Evaluator&, const Args& a) {
        expectCount("cadr", a, 1, 1);
        const List& l = expectList("cadr", a[0]);
        return l.size() > 1 ? l[1] : Value::nil();
    });
    e.define("caddr", [](Evaluator&, const Args& a) {
        expectCount("caddr", a, 1, 1);
        const List& l = expectList("caddr", a[0]);
        return l.size() > 2 ? l[2] : Value::nil();
    });
    e.define("append", [](Evaluator&, const Args& a) {
        // The items go into a new list, so no argument is changed, and nil adds nothing: (append
        // '(1) nil '(2 3)) gives (1 2 3).
        List out;
        for (const Value& v : a)
            for (const Value& item : expectList("append", v))
                out.push_back(item);
        return Value::list(out);
    });
    e.define("reverse", [](Evaluator&, const Args& a) {
        expectCount("reverse", a, 1, 1);
        List l = expectList("reverse", a[0]);
        return Value::list(List(l.rbegin(), l.rend()));
    });
    e.define("strlen", [](Evaluator&, const Args& a) {
        expectCount("strlen", a, 1, 1);
        // The length is in bytes, so a character that UTF-8 writes in two bytes counts as two.
        return Value::number(static_cast<int64_t>(expectText("strlen", a[0]).size()));
    });
    e.define("princ", princ);
    e.define("prin1", prin1);
    e.define("print", printBuiltin);
    e.define("terpri", terpri);

    e.define("getvar", getvar);
    e.define("setvar", setvar);
    e.define("getenv", getenvBuiltin);
    e.define("setenv", setenvBuiltin);
    e.define("findfile", findfile);
    e.define("alert", alert);
    e.define("command", command);
    e.define("new-document", newDocument);
    // Both names run the same function, so an argument error from open-document speaks of
    // new-document.
    e.define("open-document", newDocument);
    e.define("switch-document", switchDocument);
    e.define("close-document", closeDocument);
    e.define("current-document", currentDocument);
    e.define("documents", documents);
    e.define("load-module", textStepBuiltin("load-module", tvhost::loadModule));
    e.define("unload-module", textStepBuiltin("unload-module", tvhost::unloadModule));
    e.define("modules", modules);
    e.define("apiEntryPoint", apiEntryPoint);
    e.define("api-result", apiResult);
    e.define("trace-host", traceHost);
    e.define("set-cmdactive", setCmdactive);
    e.define("hide-host-symbol", hideHostSymbol);
    e.define("background-colors", backgroundColors);
    defineDrawingBuiltins(e);
    defineGraphicsBuiltins(e);
}

}  // namespace tvrl
