// RFILEOPT's argument form: the list form answers the file-output options
// as ten values; the set form reads a format, a resolution, a colour type
// and the format's options, and stores them only when every step passed.
#include <cstring>
#include <string>

#include "output/filedriver.h"
#include "output/fileoptions.h"
#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

constexpr int apiBadDepth = 16;

// The bit is what a format's depthMask is tested against. The row order matches the codes 0 to 5
// that depthCode answers, so a new row needs a case there as well.
struct DepthKeyword {
    const char* keyword;
    int frameDepth, fileDepth, grey, bit;
};
const DepthKeyword depthKeywords[] = {
    {"MONO", 1, 1, 1, 1},
    {"G8", 32, 8, 1, 2},
    {"C8", 8, 8, 0, 4},
    {"C16", 16, 16, 0, 8},
    {"C24", 32, 24, 0, 16},
    {"C32", 32, 32, 0, 32},
};

struct FormatKeyword {
    const char* keyword;
    int format, depthMask;
};
// Each mask is a sum of depth bits: 7 is 1 + 2 + 4, so MONO, G8 and C8; 0x17 adds C24; 0x3E is all
// but MONO; 0x37 is all but C16.
const FormatKeyword formatKeywords[] = {
    {"BMP", fileFormatBmp, 7},
    {"PCX", fileFormatPcx, 7},
    {"PS", fileFormatEps, 0x17},
    {"TGA", fileFormatTga, 0x3E},
    {"TIFF", fileFormatTiff, 0x37},
};

bool sameWord(const char* a, const char* b)
{
    // toupper is undefined for negative values other than EOF, hence the casts to unsigned char.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // Equal only when both words end together: PC against PCX stops at the terminator and X, and
    // fails.
    return *a == *b;
}

bool isNumber(const tvResbuf* a) { return a->code == TVT_SHORT || a->code == TVT_LONG || a->code == TVT_REAL; }
double numberOf(const tvResbuf* a)
{
    // Whatever is neither short nor long is read as a real, so isNumber must have accepted the
    // item first.
    return a->code == TVT_SHORT  ? a->value.i16
           : a->code == TVT_LONG ? static_cast<double>(a->value.i64)
                                 : a->value.real;
}

// The depth code of the list form, -1 for a depth outside the table.
int depthCode(const FileOutputOptions& o)
{
    switch (o.fileDepth) {
    case 1: return 0;
    // G8 and C8 both write 8 bits to the file, and only the grey flag tells them apart.
    case 8: return o.grey ? 1 : 2;
    case 16: return 3;
    case 24: return 4;
    case 32: return 5;
    default: return -1;
    }
}

int listForm()
{
    const FileOutputOptions& o = fileOutputOptions();
    int code = depthCode(o);
    if (code < 0) {
        callContext().apiError = apiBadDepth;
        return TV_NIL;
    }
    // The reverse of the set form's interlace step: stored 0, 1 and 2 answer 1, 2 and 4. Formats
    // other than TGA answer 0.
    int factor = o.format == fileFormatTga ? (o.interlace == 1 ? 2 : o.interlace == 2 ? 4 : 1) : 0;
    // The arguments are variadic, so each value must already have the type its code announces;
    // dividing by 10000.0 makes the aspect a double, and a stored 12500 answers 1.25. The final 0
    // ends the list.
    tvResbuf* list = tvutBuildList(TVT_SHORT,
                                   o.format,
                                   TVT_SHORT,
                                   o.width,
                                   TVT_SHORT,
                                   o.height,
                                   TVT_REAL,
                                   o.pixelAspect / 10000.0,
                                   TVT_SHORT,
                                   code,
                                   TVT_SHORT,
                                   static_cast<int>(o.reserved2),
                                   TVT_SHORT,
                                   static_cast<int>(o.orientation),
                                   TVT_SHORT,
                                   factor,
                                   TVT_SHORT,
                                   static_cast<int>(o.compression),
                                   TVT_SHORT,
                                   static_cast<int>(o.postScriptSize),
                                   0);
    if (list == nullptr)
        return TV_NIL;
    if (callContext().inApiCall && callContext().apiResult != nullptr) {
        // The earlier result is released before its pointer is overwritten. The new list then
        // belongs to the API caller, so it is not released here, unlike on the command path below.
        tvutRelRb(*callContext().apiResult);
        *callContext().apiResult = list;
        return TV_NONE;
    }
    int status = tvedRetList(list);
    tvutRelRb(list);
    // The list is the answer: no T over it.
    return status == TV_NORMAL ? TV_NONE : TV_NIL;
}

// A failed step: its own message (when it has one), then the summary.
int failed(int own, int summary)
{
    if (own != 0)
        msgPrint(5, own);
    msgPrint(5, summary);
    return TV_NIL;
}

}  // namespace

int rfileoptCommand(tvResbuf* args)
{
    if (args == nullptr) {
        msgPrint(5, 1);
        return TV_NIL;
    }
    const tvResbuf* a = args;
    // Any text starting with a capital L selects the list form. This test is case-sensitive,
    // unlike the keywords, and no format keyword begins with that letter.
    if (a->code == TVT_STR && a->value.text != nullptr && a->value.text[0] == 'L')
        return listForm();

    // All steps write to this copy, so a failed one can return at once and leave the current
    // options as they were. Fields that no step sets keep their current values.
    FileOutputOptions o = fileOutputOptions();
    o.description[0] = '\0';
    o.marker = fileOptionsMarker;

    // 1. The format.
    if (a == nullptr)
        return failed(5, 2);
    const FormatKeyword* format = nullptr;
    if (a->code == TVT_STR && a->value.text != nullptr)
        for (const FormatKeyword& f : formatKeywords)
            if (sameWord(a->value.text, f.keyword))
                format = &f;
    if (format == nullptr)
        return failed(6, 2);
    o.format = format->format;
    a = a->next;

    // 2. Width, height and aspect.
    double resolution[3];
    for (double& v : resolution) {
        // The first number passed to failed tells the cause, 5 for an absent item and 6 for one of
        // the wrong type; the second belongs to the value being read.
        if (a == nullptr)
            return failed(5, 3);
        if (!isNumber(a))
            return failed(6, 3);
        v = numberOf(a);
        a = a->next;
    }
    // The casts drop the fraction: a width of 640.9 becomes 640. The aspect is kept in
    // ten-thousandths, so 1.25 is stored as 12500.
    o.width = static_cast<std::int32_t>(resolution[0]);
    o.height = static_cast<std::int32_t>(resolution[1]);
    o.pixelAspect = static_cast<std::int32_t>(resolution[2] * 10000);

    // 3. The colour type, which the format must allow.
    if (a == nullptr)
        return failed(5, 4);
    if (a->code != TVT_STR || a->value.text == nullptr)
        return failed(6, 4);
    const DepthKeyword* depth = nullptr;
    for (const DepthKeyword& d : depthKeywords)
        if (sameWord(a->value.text, d.keyword))
            depth = &d;
    if (depth == nullptr)
        return failed(8, 4);
    // PCX with C24 gives 7 & 16, which is 0, so the pair is refused with the summary message
    // alone.
    if ((format->depthMask & depth->bit) == 0)
        return failed(0, 4);
    o.grey = 0;
    o.frameDepth = depth->frameDepth;
    o.fileDepth = depth->fileDepth;
    o.grey = depth->grey;
    a = a->next;

    // 4. The format's options.
    o.compression = 1;
    // BMP, PCX and TIFF keep the compression above and these zeros, since neither branch below
    // runs for them.
    o.orientation = 0;
    o.interlace = 0;
    o.postScriptSize = 0;
    if (o.format == fileFormatTga) {
        if (a == nullptr || a->code == TVT_NIL) {
            o.interlace = 0;
        } else if (isNumber(a)) {
            double n = numberOf(a);
            // The comparison is made on doubles, so 2.0 passes while 2.5 and 3 are refused.
            // Factors 1, 2 and 4 are stored as 0, 1 and 2.
            if (n == 1 || n == 2 || n == 4)
                o.interlace = static_cast<std::int16_t>(n == 1 ? 0 : n == 2 ? 1 : 2);
            else
                return failed(0, 10);
        } else {
            return failed(6, 10);
        }
        // Once the list has run out, a stays null and each later option takes its default. TGA
        // with nothing after the colour type ends with interlace 0, compression 1 and orientation
        // 1.
        a = a ? a->next : nullptr;
        // Absent and nil differ here and for the orientation: an absent item means 1, an explicit
        // nil 0.
        if (a == nullptr) {
            o.compression = 1;
        } else if (a->code == TVT_NIL) {
            o.compression = 0;
        } else if (a->code == TVT_STR && a->value.text != nullptr) {
            if (sameWord(a->value.text, "COMP"))
                o.compression = 1;
            else if (sameWord(a->value.text, "UNCOMP"))
                o.compression = 0;
            else
                return failed(0, 12);
        } else {
            return failed(6, 12);
        }
        a = a ? a->next : nullptr;
        // Orientation 1 writes the rows top-down.
        if (a == nullptr) {
            o.orientation = 1;
        } else if (a->code == TVT_NIL) {
            o.orientation = 0;
        } else if (a->code == TVT_STR && a->value.text != nullptr) {
            if (sameWord(a->value.text, "UP"))
                o.orientation = 1;
            else if (sameWord(a->value.text, "DOWN"))
                o.orientation = 0;
            else
                return failed(0, 13);
        } else {
            return failed(6, 13);
        }
        a = a ? a->next : nullptr;
    } else if (o.format == fileFormatEps) {
        // For PS an absent item and a nil mean the same: orientation 1 here and size -1 below.
        if (a == nullptr || a->code == TVT_NIL) {
            o.orientation = 1;
        } else if (a->code == TVT_STR && a->value.text != nullptr) {
            if (sameWord(a->value.text, "L"))
                o.orientation = 1;
            else if (sameWord(a->value.text, "P"))
                o.orientation = 0;
            else
                return failed(0, 14);
        } else {
            return failed(6, 14);
        }
        a = a ? a->next : nullptr;
        if (a == nullptr || a->code == TVT_NIL) {
            o.postScriptSize = -1;
        } else if (a->code == TVT_STR && a->value.text != nullptr) {
            if (sameWord(a->value.text, "A")) {
                o.postScriptSize = -1;
            } else if (sameWord(a->value.text, "I")) {
                o.postScriptSize = 0;
            } else if (sameWord(a->value.text, "C")) {
                a = a->next;
                if (a == nullptr)
                    return failed(5, 14);
                if (!isNumber(a))
                    return failed(6, 14);
                o.postScriptSize = static_cast<std::int16_t>(numberOf(a));
            } else {
                return failed(0, 14);
            }
        } else {
            return failed(6, 14);
        }
        a = a ? a->next : nullptr;
    }
    // Items left over only bring a message; the options are still stored and the answer is T.
    if (a != nullptr)
        msgPrint(5, 11);

    // 5. The copy becomes the options and goes into the drawing.
    fileOutputOptions() = o;
    // The save takes no argument, so the copy must have become the current options first.
    saveFileOutputOptions();
    return TV_T;
}
