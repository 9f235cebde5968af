// The graphics system's built-ins: (viewport-size w h) sets the current
// document's viewport size, (viewport-save "out.png" [viewport]) writes a
// viewport's picture, (viewport-load "in.png" [viewport]) lays a picture
// over its base ("" forgets it), (screen-shot-depth n) sets the depth of
// the host's screen shots, (set-view '((VIEWDIR 1 -1 1) (VIEWSIZE . 12.0) ...))
// sets the current view as the host's view commands do, and
// (hide-library "tvgs.dll" [nil]) makes a library's load fail (or work
// again).
#include <string>

#include "builtins.h"
#include "lisp/convert.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvrl {

using tvlisp::EvalError;
using tvlisp::Evaluator;
using tvlisp::expectCount;
using tvlisp::expectInteger;
using tvlisp::expectText;
using tvlisp::Value;
using Args = std::vector<Value>;

namespace {

Value viewportSize(Evaluator&, const Args& args)
{
    expectCount("viewport-size", args, 2, 2);
    int64_t w = expectInteger("viewport-size", args[0]), h = expectInteger("viewport-size", args[1]);
    // The range is tested on the 64-bit values first, so the host is not called with a size that a
    // cast to int would change. A refusal by the host gives the same message.
    if (w < 1 || h < 1 || w > 8192 || h > 8192 || !tvhost::setViewportSize(static_cast<int>(w), static_cast<int>(h)))
        throw EvalError{"viewport-size takes a width and a height from 1 to 8192"};
    return Value::t();
}

Value viewportSave(Evaluator&, const Args& args)
{
    expectCount("viewport-save", args, 1, 2);
    std::string path = expectText("viewport-save", args[0]);
    // Without a second argument viewport 0 is meant; 1 and 2 are the other numbers let through.
    int64_t viewport = args.size() > 1 ? expectInteger("viewport-save", args[1]) : 0;
    std::string error;
    // For a number outside 0 to 2 the host is not called and error stays empty, which is what
    // selects the general message. Otherwise the host's own reason is raised.
    if (viewport < 0 || viewport > 2 || !tvhost::saveViewport(path, static_cast<int>(viewport), &error))
        throw EvalError{error.empty() ? "viewport-save: there is no such viewport" : error};
    return Value::t();
}

Value viewportLoad(Evaluator&, const Args& args)
{
    expectCount("viewport-load", args, 1, 2);
    std::string path = expectText("viewport-load", args[0]);
    int64_t viewport = args.size() > 1 ? expectInteger("viewport-load", args[1]) : 0;
    std::string error;
    if (viewport < 0 || viewport > 2 || !tvhost::loadViewportPicture(path, static_cast<int>(viewport), &error))
        throw EvalError{error.empty() ? "viewport-load: there is no such viewport" : "viewport-load: " + error};
    return Value::t();
}

Value screenShotDepth(Evaluator&, const Args& args)
{
    expectCount("screen-shot-depth", args, 1, 1);
    int64_t depth = expectInteger("screen-shot-depth", args[0]);
    // The range only guards the cast. A value such as 12 passes it, so whether a depth within the
    // range is accepted is up to the host.
    if (depth < 0 || depth > 32 || !tvhost::setScreenShotDepth(static_cast<int>(depth)))
        throw EvalError{"screen-shot-depth takes 32, 8, 24, 16 or 0"};
    return Value::t();
}

// One (NAME value...) or (NAME . value) element of set-view's list.
void setOne(const Value& element)
{
    const char* form = "set-view takes a list of (NAME value) elements";
    if (element.kind != Value::Kind::List || element.elements().empty() ||
        element.elements()[0].kind != Value::Kind::Sym)
        throw EvalError{form};
    const auto& items = element.elements();
    std::string name = items[0].text;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Value value;
    // Three spellings end in one value: (VIEWSIZE . 12.0) and (VIEWSIZE 12.0) both give 12.0,
    // while (VIEWDIR 1 -1 1) gathers the items after the name into the list (1 -1 1).
    if (element.dotted)
        value = items[1];
    else if (items.size() == 2)
        value = items[1];
    else
        value = Value::list(tvlisp::List(items.begin() + 1, items.end()));
    tvResbuf* rb = nullptr;
    std::string error;
    // The value must convert to exactly one node: none, or a chain of several, is refused.
    if (!tvlisp::toArguments({value}, &rb, &error) || rb == nullptr || rb->next != nullptr) {
        // A chain may exist even when the test fails, and no Owned guards it here, so it is
        // released by hand before the throw.
        tvutRelRb(rb);
        throw EvalError{"set-view: " + name + " takes one value"};
    }
    bool set = tvhost::setViewVariable(name, rb, &error);
    // Released before the result is looked at, so both outcomes are covered by one call; the
    // reason lives on in error.
    tvutRelRb(rb);
    if (!set)
        throw EvalError{"set-view: " + error};
}

Value setView(Evaluator&, const Args& args)
{
    expectCount("set-view", args, 1, 1);
    if (args[0].kind != Value::Kind::List)
        throw EvalError{"set-view takes a list of (NAME value) elements"};
    // Elements take effect one by one in list order. An error in a later one leaves the earlier
    // ones set.
    for (const Value& element : args[0].elements())
        setOne(element);
    return Value::t();
}

Value hideLibrary(Evaluator&, const Args& args)
{
    expectCount("hide-library", args, 1, 2);
    // Leaving out the second argument hides the library, and so does any value but nil. The result
    // tells the new state: T for hidden, nil for available again.
    bool hide = args.size() < 2 || !args[1].isNil();
    tvhost::hideLibrary(expectText("hide-library", args[0]), hide);
    return hide ? Value::t() : Value::nil();
}

}  // namespace

void defineGraphicsBuiltins(Evaluator& e)
{
    e.define("viewport-size", viewportSize);
    e.define("viewport-load", viewportLoad);
    e.define("screen-shot-depth", screenShotDepth);
    e.define("viewport-save", viewportSave);
    e.define("set-view", setView);
    e.define("hide-library", hideLibrary);
}

}  // namespace tvrl
