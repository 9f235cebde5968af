// The user's input: the answers of the running command line, then those
// the script queued on the same line, taken in order by the input calls.
// What an input call takes is shown after its prompt, as a transcript of
// a typed session shows it. An input asked for with no answer left fails
// the line with its prompt; answers left when the line ends fail it too.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/kex.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace tvplat {
std::vector<std::string> dialogLineEnd();
std::vector<tvdsName> filterEntities(Database& db, const std::vector<tvdsName>& names, const tvResbuf* filter,
                                     bool* badFilter);
int makeSelection(const std::vector<tvdsName>& members, tvdsName* set);
}  // namespace tvplat

namespace {

using tvhost::Answer;
using namespace tvplat;

// Shared by every input call: queueAnswer and queueAnswers add at the back, take removes from the
// front. tvedGetString also puts the unread rest of a text back at the front, so it comes before
// answers already waiting.
std::deque<Answer> answers;
// Reasons the running line has failed so far, in the order they arose. endLine hands them over and
// empties the list.
std::vector<std::string> failures;
// The full text of the last keyword that ask matched, or what setLastInput stored. tvedGetKword
// and tvedGetInput copy their result from here.
std::string lastInput;
// Set by tvedInitGet for the next input call; takeInit clears them together with the keywords.
int initFlags = 0;
std::string initKeywords;
// Polls of tvedUsrBrk left until it reports a break; 0 means no break is due.
int breakCountdown = 0;
// The background colours of model space and paper space, red in the low
// byte.
constexpr uint32_t defaultModelBackground = 0x000000;
constexpr uint32_t defaultPaperBackground = 0xFFFFFF;
uint32_t modelBackground = defaultModelBackground;
uint32_t paperBackground = defaultPaperBackground;

// Reading the settings also uses them up, so they govern one input call and cannot leak into the
// next. A caller that needs them twice must set them again, as tvedGetKword does.
void takeInit(int* flags, std::string* keywords)
{
    *flags = initFlags;
    *keywords = initKeywords;
    initFlags = 0;
    initKeywords.clear();
}

// %g keeps six significant digits and drops trailing zeros, so 1.50, 2, 0 shows as "1.5,2,0". The
// text is for the transcript and may be less exact than the point.
std::string pointText(const double* p)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%g,%g,%g", p[0], p[1], p[2]);
    return buffer;
}

// The next answer, shown after the prompt; false (and the line fails)
// when none is left.
bool take(const char* prompt, Answer* answer, bool echo = true)
{
    std::string shown = prompt ? prompt : "";
    if (!shown.empty())
        transcript(shown);
    // Running out counts as a cancel for the caller, and the reason is recorded with the prompt so
    // that endLine can report it. A null or empty prompt gets a general message instead.
    if (answers.empty()) {
        transcript("*Cancel*\n");
        noteUnanswered(shown);
        return false;
    }
    *answer = answers.front();
    answers.pop_front();
    // tvedGetString passes echo as false, because it may use only part of the answer and shows
    // that part itself.
    if (echo)
        transcript(tvhost::describeAnswer(*answer) + "\n");
    return true;
}

// Accepts a text only if strtod reads it to its end: "12" and "1e3" pass, "12mm" and "" do not.
// The value is left untouched on failure.
bool parseNumber(const std::string& text, double* value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // end == s means no number was found. The finite test turns away "nan", "inf" and overflow
    // such as "1e999".
    if (end == s || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Reads two or three numbers parted by commas. "1,2" gives (1, 2, 0) since z starts at 0, while
// "1", "1,,2" and "1,2,3,4" are refused. The result is written only once the whole text has
// passed.
bool parsePoint(const std::string& text, double* point)
{
    double p[3] = {0, 0, 0};
    size_t start = 0;
    int n = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // n is tested before &p[n] is used, so a fourth part is refused without being written past
        // the array.
        if (n >= 3 || !parseNumber(part, &p[n]))
            return false;
        ++n;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (n < 2)
        return false;
    std::memcpy(point, p, sizeof p);
    return true;
}

// The keyword of the list that a typed text names (its full text), or "".
std::string keywordOf(const std::string& keywords, const std::string& typed)
{
    if (typed.empty())
        return std::string();
    // A leading underscore is dropped and case is ignored, so "_line" and "LINE" name the same
    // keyword.
    std::string word = upper(typed[0] == '_' ? typed.substr(1) : typed);
    std::vector<std::string> list;
    size_t start = 0;
    while (start < keywords.size()) {
        size_t blank = keywords.find(' ', start);
        std::string k = keywords.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!k.empty())
            list.push_back(k);
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    // Whole matches go first, so a keyword that is also the start of another can still be chosen:
    // with "Line LineType", "line" gives Line and does not count as ambiguous.
    for (const std::string& k : list)
        if (upper(k) == word)
            return k;
    // Otherwise the typed text may be the start of exactly one keyword. With "Color LType
    // LWeight", "lt" gives LType, "l" fits two and gives "", and "x" fits none and also gives "".
    std::string found;
    for (const std::string& k : list)
        if (upper(k).compare(0, word.size(), word) == 0) {
            if (!found.empty())
                return std::string();  // ambiguous
            found = k;
        }
    return found;
}

// Cuts the text to size - 1 bytes and always ends it with a zero. With size 4, "Layer" becomes
// "Lay".
void copyOut(const std::string& text, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Runs an input call: each answer is offered to accept(); an answer it
// refuses is told and the next one taken, as a user would type again.
template <class Accept> int ask(const char* prompt, Accept accept)
{
    // The settings are taken once, before the loop, and so hold for every retry within this call.
    int flags;
    std::string keywords;
    takeInit(&flags, &keywords);
    for (;;) {
        Answer answer;
        // The loop ends at the latest here, because each turn uses up one answer and an empty
        // queue returns TV_CANCEL.
        if (!take(prompt, &answer))
            return TV_CANCEL;
        if (answer.kind == Answer::Cancel)
            return TV_CANCEL;
        // An empty text counts as Enter. It gives TV_NONE, or another turn if TV_INIT_NONULL
        // forbids it; accept() never sees it.
        if (answer.kind == Answer::Enter || (answer.kind == Answer::Text && answer.text.empty())) {
            if (flags & TV_INIT_NONULL) {
                transcript("; an answer is needed\n");
                continue;
            }
            return TV_NONE;
        }
        // Keywords are tried before accept(), so a text that fits both a keyword and a number or
        // point is taken as the keyword. A text that fits none goes on to accept().
        if (answer.kind == Answer::Text && !keywords.empty()) {
            std::string k = keywordOf(keywords, answer.text);
            if (!k.empty()) {
                lastInput = k;
                return TV_KWORD;
            }
        }
        // accept() must return TV_REJECT to have the next answer tried; any other status ends the
        // call and is passed on.
        int status = accept(answer, flags);
        if (status != TV_REJECT)
            return status;
        transcript("; invalid answer\n");
    }
}

// Zero and negative values are barred by separate flags, so TV_INIT_NONEG alone still lets 0
// through.
bool valueAllowed(double v, int flags)
{
    if ((flags & TV_INIT_NOZERO) && v == 0.0)
        return false;
    if ((flags & TV_INIT_NONEG) && v < 0.0)
        return false;
    return true;
}

// The text is looked up as an entity handle.
bool entityOfText(const std::string& text, tvdsName* entity) { return tvdbHandEnt(text.c_str(), entity) == TV_NORMAL; }

// The 4 by 4 transform of an insert: its block's base to the insert's
// place, scale and rotation.
void insertTransform(const Database& db, uint32_t insert, double m[4][4])
{
    double base[3] = {0, 0, 0}, at[3] = {0, 0, 0};
    // Group 2 of the insert names its block. If no record is found, the base stays at the origin.
    uint32_t record = db.blockRecord(db.groupText(insert, 2));
    if (record)
        db.groupPoint(record, 10, base);
    db.groupPoint(insert, 10, at);
    // A missing scale counts as 1 and a missing rotation as 0, which leaves a plain move.
    double s[3] = {db.groupReal(insert, 41, 1.0), db.groupReal(insert, 42, 1.0), db.groupReal(insert, 43, 1.0)};
    double a = db.groupReal(insert, 50, 0.0), c = std::cos(a), sn = std::sin(a);
    // Scale is applied first, then the rotation about z, so each column carries the scale of its
    // own axis.
    double r[3][3] = {{c * s[0], -sn * s[1], 0}, {sn * s[0], c * s[1], 0}, {0, 0, s[2]}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
        // The move is chosen so that the block's base lands on the insert's place. With base
        // (1,0,0), place (10,5,0), scale 2 and no rotation, the x move is 10 - 2*1 = 8, and the
        // base's x of 1 goes to 2*1 + 8 = 10.
        m[i][3] = at[i] - (r[i][0] * base[0] + r[i][1] * base[1] + r[i][2] * base[2]);
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
}

void multiply(const double a[4][4], const double b[4][4], double out[4][4])
{
    // The product is built in a local array because out may be one of the operands, as in
    // multiply(m, t, m).
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r[i][j] = 0.0;
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
        }
    std::memcpy(out, r, sizeof r);
}

// A made-up handle that is not null. Here it is only compared and handed out, never followed as a
// pointer.
HWND mainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10));
// Must stay below mainWindow, since its starting value is read from it.
HWND focus = mainWindow;

}  // namespace

namespace tvplat {

void setLastInput(const std::string& text) { lastInput = text; }

void noteUnanswered(const std::string& prompt)
{
    // The prompt is trimmed for the message: "\nPick point: " is reported as "Pick point".
    std::string shown = prompt;
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\n' || shown.back() == ':'))
        shown.pop_back();
    while (!shown.empty() && shown.front() == '\n')
        shown.erase(0, 1);
    failures.push_back(shown.empty() ? "an input was asked for and no answer was queued"
                                     : "no answer was queued for the prompt \"" + shown + "\"");
}

void noteLineFailure(const std::string& why) { failures.push_back(why); }

bool takeAnswer(const char* prompt, Answer* answer) { return take(prompt, answer); }

// Puts all the state of the input calls back to its starting values, and drops queued answers and
// failures without reporting them.
void inputReset()
{
    modelBackground = defaultModelBackground;
    paperBackground = defaultPaperBackground;
    answers.clear();
    failures.clear();
    lastInput.clear();
    initFlags = 0;
    initKeywords.clear();
    breakCountdown = 0;
    focus = mainWindow;
}

}  // namespace tvplat

// ---- the host's side ----

void tvhost::queueAnswers(const std::vector<std::string>& more)
{
    for (const std::string& text : more) {
        Answer a;
        a.kind = Answer::Text;
        a.text = text;
        answers.push_back(a);
    }
}

void tvhost::queueAnswer(const Answer& answer) { answers.push_back(answer); }

// Hands back the answers not yet taken, in order, and empties the queue, so endLine will not
// report them as left over.
std::vector<std::string> tvhost::takeUnusedAnswers()
{
    std::vector<std::string> unused;
    for (const Answer& a : answers)
        unused.push_back(a.kind == Answer::Text ? a.text : describeAnswer(a));
    answers.clear();
    return unused;
}

// Used for the transcript, for the messages of endLine and, in tvedGetString, as the returned
// string itself. A change of format here therefore also changes what that call gives its caller.
std::string tvhost::describeAnswer(const Answer& a)
{
    auto handles = [](const std::vector<tvdsName>& names) {
        std::string text;
        for (const tvdsName& n : names) {
            uint32_t id = 0;
            Database* db = databaseOfName(n, &id);
            char buffer[32];
            // Handles are shown in hexadecimal: 42 appears as "2A". A name that belongs to no
            // database shows as 0.
            std::snprintf(buffer, sizeof buffer, " \"%X\"", db ? db->object(id).handle : 0u);
            text += buffer;
        }
        return text;
    };
    switch (a.kind) {
    case Answer::Text: return a.text;
    case Answer::Point: return pointText(a.point);
    case Answer::Real: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", a.real);
        return buffer;
    }
    case Answer::Enter: return "";
    case Answer::Cancel: return "*Cancel*";
    case Answer::Miss: return "(miss)";
    case Answer::Pick: return "(pick" + handles(a.names) + ")";
    case Answer::Select: return "(select" + handles(a.names) + ")";
    case Answer::Color:
        return "(color " + std::to_string(a.rgb[0]) + " " + std::to_string(a.rgb[1]) + " " + std::to_string(a.rgb[2]) +
               ")";
    case Answer::Tci: return "(tci " + std::to_string(a.integer) + ")";
    case Answer::File: return a.text;
    case Answer::TypeIt: return "(type-it)";
    case Answer::Drag: return "(drag " + pointText(a.point) + ")";
    }
    return "";
}

// With n = 3 the first two polls return 0, the third returns 1, and later ones return 0 again.
// Zero or a negative n turns the break off.
void tvhost::breakAtPoll(int n) { breakCountdown = n < 0 ? 0 : n; }

std::vector<std::string> tvhost::endLine()
{
    std::vector<std::string> reasons;
    // The swap takes the recorded failures and leaves the shared list empty in one step.
    reasons.swap(failures);
    for (const Answer& a : answers)
        reasons.push_back("the answer \"" + describeAnswer(a) + "\" was queued and not taken");
    // Cleared once they are reported, so leftovers cannot answer the prompts of the next line.
    answers.clear();
    for (const std::string& why : dialogLineEnd())
        reasons.push_back(why);
    std::string open = cancelOpenCommand();
    if (!open.empty())
        reasons.push_back("the command " + open + " was left waiting for an answer");
    // The line's changes outside any group are one group.
    if (Database* db = currentDatabase())
        db->undoCloseImplicit();
    // Settings made by tvedInitGet but not used by an input call must not reach the next line.
    initFlags = 0;
    initKeywords.clear();
    return reasons;
}

// ---- the input calls ----

int tvedInitGet(int flags, const char* keywords)
{
    // Each call replaces both settings; null keywords leave an empty list, which turns keyword
    // matching off in ask.
    initFlags = flags;
    initKeywords = keywords ? keywords : "";
    return TV_NORMAL;
}

namespace {

// Takes a given point or a typed one. It returns TV_REJECT for anything else, which makes ask try
// the next answer.
int pointAnswer(const Answer& a, double* result)
{
    if (a.kind == Answer::Point) {
        std::memcpy(result, a.point, 3 * sizeof(double));
        return TV_NORMAL;
    }
    if (a.kind == Answer::Text && parsePoint(a.text, result))
        return TV_NORMAL;
    return TV_REJECT;
}

}  // namespace

int tvedGetPoint(const double*, const char* prompt, double* result)
{
    if (!result)
        return TV_ERROR;
    return ask(prompt, [&](const Answer& a, int) { return pointAnswer(a, result); });
}

// Here base has no effect, because tvedGetPoint ignores its first argument.
int tvedGetCorner(const double* base, const char* prompt, double* result) { return tvedGetPoint(base, prompt, result); }

int tvedGetDist(const double* base, const char* prompt, double* result)
{
    if (!result)
        return TV_ERROR;
    // A number is tried before a point: "5" is the distance 5, while "4,5" stops the number at its
    // comma and is read as a point. With base (1,1,0) that point gives sqrt(9 + 16) = 5.
    return ask(prompt, [&](const Answer& a, int flags) {
        double v;
        if (a.kind == Answer::Real)
            v = a.real;
        else if (a.kind == Answer::Text && parseNumber(a.text, &v)) {
        } else {
            double p[3];
            if (pointAnswer(a, p) != TV_NORMAL)
                return TV_REJECT;
            double from[3] = {0, 0, 0};
            if (base) {
                std::memcpy(from, base, sizeof from);
            } else {
                // A first point, then the second.
                double q[3];
                Answer second;
                // This inner answer is taken directly, not through ask, so a bad or missing second
                // point ends the call with TV_CANCEL and is not asked for again. Without a base,
                // "0,0" and then "3,4" give 5.
                if (!take("\nSecond point: ", &second) || pointAnswer(second, q) != TV_NORMAL)
                    return TV_CANCEL;
                std::memcpy(from, p, sizeof from);
                std::memcpy(p, q, sizeof q);
            }
            v = tvutDistance(from, p);
        }
        // The flags apply to measured distances too: under TV_INIT_NOZERO two equal points are
        // refused.
        if (!valueAllowed(v, flags))
            return TV_REJECT;
        *result = v;
        return TV_NORMAL;
    });
}

namespace {

// A number typed or given; whole says it must be a 16-bit whole number.
int askNumber(const char* prompt, bool whole, double* result)
{
    return ask(prompt, [&](const Answer& a, int flags) {
        double v;
        if (a.kind == Answer::Real)
            v = a.real;
        else if (!(a.kind == Answer::Text && parseNumber(a.text, &v)))
            return TV_REJECT;
        // 7 and -32768 pass; 2.5 and 40000 are refused and the next answer is tried. This range is
        // also what makes the cast in tvedGetInt exact.
        if (whole && (v != std::floor(v) || v < -32768 || v > 32767))
            return TV_REJECT;
        if (!valueAllowed(v, flags))
            return TV_REJECT;
        *result = v;
        return TV_NORMAL;
    });
}

}  // namespace

int tvedGetReal(const char* prompt, double* result) { return result ? askNumber(prompt, false, result) : TV_ERROR; }

int tvedGetInt(const char* prompt, int* result)
{
    if (!result)
        return TV_ERROR;
    // Goes through a local value, so the caller's result keeps its old content unless the status
    // is TV_NORMAL.
    double v = 0;
    int status = askNumber(prompt, true, &v);
    if (status == TV_NORMAL)
        *result = static_cast<int>(v);
    return status;
}

int tvedGetKword(const char* prompt, char* result, size_t size)
{
    if (!result || size == 0)
        return TV_ERROR;
    // Cleared first, so the caller reads an empty string on Enter or cancel.
    result[0] = '\0';
    int flags;
    std::string keywords;
    takeInit(&flags, &keywords);
    // The keywords stay in force for every answer of this call.
    for (;;) {
        // takeInit has just cleared the settings and ask takes them again itself, so they must be
        // put back before it runs.
        tvedInitGet(flags, keywords.c_str());
        // accept() refuses everything, so a text that names no keyword is told as invalid and the
        // next answer is tried. The matched keyword comes back through lastInput, as ask returns
        // just TV_KWORD.
        int status = ask(prompt, [&](const Answer&, int) { return TV_REJECT; });
        if (status == TV_KWORD) {
            copyOut(lastInput, result, size);
            return TV_NORMAL;
        }
        if (status != TV_REJECT)
            return status;
    }
}

int tvedGetInput(char* result, size_t size)
{
    if (!result || size == 0)
        return TV_ERROR;
    copyOut(lastInput, result, size);
    return TV_NORMAL;
}

int tvedGetString(int spacesAllowed, const char* prompt, char* result, size_t size)
{
    if (!result || size == 0) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    result[0] = '\0';
    int flags;
    // Taken only to use them up: neither flags nor keywords affect a string, and left in place
    // they would act on the next input call.
    std::string keywords;
    takeInit(&flags, &keywords);
    Answer a;
    if (!take(prompt, &a, false))
        return TV_CANCEL;
    if (a.kind == Answer::Cancel) {
        transcript("*Cancel*\n");
        return TV_CANCEL;
    }
    // Answers other than Enter are turned into their text, so a Real of 2.5 is returned as "2.5".
    std::string text = a.kind == Answer::Enter ? std::string() : tvhost::describeAnswer(a);
    if (!spacesAllowed) {
        // A blank ends the answer as Enter would; the rest is the next one.
        size_t blank = text.find_first_of(" \t");
        if (blank != std::string::npos) {
            // "circle 5" returns "circle" and leaves "5" for the next call. Blanks at the end
            // leave nothing behind, and a blank at the start returns an empty string with the rest
            // kept.
            size_t rest = text.find_first_not_of(" \t", blank);
            if (rest != std::string::npos) {
                Answer next;
                next.text = text.substr(rest);
                answers.push_front(next);
            }
            text.erase(blank);
        }
    }
    // Shown only now, so that the transcript holds the part this call used and not the rest.
    transcript(text + "\n");
    copyOut(text, result, size);
    return TV_NORMAL;
}

int tvedEntSel(const char* prompt, tvdsName* entity, double* point)
{
    if (!entity)
        return TV_ERROR;
    int flags;
    std::string keywords;
    takeInit(&flags, &keywords);
    Answer a;
    if (!take(prompt, &a) || a.kind == Answer::Cancel)
        return TV_CANCEL;
    if (a.kind == Answer::Enter)
        return TV_NONE;
    tvdsName picked{};
    bool found = false;
    // Of several names the first is taken; the others are dropped with the answer.
    if ((a.kind == Answer::Pick || a.kind == Answer::Select) && !a.names.empty()) {
        picked = a.names[0];
        found = true;
    } else if (a.kind == Answer::Text) {
        found = entityOfText(a.text, &picked);
    }
    if (!found) {
        setErrno(TV_ERRNO_NO_PICK);
        return TV_ERROR;
    }
    *entity = picked;
    if (point) {
        // The point is the one given with the pick, else the entity's group 10 point, else the
        // origin.
        double p[3] = {0, 0, 0};
        uint32_t id = 0;
        Database* db = databaseOfName(picked, &id);
        if (a.hasPoint)
            std::memcpy(p, a.point, sizeof p);
        else if (db)
            db->groupPoint(id, 10, p);
        std::memcpy(point, p, sizeof p);
    }
    return TV_NORMAL;
}

// Picks an entity inside nested inserts, and returns the inserts as a chain and their combined
// transform. Typed handles are not accepted here, since they carry no containers.
int tvedNEntSelP(const char* prompt, tvdsName* entity, double* point, int, double transform[4][4],
                 tvResbuf** containers)
{
    // Cleared before anything can fail, so on every return the caller holds either a chain or
    // null.
    if (containers)
        *containers = nullptr;
    Answer a;
    int flags;
    std::string keywords;
    takeInit(&flags, &keywords);
    if (!take(prompt, &a) || a.kind == Answer::Cancel)
        return TV_CANCEL;
    if (a.kind == Answer::Enter)
        return TV_NONE;
    if (a.kind != Answer::Pick || a.names.empty() || !entity) {
        setErrno(TV_ERRNO_NO_PICK);
        return TV_ERROR;
    }
    *entity = a.names[0];
    if (point) {
        double p[3] = {0, 0, 0};
        if (a.hasPoint)
            std::memcpy(p, a.point, sizeof p);
        std::memcpy(point, p, sizeof p);
    }
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Points at the link to fill next. It is null if the caller wants no chain, which ends the
    // list loop at once.
    tvResbuf** tail = containers;
    // The containers from the innermost out; the transform composes them
    // from the outermost in.
    for (auto it = a.containers.rbegin(); it != a.containers.rend(); ++it) {
        uint32_t id = 0;
        Database* db = databaseOfName(*it, &id);
        if (!db)
            continue;
        double t[4][4];
        insertTransform(*db, id, t);
        // Going from the outermost in, each transform is multiplied on the right. For containers A
        // (inner) and B (outer), m becomes B * A, so a point goes through A first and then B.
        multiply(m, t, m);
    }
    for (const tvdsName& c : a.containers) {
        if (!tail)
            break;
        tvResbuf* rb = tvutNewRb(TVT_ENAME);
        if (!rb)
            break;
        // The chain keeps the order of the answer, innermost insert first.
        rb->value.name = c;
        *tail = rb;
        tail = &rb->next;
    }
    if (transform)
        std::memcpy(transform, m, sizeof m);
    return TV_NORMAL;
}

int tvedGrRead(int, int* type, tvResbuf* result)
{
    if (!type || !result)
        return TV_ERROR;
    Answer a;
    // No prompt is given, so only the answer shows in the transcript, and a missing answer is
    // reported without a prompt.
    if (!take(nullptr, &a) || a.kind == Answer::Cancel)
        return TV_CANCEL;
    std::memset(&result->value, 0, sizeof result->value);
    // A point gives type 3 and a drag type 5, both with coordinates. Any other answer that is not
    // a cancel becomes a key press of type 2.
    if (a.kind == Answer::Point || a.kind == Answer::Drag) {
        *type = a.kind == Answer::Point ? 3 : 5;
        result->code = TVT_POINT3D;
        std::memcpy(result->value.point, a.point, sizeof a.point);
        return TV_NORMAL;
    }
    *type = 2;
    result->code = TVT_SHORT;
    // The key is the first character of the text, so "yes" gives 'y'. Enter, an empty text and the
    // remaining kinds give 13, the carriage return.
    result->value.i16 = static_cast<int16_t>(a.kind == Answer::Text && !a.text.empty() ? a.text[0] : 13);
    return TV_NORMAL;
}

// Nothing is drawn; the call just reports success.
int tvedGrVecs(const tvResbuf*, double[4][4]) { return TV_NORMAL; }

int tvedGrDraw(const double* from, const double* to, int, int) { return from && to ? TV_NORMAL : TV_ERROR; }

int tvedUsrBrk()
{
    // The first test keeps the counter from going below 0, so a break is reported once and not
    // again until breakAtPoll sets a new count.
    if (breakCountdown > 0 && --breakCountdown == 0) {
        transcript("*Break*\n");
        return 1;
    }
    return 0;
}

int tvedGetFileD(const char* title, const char* defaultName, const char* extensions, int flags, tvResbuf* result)
{
    if (!result)
        return TV_ERROR;
    // The arguments are logged before an answer is taken, so the transcript shows the request even
    // when it is cancelled.
    transcriptf("[host] file dialog \"%s\" \"%s\" \"%s\" %d\n",
                title ? title : "",
                defaultName ? defaultName : "",
                extensions ? extensions : "",
                flags);
    std::string prompt = std::string(title ? title : "File") + ": ";
    Answer a;
    if (!take(prompt.c_str(), &a) || a.kind == Answer::Cancel)
        return TV_CANCEL;
    std::memset(&result->value, 0, sizeof result->value);
    // "Type it" returns the short 1 in place of a path, so a caller must look at the result's code
    // before reading its value. With flag 2 set the button is absent, and such an answer fails the
    // line.
    if (a.kind == Answer::TypeIt) {
        if (flags & 2) {
            noteLineFailure("the file dialog has no \"type it\" button");
            return TV_CANCEL;
        }
        result->code = TVT_SHORT;
        result->value.i16 = 1;
        return TV_NORMAL;
    }
    // Enter accepts the default name. With no default the path is empty, and the dialog counts as
    // cancelled.
    std::string path = a.kind == Answer::Enter ? std::string(defaultName ? defaultName : "") : a.text;
    if (path.empty() || (a.kind != Answer::Text && a.kind != Answer::File && a.kind != Answer::Enter))
        return TV_CANCEL;
    result->code = TVT_STR;
    // Copied because path is local and ends with this call; a null copy gives TV_ERROR.
    result->value.text = hostStrDup(path);
    return result->value.text ? TV_NORMAL : TV_ERROR;
}

int tvedHelp(const char* file, const char* topic, int command)
{
    transcriptf(
        "[host] help %s %s %d\n", file && *file ? file : "(host)", topic && *topic ? topic : "(contents)", command);
    return TV_NORMAL;
}

int tvedTextScr()
{
    tracef(TraceCommand, "text screen");
    return TV_NORMAL;
}

int tvedGraphScr()
{
    tracef(TraceCommand, "graphics screen");
    return TV_NORMAL;
}

int tvedGetCurrentColors(tvColors* colors)
{
    if (!colors)
        return TV_ERROR;
    colors->modelBackground = modelBackground;
    colors->paperBackground = paperBackground;
    return TV_NORMAL;
}

void tvhost::setBackgroundColors(uint32_t model, uint32_t paper)
{
    // Only the three colour bytes are kept; the top byte is dropped.
    modelBackground = model & 0xFFFFFF;
    paperBackground = paper & 0xFFFFFF;
}

// ---- the system's colour dialog and focus ----

HWND GetFocus() { return focus; }

// Returns the window that had the focus before, as the system call does, so a caller can restore
// it.
HWND SetFocus(HWND window)
{
    HWND had = focus;
    focus = window;
    return had;
}

BOOL ChooseColorA(CHOOSECOLORA* choose)
{
    if (!choose)
        return FALSE;
    std::string custom;
    // The pointer is tested in the loop condition, so a null list skips the loop and is logged as
    // "none". The system defines the list as 16 colours.
    for (int i = 0; choose->lpCustColors && i < 16; ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, " %06X", choose->lpCustColors[i] & 0xFFFFFF);
        custom += buffer;
    }
    // Colours are printed as stored, with red in the low byte: pure red shows as 0000FF.
    transcriptf("[host] colour dialog owner %s initial %06X flags %u custom%s\n",
                choose->hwndOwner == mainWindow ? "main"
                : choose->hwndOwner             ? "other"
                                                : "none",
                choose->rgbResult & 0xFFFFFF,
                choose->Flags,
                custom.empty() ? " none" : custom.c_str());
    Answer a;
    if (!take("Colour: ", &a))
        return FALSE;
    // Any answer other than a colour acts as cancelling the dialog, and rgbResult keeps its
    // initial value.
    if (a.kind != Answer::Color)
        return FALSE;
    choose->rgbResult = RGB(a.rgb[0], a.rgb[1], a.rgb[2]);
    return TRUE;
}

struct TvW32Window* kexw_tvrlMainWnd() { return mainWindow; }

// The host's indexed-colour dialog, which modules reach by tvedInvoke as
// "TVRL_COLORDLG" (index, nil): the index chosen (1 to 255), or nil.
namespace tvplat {

tvResbuf* hostColorDialog(const tvResbuf* args)
{
    (void)args;
    Answer a;
    tvResbuf* value = nullptr;
    if (take("Colour index: ", &a)) {
        // -1 lies outside the accepted range, so an answer that sets no index falls through to
        // nil.
        long index = -1;
        double v;
        if (a.kind == Answer::Tci)
            index = a.integer;
        else if (a.kind == Answer::Text && parseNumber(a.text, &v) && v == std::floor(v))
            index = static_cast<long>(v);
        if (index >= 1 && index <= 255) {
            value = tvutNewRb(TVT_SHORT);
            if (value)
                value->value.i16 = static_cast<int16_t>(index);
        }
    }
    // A cancel, a missing answer, or an index such as 0 or 256 all return nil.
    return value ? value : tvutNewRb(TVT_NIL);
}

}  // namespace tvplat

// ---- selections the user makes ----

namespace tvplat {

// Makes the set from a pick, a selection or one typed handle, after the filter has been applied.
// The set is made only if at least one entity remains.
int userSelection(const tvResbuf* filter, tvdsName* set)
{
    Answer a;
    if (!take("Select objects: ", &a) || a.kind == Answer::Cancel)
        return TV_CANCEL;
    std::vector<tvdsName> names;
    if (a.kind == Answer::Pick || a.kind == Answer::Select) {
        names = a.names;
    } else if (a.kind == Answer::Text) {
        tvdsName n;
        if (entityOfText(a.text, &n))
            names.push_back(n);
    }
    // Tested after the answer is taken, so the answer is used up even with no database open.
    Database* db = currentDatabase();
    if (!db) {
        setErrno(TV_ERRNO_NO_PICK);
        return TV_ERROR;
    }
    bool bad = false;
    names = filterEntities(*db, names, filter, &bad);
    // A bad filter returns TV_ERROR without setting an error number here, unlike an empty result,
    // which sets TV_ERRNO_NO_PICK.
    if (bad)
        return TV_ERROR;
    // Covers Enter, an unknown handle and a filter that lets nothing through.
    if (names.empty()) {
        setErrno(TV_ERRNO_NO_PICK);
        return TV_ERROR;
    }
    return makeSelection(names, set);
}

}  // namespace tvplat
