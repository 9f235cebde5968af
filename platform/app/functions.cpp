// Host-callable functions: the current document's function table, the
// invoke message with its code and arguments, the values functions give
// back, calls from one module to another's functions, and the symbols of
// the host's language.
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {

tvResbuf* hostColorDialog(const tvResbuf* args);

namespace {

std::vector<InvokeFrame*> frames;

bool defineName(const char* name, int code)
{
    Document* document = currentDoc();
    ModuleRecord* module = callingModule();
    if (!name || !*name || !document || !module)
        return false;
    FunctionEntry entry;
    entry.module = module;
    entry.code = code;
    entry.name = name;
    document->functions[upper(name)] = entry;
    tracef(TraceDefun, "defun %s %d", name, code);
    return true;
}

// Keeps what the function gives back; a later call replaces an earlier one.
int giveBack(tvResbuf* value, const char* what)
{
    InvokeFrame* frame = currentInvoke();
    if (!frame) {
        tvutRelRb(value);
        setErrno(TV_ERRNO_NO_INVOKE);
        return TV_ERROR;
    }
    tvutRelRb(frame->result);
    frame->result = value;
    frame->returned = true;
    frame->hasValue = value != nullptr;
    if (tracing(TraceReturn)) {
        std::string text;
        for (const tvResbuf* item = value; item; item = item->next)
            text += (text.empty() ? "" : " ") + describeValue(item);
        tracef(TraceReturn, "%s%s%s", what, text.empty() ? "" : " ", text.c_str());
    }
    return TV_NORMAL;
}

tvResbuf* single(int code) { return tvutNewRb(code); }

}  // namespace

InvokeFrame* currentInvoke() { return frames.empty() ? nullptr : frames.back(); }

// Runs the function of an entry with a copy of the arguments; the value
// lands in the frame.
tvhost::Outcome runFunction(const FunctionEntry& entry, const tvResbuf* args, tvResbuf** result)
{
    if (result)
        *result = nullptr;
    if (!entry.module || entry.module->state != ModuleRecord::Running)
        return tvhost::Outcome::Undefined;
    InvokeFrame frame;
    frame.code = entry.code;
    frame.args = tvutCopyList(args);
    frames.push_back(&frame);
    if (Document* document = currentDoc())
        notifyDocument(DocEvent::EnsureCurrent, document);
    int answer = callEntry(entry.module, TVRX_INVOKE, nullptr);
    frames.pop_back();
    tvutRelRb(frame.args);
    if (answer != TVRX_RET_OK) {
        tvutRelRb(frame.result);
        return tvhost::Outcome::Failed;
    }
    if (!frame.hasValue) {
        tvutRelRb(frame.result);
        return tvhost::Outcome::NoValue;
    }
    if (result)
        *result = frame.result;
    else
        tvutRelRb(frame.result);
    return tvhost::Outcome::Value;
}

const FunctionEntry* findFunction(const std::string& name)
{
    Document* document = currentDoc();
    if (!document)
        return nullptr;
    auto it = document->functions.find(upper(name));
    return it == document->functions.end() ? nullptr : &it->second;
}

}  // namespace tvplat

using namespace tvplat;

int tvedDefun(const char* name, short code)
{
    if (!defineName(name, code)) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    return TV_NORMAL;
}

int tvedDefunEx(const char* globalName, const char* localName, int code)
{
    if (!globalName || !*globalName || !defineName(globalName, code))
        return 0;
    if (localName && *localName && !equalNoCase(localName, globalName) && !defineName(localName, code))
        return 0;
    return 1;
}

int tvedUndef(const char* name, short code)
{
    Document* document = currentDoc();
    if (!document || !name)
        return TV_ERROR;
    auto it = document->functions.find(upper(name));
    if (it == document->functions.end() || it->second.code != code) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    document->functions.erase(it);
    return TV_NORMAL;
}

int tvedGetFunCode()
{
    InvokeFrame* frame = currentInvoke();
    if (!frame) {
        setErrno(TV_ERRNO_NO_INVOKE);
        return -1;
    }
    return frame->code;
}

tvResbuf* tvedGetArgs()
{
    InvokeFrame* frame = currentInvoke();
    return frame ? frame->args : nullptr;
}

int tvedRetInt(int value)
{
    tvResbuf* item;
    if (value >= -32768 && value <= 32767) {
        item = single(TVT_SHORT);
        if (item)
            item->value.i16 = static_cast<int16_t>(value);
    } else {
        item = single(TVT_LONG);
        if (item)
            item->value.i64 = value;
    }
    return item ? giveBack(item, "return") : TV_ERROR;
}

int tvedRetReal(double value)
{
    tvResbuf* item = single(TVT_REAL);
    if (!item)
        return TV_ERROR;
    item->value.real = value;
    return giveBack(item, "return");
}

int tvedRetPoint(const double* point)
{
    tvResbuf* item = single(TVT_POINT3D);
    if (!item || !point) {
        tvutRelRb(item);
        return TV_ERROR;
    }
    std::memcpy(item->value.point, point, sizeof item->value.point);
    return giveBack(item, "return");
}

int tvedRetStr(const char* text)
{
    tvResbuf* item = single(TVT_STR);
    if (!item)
        return TV_ERROR;
    item->value.text = hostStrDup(text ? text : "");
    return giveBack(item, "return");
}

int tvedRetName(const tvdsName* name, int type)
{
    if (!name || (type != TVT_ENAME && type != TVT_PICKS))
        return TV_ERROR;
    tvResbuf* item = single(type);
    if (!item)
        return TV_ERROR;
    item->value.name = *name;
    return giveBack(item, "return");
}

int tvedRetNil()
{
    tvResbuf* item = single(TVT_NIL);
    return item ? giveBack(item, "return") : TV_ERROR;
}

int tvedRetT()
{
    tvResbuf* item = single(TVT_T);
    return item ? giveBack(item, "return") : TV_ERROR;
}

int tvedRetVoid() { return giveBack(nullptr, "return void"); }

int tvedRetList(const tvResbuf* list)
{
    if (!list)
        return tvedRetNil();
    tvResbuf* copy = tvutCopyList(list);
    return copy ? giveBack(copy, "return") : TV_ERROR;
}

int tvedRetVal(const tvResbuf* item)
{
    if (!item)
        return tvedRetNil();
    tvResbuf* copy = tvutCopyRb(item);
    return copy ? giveBack(copy, "return") : TV_ERROR;
}

int tvedInvoke(const tvResbuf* args, tvResbuf** result)
{
    if (result)
        *result = nullptr;
    if (!args || args->code != TVT_STR || !args->value.text) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    const FunctionEntry* entry = findFunction(args->value.text);
    if (!entry && equalNoCase(args->value.text, "TVRL_COLORDLG")) {
        // The host's own colour dialog.
        tvResbuf* value = hostColorDialog(args->next);
        if (result)
            *result = value;
        else
            tvutRelRb(value);
        return TV_NORMAL;
    }
    if (!entry) {
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    FunctionEntry copy = *entry;
    tvResbuf* value = nullptr;
    tvhost::Outcome outcome = runFunction(copy, args->next, &value);
    if (outcome == tvhost::Outcome::Failed || outcome == tvhost::Outcome::Undefined)
        return TV_ERROR;
    if (result)
        *result = value;
    else
        tvutRelRb(value);
    return TV_NORMAL;
}

int tvedPutSym(const char* name, const tvResbuf* value)
{
    Document* document = currentDoc();
    if (!document || !name || !*name) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    std::string key = upper(name);
    auto it = document->symbols.find(key);
    if (it != document->symbols.end()) {
        tvutRelRb(it->second);
        document->symbols.erase(it);
    }
    if (value && value->code != TVT_NIL) {
        tvResbuf* copy = tvutCopyList(value);
        if (!copy)
            return TV_ERROR;
        document->symbols[key] = copy;
    }
    return TV_NORMAL;
}

int tvedGetSym(const char* name, tvResbuf** value)
{
    if (!value)
        return TV_ERROR;
    *value = nullptr;
    Document* document = currentDoc();
    if (!document || !name) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    auto it = document->symbols.find(upper(name));
    if (it != document->symbols.end())
        *value = tvutCopyList(it->second);
    return TV_NORMAL;
}

tvhost::Outcome tvhost::invoke(const std::string& name, const tvResbuf* args, tvResbuf** result)
{
    if (result)
        *result = nullptr;
    const FunctionEntry* entry = findFunction(name);
    if (!entry)
        return Outcome::Undefined;
    FunctionEntry copy = *entry;
    return runFunction(copy, args, result);
}

bool tvhost::functionDefined(const std::string& name) { return findFunction(name) != nullptr; }
