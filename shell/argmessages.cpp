/*
 * Turns a refused argument into printed text from message set 14. describeResultBuffer looks the
 * item's code up in typeRows and fills a name and a value, the value from a message or through
 * formatValue. printArgumentError uses it for the item and, when no expected text is given, also
 * for a model item of the expected type. The range checks take another path: classify decides pass
 * or fail together with how the interval is written, and checkRange prints that interval after a
 * failure.
 */
#include "shell/argmessages.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/msgprint.h"

namespace {

// A null out is skipped, which lets describeResultBuffer take either output as null.
void copyCut(char* out, int size, const char* text)
{
    if (out != nullptr)
        std::snprintf(out, static_cast<std::size_t>(size), "%s", text != nullptr ? text : "");
}

// Does not answer null, since rangeWord builds a std::string from the result.
const char* message(int number)
{
    const char* text = msgGet(14, number);
    return text != nullptr ? text : "";
}

struct TypeRow {
    int type;
    int nameMessage;   // 0: the type name is "nil"
    int valueMessage;  // 0: the value text is formatted
};
const TypeRow typeRows[] = {
    {TVT_REAL, 9, 0},
    {TVT_POINT2D, 10, 0},
    {TVT_SHORT, 11, 0},
    {TVT_ANGLE, 12, 0},
    {TVT_STR, 13, 0},
    {TVT_ENAME, 14, 0},
    {TVT_PICKS, 15, 16},
    {TVT_ORIENT, 17, 0},
    {TVT_POINT3D, 18, 0},
    {TVT_LONG, 19, 0},
    {TVT_VOID, 20, 21},
    {TVT_LB, 22, 0},
    {TVT_LE, 23, 0},
    {TVT_DOTE, 24, 25},
    {TVT_NIL, 0, 0},
    {TVT_DXF0, 26, 27},
    {TVT_T, 28, 0},
};

// The limit of 65 bytes matters for reals too: %f writes 1e100 with 101 digits before the point.
// out must not be null here.
void formatValue(const tvResbuf* item, char* out)
{
    const auto& v = item->value;
    int n = argValueTextSize;
    switch (item->code) {
    case TVT_REAL:
    case TVT_ANGLE:
    case TVT_ORIENT: std::snprintf(out, n, "%f", v.real); break;
    case TVT_POINT2D: std::snprintf(out, n, "%f, %f", v.point[0], v.point[1]); break;
    case TVT_POINT3D: std::snprintf(out, n, "%f, %f, %f", v.point[0], v.point[1], v.point[2]); break;
    case TVT_SHORT: std::snprintf(out, n, "%d", v.i16); break;
    case TVT_LONG: std::snprintf(out, n, "%ld", static_cast<long>(v.i64)); break;
    case TVT_STR:
        // At most 62 characters of the text, so that its quotes fit.
        std::snprintf(out, n, "\"%.62s\"", v.text != nullptr ? v.text : "");
        break;
    // The low 32 bits of the first word in hex, padded to 8 places: 255 gives six blanks and ff.
    case TVT_ENAME:
        std::snprintf(out, n, "%8lx", static_cast<unsigned long>(static_cast<std::uint32_t>(v.name.w[0])));
        break;
    case TVT_LB: copyCut(out, n, "\"(\""); break;
    case TVT_LE: copyCut(out, n, "\")\""); break;
    case TVT_NIL: copyCut(out, n, "nil"); break;
    case TVT_T: copyCut(out, n, "T"); break;
    default: copyCut(out, n, ""); break;
    }
}

}  // namespace

void describeResultBuffer(const tvResbuf* item, char* typeName, char* valueText)
{
    if (item == nullptr) {
        copyCut(typeName, argTypeNameSize, message(7));
        copyCut(valueText, argValueTextSize, message(8));
        return;
    }
    const TypeRow* row = nullptr;
    for (const TypeRow& r : typeRows)
        if (r.type == item->code)
            row = &r;
    if (row == nullptr) {
        copyCut(typeName, argTypeNameSize, message(29));
        copyCut(valueText, argValueTextSize, message(30));
        return;
    }
    copyCut(typeName, argTypeNameSize, row->nameMessage != 0 ? message(row->nameMessage) : "nil");
    // formatValue needs a real buffer, so a caller that wants the name alone, as
    // printArgumentError does for its model, ends here.
    if (valueText == nullptr)
        return;
    if (row->valueMessage != 0)
        copyCut(valueText, argValueTextSize, message(row->valueMessage));
    else
        formatValue(item, valueText);
}

void printBadArgument(const char* text) { msgPrint(14, 4, text != nullptr ? text : ""); }

void printArgumentError(const tvResbuf* item, int expectedType, const char* expectedText)
{
    char expected[argTypeNameSize];
    if (expectedText != nullptr) {
        copyCut(expected, argTypeNameSize, expectedText);
    } else {
        // The model's value is not read, because no value text is asked for; its code alone
        // selects the name.
        tvResbuf model{};
        model.code = static_cast<std::int16_t>(expectedType);
        describeResultBuffer(&model, expected, nullptr);
    }
    char typeName[argTypeNameSize];
    char valueText[argValueTextSize];
    describeResultBuffer(item, typeName, valueText);
    msgPrint(14, 5);
    msgPrint(14, 6, expected, typeName, valueText);
}

namespace {

struct Shown {
    bool pass;
    bool outside;  // the word of message 14/34
    bool lowOpen, highOpen;
    bool lowUnbounded, highUnbounded;
};

// For kinds 4 and 10 to 12 the brackets describe the excluded interval, not the allowed one. With
// kind 4, lo 0 and hi 10, the value 5 fails and is reported with the word of 14/34 and (0, 10),
// while 0 and 10 pass. A NaN fails kinds 1 to 12, as its comparisons are false.
template <class T> Shown classify(T v, T lo, T hi, int kind)
{
    switch (kind) {
    case 1: return {v >= lo, false, false, false, false, true};
    case 2: return {v <= hi, false, false, false, true, false};
    case 3: return {lo <= v && v <= hi, false, false, false, false, false};
    case 4: return {v <= lo || v >= hi, true, true, true, false, false};
    case 5: return {v > lo, false, true, false, false, true};
    case 6: return {v < hi, false, false, true, true, false};
    case 7: return {lo <= v && v < hi, false, false, true, false, false};
    case 8: return {lo < v && v <= hi, false, true, false, false, false};
    case 9: return {lo < v && v < hi, false, true, true, false, false};
    case 10: return {v <= lo || v > hi, true, true, false, false, false};
    case 11: return {v < lo || v >= hi, true, false, true, false, false};
    case 12: return {v < lo || v > hi, true, false, false, false, false};
    default: return {true, false, false, false, false, false};
    }
}

// The words of messages 14/33 and 14/34, fetched once.
const std::string& rangeWord(bool outside)
{
    static std::string inside = message(33);
    static std::string notInside = message(34);
    return outside ? notInside : inside;
}

// The range message: 14/31 for integers, 14/32 for reals, with the
// bounds the interval kind leaves open shown as the type's extremes.
template <class T> int checkRange(T v, T lo, T hi, int kind, int message, T lowest, T highest)
{
    // The parameter message hides the function of that name in this body, so the words come
    // through rangeWord.
    Shown s = classify(v, lo, hi, kind);
    if (s.pass)
        return 1;
    msgPrint(14, 5);
    msgPrint(14,
             message,
             v,
             rangeWord(s.outside),
             s.lowOpen ? "(" : "[",
             s.lowUnbounded ? lowest : lo,
             s.highUnbounded ? highest : hi,
             s.highOpen ? ")" : "]");
    return 0;
}

}  // namespace

// The 16-bit extremes are for display: kind 1 with lo 1 refuses 0 and shows [1, 32767], yet 40000
// passes.
int checkIntRange(long v, long lo, long hi, int kind) { return checkRange(v, lo, hi, kind, 31, -32768L, 32767L); }

// The low extreme is -DBL_MAX because DBL_MIN is the smallest positive normal value, not the most
// negative one.
int checkRealRange(double v, double lo, double hi, int kind)
{
    return checkRange(v, lo, hi, kind, 32, -DBL_MAX, DBL_MAX);
}
