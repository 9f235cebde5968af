// The host's command processor: commands run from a list of answers, as a
// module's tvedCommand sends them or a user types them. Each command takes
// its answers in order; running out of answers is Enter.
#include <cstdarg>
#include <cstring>
#include <functional>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {
bool runStackCommand(const char* name);
const FunctionEntry* findFunction(const std::string& name);
std::vector<tvdsName> selectionMembers(const tvdsName& set, bool* valid);
}  // namespace tvplat

namespace {

using namespace tvplat;

// The answers of one command, taken in order.
class Answers {
public:
    explicit Answers(const tvResbuf* first) : next_(first) {}
    // The next answer, or null (Enter) when there is none.
    const tvResbuf* take()
    {
        const tvResbuf* item = next_;
        if (item)
            next_ = item->next;
        return item;
    }
    bool empty() const { return next_ == nullptr; }

private:
    const tvResbuf* next_;
};

// The keyword an answer gives, upper-cased and without the "_" of a global
// keyword; "" for Enter or an answer that is not a text.
std::string keywordOf(const tvResbuf* answer)
{
    if (!answer || answer->code != TVT_STR || !answer->value.text)
        return std::string();
    const char* text = answer->value.text;
    if (*text == '_')
        ++text;
    return upper(text);
}

// A keyword matches its full name or any abbreviation of at least the
// given length.
bool isKeyword(const std::string& word, const char* keyword, size_t shortest = 1)
{
    size_t n = std::strlen(keyword);
    return !word.empty() && word.size() >= shortest && word.size() <= n &&
           std::strncmp(word.c_str(), keyword, word.size()) == 0;
}

int refuse(const char* command, const std::string& answer)
{
    transcriptf("; error: %s does not take the answer \"%s\"\n", command, answer.c_str());
    setErrno(TV_ERRNO_BAD_ARGUMENT);
    return TV_ERROR;
}

int undoCommand(Answers& answers)
{
    Document* document = currentDoc();
    if (!document)
        return TV_ERROR;
    std::string option = keywordOf(answers.take());
    int control = varShort("UNDOCTL");
    if (isKeyword(option, "CONTROL")) {
        std::string how = keywordOf(answers.take());
        if (isKeyword(how, "ALL"))
            control = (control & 4) | 1;
        else if (isKeyword(how, "NONE")) {
            control = 0;
            document->undoGroupDepth = 0;
        } else if (isKeyword(how, "ONE")) {
            control = 1 | 2;
            document->undoGroupDepth = 0;
        } else
            return refuse("UNDO", how);
    } else if (isKeyword(option, "GROUP") || isKeyword(option, "BEGIN")) {
        // Groups need the full undo.
        if ((control & 1) == 0 || (control & 2) != 0)
            return refuse("UNDO", option);
        ++document->undoGroupDepth;
    } else if (isKeyword(option, "END", 1)) {
        if (document->undoGroupDepth > 0)
            --document->undoGroupDepth;
    } else if (isKeyword(option, "AUTO", 2)) {
        std::string how = keywordOf(answers.take());
        if (how == "ON")
            control |= 4;
        else if (how == "OFF")
            control &= ~4;
        else
            return refuse("UNDO", how);
    } else {
        return refuse("UNDO", option);
    }
    control = document->undoGroupDepth > 0 ? (control | 8) : (control & ~8);
    setVarShort("UNDOCTL", control);
    return TV_NORMAL;
}

int selectCommand(Answers& answers)
{
    Document* document = currentDoc();
    if (!document)
        return TV_ERROR;
    std::vector<tvdsName> chosen;
    while (const tvResbuf* answer = answers.take()) {
        if (answer->code == TVT_STR && answer->value.text && !*answer->value.text)
            break;  // Enter ends the selection
        if (answer->code == TVT_PICKS) {
            bool valid = false;
            std::vector<tvdsName> members = selectionMembers(answer->value.name, &valid);
            if (!valid)
                return refuse("SELECT", "<invalid selection set>");
            chosen.insert(chosen.end(), members.begin(), members.end());
        } else if (answer->code == TVT_ENAME) {
            chosen.push_back(answer->value.name);
        } else {
            return refuse("SELECT", describeValue(answer));
        }
    }
    document->previousSelection = chosen;
    return TV_NORMAL;
}

int handlesCommand(Answers& answers)
{
    std::string option = keywordOf(answers.take());
    if (isKeyword(option, "ON")) {
        setVarShort("HANDLES", 1);
        return TV_NORMAL;
    }
    return refuse("HANDLES", option);
}

struct HostCommand {
    const char* name;
    int (*run)(Answers&);
};

const HostCommand hostCommands[] = {
    {"UNDO", undoCommand},
    {"SELECT", selectCommand},
    {"HANDLES", handlesCommand},
};

// A typed name without its "_" (global) and "." (built-in) prefixes.
std::string commandName(const char* typed)
{
    std::string name = typed ? typed : "";
    size_t i = 0;
    while (i < name.size() && (name[i] == '_' || name[i] == '.'))
        ++i;
    return upper(name.substr(i));
}

std::string describeList(const tvResbuf* list)
{
    std::string text;
    for (; list; list = list->next)
        text += (text.empty() ? "" : " ") + describeValue(list);
    return text;
}

}  // namespace

namespace tvplat {

int runHostCommand(const tvResbuf* tokens)
{
    if (!tokens)
        return TV_NORMAL;
    if (tokens->code != TVT_STR || !tokens->value.text) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (!*tokens->value.text)
        return TV_NORMAL;  // Enter at the command prompt
    std::string name = commandName(tokens->value.text);
    bool transparent = tokens->value.text[0] == '\'';
    if (transparent)
        name = commandName(tokens->value.text + 1);
    for (const HostCommand& command : hostCommands) {
        if (name != command.name)
            continue;
        int active = varShort("CMDACTIVE");
        int bit = transparent ? TV_CMDACTIVE_TRANSPARENT : TV_CMDACTIVE_COMMAND;
        setVarShort("CMDACTIVE", active | bit);
        setVarText("CMDNAMES", name);
        Answers answers(tokens->next);
        int status = command.run(answers);
        if (status == TV_NORMAL && !answers.empty()) {
            transcriptf("; error: %s took no answer \"%s\"\n", name.c_str(), describeValue(answers.take()).c_str());
            status = TV_ERROR;
        }
        setVarShort("CMDACTIVE", active);
        setVarText("CMDNAMES", "");
        return status;
    }
    setErrno(TV_ERRNO_UNKNOWN_COMMAND);
    return TV_ERROR;
}

}  // namespace tvplat

int tvedCmd(const tvResbuf* list)
{
    if (tracing(TraceCommand) && callingModule())
        tracef(TraceCommand, "command %s", describeList(list).c_str());
    int status = runHostCommand(list);
    if (status == TV_ERROR && list && list->code == TVT_STR && varShort("ERRNO") == TV_ERRNO_UNKNOWN_COMMAND)
        transcriptf("Unknown command \"%s\".\n", commandName(list->value.text).c_str());
    return status;
}

int tvedCommand(int code, ...)
{
    va_list args;
    va_start(args, code);
    tvResbuf* list = buildListV(code, args);
    va_end(args);
    if (!list) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    int status = tvedCmd(list);
    tvutRelRb(list);
    return status;
}

int tvedMenuCmd(const char* text)
{
    tracef(TraceCommand, "menu %s", text ? text : "");
    return text ? TV_NORMAL : TV_ERROR;
}

int tvhost::runCommand(const std::string& name, const std::vector<std::string>& answers)
{
    std::string plain = commandName(name.c_str());
    // A host command takes its answers from the line itself.
    tvResbuf* head = tvutBuildList(TVT_STR, name.c_str(), 0);
    tvResbuf* tail = head;
    for (const std::string& answer : answers) {
        tail->next = tvutBuildList(TVT_STR, answer.c_str(), 0);
        tail = tail->next;
    }
    int status = runHostCommand(head);
    tvutRelRb(head);
    if (status != TV_ERROR || varShort("ERRNO") != TV_ERRNO_UNKNOWN_COMMAND)
        return status;
    // A module's command, then a function "c:NAME": their input calls take
    // the answers of the line, and an answer none took fails the line.
    takeUnusedAnswers();
    queueAnswers(answers);
    if (runStackCommand(name.c_str())) {
        status = TV_NORMAL;
    } else if (findFunction("C:" + plain)) {
        tvResbuf* value = nullptr;
        Outcome outcome = invoke("C:" + plain, nullptr, &value);
        tvutRelRb(value);
        status = outcome == Outcome::Failed ? TV_ERROR : TV_NORMAL;
    } else {
        transcriptf("Unknown command \"%s\".\n", plain.c_str());
        takeUnusedAnswers();
        return TV_ERROR;
    }
    std::vector<std::string> unused = takeUnusedAnswers();
    if (status == TV_NORMAL && !unused.empty()) {
        transcriptf("; error: %s took no answer \"%s\"\n", plain.c_str(), unused.front().c_str());
        status = TV_ERROR;
    }
    return status;
}
