// Built-ins of the drawing: entity access (entget entmake entmakex entmod
// entdel entlast entnext handent entupd), selection sets (ssget ssname
// sslength ssadd ssdel ssmemb sssetfirst), tables (tblsearch tblnext
// tblobjname regapp), dictionaries (namedobjdict dictsearch dictnext
// dictadd dictremove dictrename), drawings (save-drawing load-drawing), the user's
// answers (input, break-at-poll), a full disk under the module's files
// (fail-file-write) and dialog steps (dialog).
#include "builtins.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lisp/convert.h"
#include "tv/tvdb.h"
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

// An entity name and a selection set both carry their value in v.name, so the kind is the only
// thing that tells them apart. Callers that work on sets pass Kind::PickSet; the default suits
// entities, table records and dictionaries. Any other kind raises an error that quotes the value.
// Built-ins that let nil stand for "none", such as entnext and sssetfirst, test for it before they
// come here.
tvdsName expectName(const char* function, const Value& v, Value::Kind kind = Value::Kind::Ename)
{
    if (v.kind != kind)
        throw EvalError{std::string("bad argument type to ") + function + ": " + tvlisp::print(v)};
    return v.name;
}

// Wraps a host name as an entity value; selection sets are wrapped with Kind::PickSet instead, so
// that expectName can refuse one where the other is due.
Value ename(const tvdsName& n) { return Value::entity(Value::Kind::Ename, n); }

// A list result of the host: its value, released.
Value listValue(tvResbuf* list)
{
    // The host answers null when there is nothing to return, and the script sees that as nil,
    // which is how loops over tblnext or dictnext end.
    if (!list)
        return Value::nil();
    // The list is read in full before it is released. After this the caller's pointer is dead, so
    // a list handed to this function must have no other owner.
    Value v = tvlisp::fromEntityList(list);
    tvutRelRb(list);
    return v;
}

// Holds a list built from script arguments and releases it on every way out, a thrown EvalError
// included. Hand it on by pointer or reference: a copy would hold the same pointer and release the
// list a second time.
struct Owned {
    tvResbuf* list = nullptr;
    ~Owned() { tvutRelRb(list); }
};

// Fills out->list instead of returning a list, so that the caller's Owned is already in charge
// when the error is thrown. The message starts with the built-in's name, followed by the
// converter's reason.
void entityListArg(const char* function, const Value& v, Owned* out)
{
    std::string error;
    if (!tvlisp::toEntityList(v, &out->list, &error))
        throw EvalError{std::string(function) + ": " + error};
}

// The optional second argument lists application names and selects tvdbEntGetX. Two lists are in
// play with separate owners: apps is released by Owned, the result by listValue.
Value entget(Evaluator&, const Args& a)
{
    expectCount("entget", a, 1, 2);
    tvdsName n = expectName("entget", a[0]);
    Owned apps;
    if (a.size() == 2) {
        std::string error;
        if (!tvlisp::toArguments(a[1].elements(), &apps.list, &error))
            throw EvalError{error};
    }
    // The choice rests on the converted list, not on the argument count, so a second argument that
    // converts to no list falls back to the plain tvdbEntGet.
    return listValue(apps.list ? tvdbEntGetX(&n, apps.list) : tvdbEntGet(&n));
}

Value entmake(Evaluator&, const Args& a)
{
    expectCount("entmake", a, 0, 1);
    if (a.empty() || a[0].isNil())
        return tvdbEntMake(nullptr) == TV_NORMAL ? Value::nil() : Value::nil();
    Owned list;
    entityListArg("entmake", a[0], &list);
    int status = tvdbEntMake(list.list);
    // TV_KWORD is not a failure here: the host has a name to hand over, which tvedGetInput
    // fetches. That text becomes the result in place of the list that was passed in.
    if (status == TV_KWORD) {
        char name[512];
        tvedGetInput(name, sizeof name);
        return Value::string(name);
    }
    return status == TV_NORMAL ? a[0] : Value::nil();
}

// Differs from entmake in its result: the new object's name, not the list, and there is no form
// without an argument.
Value entmakex(Evaluator&, const Args& a)
{
    expectCount("entmakex", a, 1, 1);
    Owned list;
    entityListArg("entmakex", a[0], &list);
    tvdsName made{};
    // made starts as zero, so a call that reports TV_NORMAL but writes no name is caught by the
    // second test and gives nil instead of a name that refers to nothing.
    if (tvdbEntMakeX(list.list, &made) != TV_NORMAL || (made.w[0] == 0 && made.w[1] == 0))
        return Value::nil();
    return ename(made);
}

// On success the script gets back the very list it passed, not the entity as the drawing now holds
// it; entget reads that.
Value entmod(Evaluator&, const Args& a)
{
    expectCount("entmod", a, 1, 1);
    Owned list;
    entityListArg("entmod", a[0], &list);
    return tvdbEntMod(list.list) == TV_NORMAL ? a[0] : Value::nil();
}

// Returns the name it was given, so the result serves both as a success test and as the argument
// of a further call. entupd works the same way.
Value entdel(Evaluator&, const Args& a)
{
    expectCount("entdel", a, 1, 1);
    tvdsName n = expectName("entdel", a[0]);
    return tvdbEntDel(&n) == TV_NORMAL ? a[0] : Value::nil();
}

Value entupd(Evaluator&, const Args& a)
{
    expectCount("entupd", a, 1, 1);
    tvdsName n = expectName("entupd", a[0]);
    return tvdbEntUpd(&n) == TV_NORMAL ? a[0] : Value::nil();
}

Value entlast(Evaluator&, const Args& a)
{
    expectCount("entlast", a, 0, 0);
    tvdsName n;
    return tvdbEntLast(&n) == TV_NORMAL ? ename(n) : Value::nil();
}

// With no argument, or nil, the starting name stays zero and is passed on in that form. A script
// walks the drawing with (entnext) first, then (entnext e) with each result, until nil comes back.
Value entnext(Evaluator&, const Args& a)
{
    expectCount("entnext", a, 0, 1);
    tvdsName from{}, n;
    if (!a.empty() && !a[0].isNil())
        from = expectName("entnext", a[0]);
    return tvdbEntNext(&from, &n) == TV_NORMAL ? ename(n) : Value::nil();
}

Value handent(Evaluator&, const Args& a)
{
    expectCount("handent", a, 1, 1);
    tvdsName n;
    return tvdbHandEnt(expectText("handent", a[0]).c_str(), &n) == TV_NORMAL ? ename(n) : Value::nil();
}

// ---- selection sets ----

Value ssget(Evaluator&, const Args& a)
{
    expectCount("ssget", a, 0, 4);
    std::string mode;
    size_t i = 0;
    // A text counts as the mode only in first place; a text further on reaches the error in the
    // loop below.
    if (i < a.size() && a[i].kind == Value::Kind::Str)
        mode = a[i++].text;
    Owned filter;
    // Points of a window are not read: this host has no screen to pick in.
    for (; i < a.size(); ++i) {
        // A point is a list too, so it has to be ruled out before a list is taken as the filter.
        // For (ssget "W" p1 p2 '((0 . "LINE"))) the mode is W, both points are passed over and the
        // last list becomes the filter.
        if (a[i].kind == Value::Kind::List && !a[i].isPoint())
            entityListArg("ssget", a[i], &filter);
        else if (!a[i].isNil() && !a[i].isPoint())
            throw EvalError{"bad argument type to ssget: " + tvlisp::print(a[i])};
    }
    tvdsName set;
    // Without a mode the host gets null, not an empty text. The two null arguments are the places
    // of the points, which are not used.
    int status = tvedSSGet(mode.empty() ? nullptr : mode.c_str(), nullptr, nullptr, filter.list, &set);
    return status == TV_NORMAL ? Value::entity(Value::Kind::PickSet, set) : Value::nil();
}

Value sslength(Evaluator&, const Args& a)
{
    expectCount("sslength", a, 1, 1);
    tvdsName set = expectName("sslength", a[0], Value::Kind::PickSet);
    int32_t n = 0;
    // A refused set raises an error here, where most neighbours answer nil, so the result of
    // sslength is a number whenever there is one.
    if (tvedSSLength(&set, &n) != TV_NORMAL)
        throw EvalError{"bad selection set to sslength"};
    return Value::number(n);
}

// The index counts from 0 and is not checked against the length here. A refusal by the host
// becomes nil, so a script can count upwards until nil instead of calling sslength first.
Value ssname(Evaluator&, const Args& a)
{
    expectCount("ssname", a, 2, 2);
    tvdsName set = expectName("ssname", a[0], Value::Kind::PickSet);
    tvdsName n;
    return tvedSSName(&set, static_cast<int32_t>(expectInteger("ssname", a[1])), &n) == TV_NORMAL ? ename(n)
                                                                                                  : Value::nil();
}

Value ssadd(Evaluator&, const Args& a)
{
    expectCount("ssadd", a, 0, 2);
    tvdsName entity{}, set{}, result;
    if (!a.empty())
        entity = expectName("ssadd", a[0]);
    if (a.size() == 2)
        set = expectName("ssadd", a[1], Value::Kind::PickSet);
    // The host tells the three forms apart by null pointers: (ssadd) passes two, (ssadd e) passes
    // the entity alone, (ssadd e set) passes both. The set in the result is the one the host
    // reports, so scripts should go on with that value.
    int status = tvedSSAdd(a.empty() ? nullptr : &entity, a.size() == 2 ? &set : nullptr, &result);
    return status == TV_NORMAL ? Value::entity(Value::Kind::PickSet, result) : Value::nil();
}

Value ssdel(Evaluator&, const Args& a)
{
    expectCount("ssdel", a, 2, 2);
    tvdsName entity = expectName("ssdel", a[0]);
    tvdsName set = expectName("ssdel", a[1], Value::Kind::PickSet);
    // The set comes back on success, whereas ssmemb returns the entity it found.
    return tvedSSDel(&entity, &set) == TV_NORMAL ? a[1] : Value::nil();
}

Value ssmemb(Evaluator&, const Args& a)
{
    expectCount("ssmemb", a, 2, 2);
    tvdsName entity = expectName("ssmemb", a[0]);
    tvdsName set = expectName("ssmemb", a[1], Value::Kind::PickSet);
    return tvedSSMemb(&entity, &set) == TV_NORMAL ? a[0] : Value::nil();
}

Value sssetfirst(Evaluator&, const Args& a)
{
    expectCount("sssetfirst", a, 0, 2);
    // Without an argument, or with nil, the set stays zero and is still passed by address, so the
    // host sees a zero name and not a null pointer.
    tvdsName set{};
    if (!a.empty() && !a[0].isNil())
        set = expectName("sssetfirst", a[0], Value::Kind::PickSet);
    return tvedSSSetFirst(&set, nullptr) == TV_NORMAL ? Value::t() : Value::nil();
}

// ---- tables and dictionaries ----

Value tblsearch(Evaluator&, const Args& a)
{
    expectCount("tblsearch", a, 2, 3);
    // Any value other than nil switches the flag on, 0 included. The same holds for the optional
    // flags of tblnext, dictsearch and dictnext.
    int next = a.size() == 3 && !a[2].isNil();
    return listValue(tvdbTblSearch(expectText("tblsearch", a[0]).c_str(), expectText("tblsearch", a[1]).c_str(), next));
}

// No position is kept here; it belongs to the host. A script therefore starts a walk with (tblnext
// "LAYER" T) and goes on with (tblnext "LAYER") until nil, and a walk begun without the flag
// continues where the last one stopped.
Value tblnext(Evaluator&, const Args& a)
{
    expectCount("tblnext", a, 1, 2);
    int rewind = a.size() == 2 && !a[1].isNil();
    return listValue(tvdbTblNext(expectText("tblnext", a[0]).c_str(), rewind));
}

Value tblobjname(Evaluator&, const Args& a)
{
    expectCount("tblobjname", a, 2, 2);
    tvdsName n;
    return tvdbTblObjName(expectText("tblobjname", a[0]).c_str(), expectText("tblobjname", a[1]).c_str(), &n) ==
                   TV_NORMAL
               ? ename(n)
               : Value::nil();
}

Value regapp(Evaluator&, const Args& a)
{
    expectCount("regapp", a, 1, 1);
    return tvdbRegApp(expectText("regapp", a[0]).c_str()) == TV_NORMAL ? a[0] : Value::nil();
}

Value namedobjdict(Evaluator&, const Args& a)
{
    expectCount("namedobjdict", a, 0, 0);
    tvdsName n;
    return tvdbNamedObjDict(&n) == TV_NORMAL ? ename(n) : Value::nil();
}

Value dictsearch(Evaluator&, const Args& a)
{
    expectCount("dictsearch", a, 2, 3);
    tvdsName d = expectName("dictsearch", a[0]);
    return listValue(tvdbDictSearch(&d, expectText("dictsearch", a[1]).c_str(), a.size() == 3 && !a[2].isNil()));
}

Value dictnext(Evaluator&, const Args& a)
{
    expectCount("dictnext", a, 1, 2);
    tvdsName d = expectName("dictnext", a[0]);
    return listValue(tvdbDictNext(&d, a.size() == 2 && !a[1].isNil()));
}

// Argument order is dictionary, key, object. Both names are checked before the key, and success
// returns the object's name, not the dictionary's.
Value dictadd(Evaluator&, const Args& a)
{
    expectCount("dictadd", a, 3, 3);
    tvdsName d = expectName("dictadd", a[0]);
    tvdsName o = expectName("dictadd", a[2]);
    return tvdbDictAdd(&d, expectText("dictadd", a[1]).c_str(), &o) == TV_NORMAL ? a[2] : Value::nil();
}

Value dictremove(Evaluator&, const Args& a)
{
    expectCount("dictremove", a, 2, 2);
    tvdsName d = expectName("dictremove", a[0]);
    return tvdbDictRemove(&d, expectText("dictremove", a[1]).c_str()) == TV_NORMAL ? Value::t() : Value::nil();
}

// (dictrename dictionary key newkey): T, or nil when refused.
Value dictrename(Evaluator&, const Args& a)
{
    expectCount("dictrename", a, 3, 3);
    tvdsName d = expectName("dictrename", a[0]);
    return tvdbDictRename(&d, expectText("dictrename", a[1]).c_str(), expectText("dictrename", a[2]).c_str()) ==
                   TV_NORMAL
               ? Value::t()
               : Value::nil();
}

// ---- answers ----

bool nameOfHandle(const Value& v, tvdsName* n)
{
    // An entity value is taken as it is, without asking the drawing; a text is looked up as a
    // handle. False covers both an unknown handle and a value of another kind, and the caller
    // words the error.
    if (v.kind == Value::Kind::Ename) {
        *n = v.name;
        return true;
    }
    return v.kind == Value::Kind::Str && tvdbHandEnt(v.text.c_str(), n) == TV_NORMAL;
}

void point3(const List& items, size_t from, double* p)
{
    // Coordinates that are missing or not numbers become 0.0, so a 2D point gets z = 0. For (point
    // 3 4) with from = 1 the result is 3, 4, 0.
    for (size_t i = 0; i < 3; ++i)
        p[i] = from + i < items.size() && items[from + i].isNumber() ? items[from + i].asReal() : 0.0;
}

// Turns one script value into one queued answer. Plain values are told apart by kind, lists by
// their leading symbol. Handles and selection sets are resolved now, not when the answer is used,
// so the entities must exist when input runs.
tvhost::Answer answerOf(const Value& v)
{
    using tvhost::Answer;
    Answer a;
    switch (v.kind) {
    case Value::Kind::Str:
        a.kind = Answer::Text;
        a.text = v.text;
        return a;
    case Value::Kind::Int:
    case Value::Kind::Real:
        a.kind = Answer::Real;
        a.real = v.asReal();
        return a;
    case Value::Kind::Ename:
        a.kind = Answer::Pick;
        a.names.push_back(v.name);
        return a;
    case Value::Kind::PickSet: {
        a.kind = Answer::Select;
        int32_t n = 0;
        // n stays 0 if the host refuses the set, which gives an empty selection. The members are
        // copied into the answer, so later changes to the set do not alter what was queued.
        tvedSSLength(&v.name, &n);
        for (int32_t i = 0; i < n; ++i) {
            tvdsName e;
            if (tvedSSName(&v.name, i, &e) == TV_NORMAL)
                a.names.push_back(e);
        }
        return a;
    }
    case Value::Kind::Sym: {
        // Names are compared in upper case, so 'enter and 'ENTER are the same answer. An unknown
        // word is an error and is not taken as text.
        std::string s = tvlisp::upperName(v.text);
        if (s == "ENTER")
            a.kind = Answer::Enter;
        else if (s == "CANCEL")
            a.kind = Answer::Cancel;
        else if (s == "MISS")
            a.kind = Answer::Miss;
        else if (s == "TYPE-IT")
            a.kind = Answer::TypeIt;
        else
            throw EvalError{"input: no answer is called " + s};
        return a;
    }
    // Lists leave the switch because their kind does not settle the answer; their contents do.
    case Value::Kind::List: break;
    default: throw EvalError{"input: not an answer: " + tvlisp::print(v)};
    }
    // A bare point has no leading symbol, so it must be recognised before the check below, which
    // would refuse it.
    if (v.isPoint()) {
        a.kind = Answer::Point;
        point3(v.elements(), 0, a.point);
        return a;
    }
    const List& l = v.elements();
    if (l.empty() || l[0].kind != Value::Kind::Sym)
        throw EvalError{"input: not an answer: " + tvlisp::print(v)};
    std::string form = tvlisp::upperName(l[0].text);
    if (form == "POINT" || form == "DRAG") {
        a.kind = form == "POINT" ? Answer::Point : Answer::Drag;
        // Reading starts at item 1, because item 0 is the form's name.
        point3(l, 1, a.point);
    } else if (form == "KEYWORD" || form == "STRING" || form == "FILE") {
        if (l.size() != 2 || l[1].kind != Value::Kind::Str)
            throw EvalError{"input: (" + form + " \"text\")"};
        // Keyword and string give the same kind of answer, plain text; only file is kept apart.
        a.kind = form == "FILE" ? Answer::File : Answer::Text;
        a.text = l[1].text;
    } else if (form == "DIST") {
        a.kind = Answer::Real;
        // A bare (dist) answers 0.0. The result is an ordinary Real answer, the same as a number
        // given without the form.
        a.real = l.size() == 2 ? expectNumber("dist", l[1]) : 0.0;
    } else if (form == "COLOR") {
        if (l.size() != 4)
            throw EvalError{"input: (color r g b)"};
        a.kind = Answer::Color;
        for (int i = 0; i < 3; ++i) {
            // Component i sits at item i + 1, after the form's name: (color 255 128 0) gives 255,
            // 128, 0. The range is tested on the 64-bit value, before it is narrowed to int.
            int64_t c = expectInteger("color", l[static_cast<size_t>(i) + 1]);
            if (c < 0 || c > 255)
                throw EvalError{"input: colour components are 0 to 255"};
            a.rgb[i] = static_cast<int>(c);
        }
    } else if (form == "TCI") {
        a.kind = Answer::Tci;
        a.integer = l.size() == 2 ? static_cast<long>(expectInteger("tci", l[1])) : 0;
    } else if (form == "PICK" || form == "SELECT" || form == "NPICK") {
        // npick shares the Pick kind; what sets it apart is that it may also fill containers.
        a.kind = form == "SELECT" ? Answer::Select : Answer::Pick;
        for (size_t i = 1; i < l.size(); ++i) {
            tvdsName n;
            // The point test comes before the container test, since a point is also a list. In
            // (npick "2A" (1.0 2.0) ("1F")) handle 2A goes to names, the pair becomes the point
            // and 1F goes to containers. For select a point is no valid item and ends in the error
            // below.
            if (l[i].isPoint() && form != "SELECT") {
                a.hasPoint = true;
                point3(l[i].elements(), 0, a.point);
            } else if (l[i].kind == Value::Kind::List && form == "NPICK") {
                for (const Value& c : l[i].elements()) {
                    if (!nameOfHandle(c, &n))
                        throw EvalError{"input: no entity has the handle " + tvlisp::print(c)};
                    a.containers.push_back(n);
                }
            } else if (nameOfHandle(l[i], &n)) {
                a.names.push_back(n);
            } else {
                throw EvalError{"input: no entity has the handle " + tvlisp::print(l[i])};
            }
        }
    } else {
        throw EvalError{"input: no answer is called " + form};
    }
    return a;
}

Value input(Evaluator&, const Args& a)
{
    // Each answer is queued as soon as it is converted, in argument order. If the third is
    // malformed, the first two are already in the queue when the error is raised.
    for (const Value& v : a)
        tvhost::queueAnswer(answerOf(v));
    return Value::t();
}

Value breakAtPoll(Evaluator&, const Args& a)
{
    expectCount("break-at-poll", a, 1, 1);
    tvhost::breakAtPoll(static_cast<int>(expectInteger("break-at-poll", a[0])));
    return Value::t();
}

// (fail-file-write n): every file the module begins from now on fails at
// its n-th write, as on a full disk; 0 clears it. The module reads the
// count from the process environment when it begins a file.
Value failFileWrite(Evaluator&, const Args& a)
{
    expectCount("fail-file-write", a, 1, 1);
    const int64_t n = expectInteger("fail-file-write", a[0]);
    const char* variable = "TVRENDER_FAIL_FILE_WRITE";
    // The setting belongs to the whole process and stays until the next call changes it. Negative
    // counts clear it just as 0 does, by removing the variable instead of storing a zero.
    if (n > 0)
        ::setenv(variable, std::to_string(n).c_str(), 1);
    else
        ::unsetenv(variable);
    return Value::t();
}

// ---- dialog steps ----

std::string stepText(const char* form, const Value& v)
{
    if (v.kind == Value::Kind::Str)
        return v.text;
    // Whole numbers are accepted as a convenience, so 40 means "40". Reals are refused.
    if (v.kind == Value::Kind::Int)
        return std::to_string(v.integer);
    throw EvalError{std::string("dialog: ") + form + " takes texts: " + tvlisp::print(v)};
}

// Turns one script list into a dialog step. Forms made only of texts are driven by the table;
// done, image-click and expect-list take numbers or a list and have branches of their own after
// it.
tvhost::DialogStep stepOf(const Value& v)
{
    using tvhost::DialogStep;
    const List& l = v.elements();
    if (v.kind != Value::Kind::List || l.empty() || l[0].kind != Value::Kind::Sym)
        throw EvalError{"dialog: a step is (click \"key\"), (set \"key\" \"value\"), ...: " + tvlisp::print(v)};
    std::string form = tvlisp::upperName(l[0].text);
    DialogStep s;
    struct Form {
        const char* name;
        DialogStep::Kind kind;
        size_t texts;  // key and value texts after the name
    };
    // Names must be in upper case, since they are compared with the result of upperName. A new
    // form with up to two texts needs just a row here.
    static const Form forms[] = {
        {"SET", DialogStep::Set, 2},
        {"CLICK", DialogStep::Click, 1},
        {"PICK", DialogStep::Pick, 2},
        {"DCLICK", DialogStep::DoubleClick, 2},
        {"DRAG", DialogStep::Drag, 2},
        {"EXPECT", DialogStep::Expect, 2},
        {"EXPECT-MODE", DialogStep::ExpectMode, 2},
        {"SAVE-IMAGE", DialogStep::SaveImage, 2},
        {"CANCEL", DialogStep::Cancel, 0},
        {"DUMP", DialogStep::Dump, 0},
    };
    for (const Form& f : forms) {
        if (form != f.name)
            continue;
        // The count includes the form's name: (set "width" 40) has 3 items for 2 texts and gives
        // key "width" and value "40". Extra items are refused as well as missing ones.
        if (l.size() != f.texts + 1)
            throw EvalError{"dialog: (" + tvlisp::print(l[0]) + ") takes " + std::to_string(f.texts) + " texts"};
        s.kind = f.kind;
        if (f.texts >= 1)
            s.key = stepText(f.name, l[1]);
        if (f.texts >= 2)
            s.value = stepText(f.name, l[2]);
        return s;
    }
    if (form == "DONE") {
        s.kind = DialogStep::Done;
        // A bare (done) stands for 1; (done 0) gives 0. The number travels in x, which image-click
        // uses for a coordinate.
        s.x = l.size() > 1 ? static_cast<long>(expectInteger("done", l[1])) : 1;
        return s;
    }
    if (form == "IMAGE-CLICK") {
        if (l.size() != 4)
            throw EvalError{"dialog: (image-click \"key\" x y)"};
        s.kind = DialogStep::ImageClick;
        s.key = stepText("image-click", l[1]);
        s.x = static_cast<long>(expectInteger("image-click", l[2]));
        s.y = static_cast<long>(expectInteger("image-click", l[3]));
        return s;
    }
    if (form == "EXPECT-LIST") {
        if (l.size() != 3)
            throw EvalError{"dialog: (expect-list \"key\" (\"entry\" ...))"};
        s.kind = DialogStep::ExpectList;
        s.key = stepText("expect-list", l[1]);
        // Entries keep the order in which the script wrote them, and whole numbers become texts as
        // elsewhere.
        for (const Value& e : l[2].elements())
            s.list.push_back(stepText("expect-list", e));
        return s;
    }
    throw EvalError{"dialog: no step is called " + form};
}

Value dialog(Evaluator&, const Args& a)
{
    expectCount("dialog", a, 1, 100000);
    std::vector<tvhost::DialogStep> steps;
    // All steps are converted before anything is queued, so one malformed step leaves the host's
    // queue as it was. This differs from input, which queues as it goes. With a name alone the
    // dialog is queued with no steps.
    for (size_t i = 1; i < a.size(); ++i)
        steps.push_back(stepOf(a[i]));
    tvhost::queueDialog(expectText("dialog", a[0]), steps);
    return Value::t();
}

}  // namespace

// The name given to define is what scripts call; each function repeats it as a literal for its
// error messages, so a rename has to be made in both places.
void defineDrawingBuiltins(Evaluator& e)
{
    e.define("entget", entget);
    e.define("entmake", entmake);
    e.define("entmakex", entmakex);
    e.define("entmod", entmod);
    e.define("entdel", entdel);
    e.define("entupd", entupd);
    e.define("entlast", entlast);
    e.define("entnext", entnext);
    e.define("handent", handent);
    e.define("ssget", ssget);
    e.define("sslength", sslength);
    e.define("ssname", ssname);
    e.define("ssadd", ssadd);
    e.define("ssdel", ssdel);
    e.define("ssmemb", ssmemb);
    e.define("sssetfirst", sssetfirst);
    e.define("tblsearch", tblsearch);
    e.define("tblnext", tblnext);
    e.define("tblobjname", tblobjname);
    e.define("regapp", regapp);
    e.define("namedobjdict", namedobjdict);
    e.define("dictsearch", dictsearch);
    e.define("dictnext", dictnext);
    e.define("dictadd", dictadd);
    e.define("dictremove", dictremove);
    e.define("dictrename", dictrename);
    // These two host functions already have the shape of HostTextStep, so they need no wrapper:
    // the built-in returns T, or raises the host's reason as the error.
    e.define("save-drawing", textStepBuiltin("save-drawing", tvhost::saveDrawing));
    e.define("load-drawing", textStepBuiltin("load-drawing", tvhost::loadDrawing));
    e.define("input", input);
    e.define("break-at-poll", breakAtPoll);
    e.define("fail-file-write", failFileWrite);
    e.define("dialog", dialog);
}

}  // namespace tvrl
