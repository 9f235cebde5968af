// The STYLE command: makes or changes a text style and makes it the
// current one. Its questions, in order: name, font file (a font and a big
// font may be joined by ","), height, width factor, obliquing angle
// (degrees), backwards, upside down, and vertical for a font that can be
// set vertically. Each question waits for its answer (a module answering
// through several tvedCommand calls sees CMDACTIVE bit 0 meanwhile); the
// style is written once the last one is answered.
#include <cmath>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tved.h"

namespace {

using namespace tvplat;

constexpr double pi = 3.14159265358979323846;
constexpr double steepestObliquing = 85.0;  // degrees either way

// Bits of a style's flags (70) and text generation (71).
enum { styleVertical = 4 };
enum { textBackwards = 2, textUpsideDown = 4 };

// A font file of this host is a text file whose first line is "tvrl font";
// a line "vertical" says that the font can be set vertically. Any other
// file found under the name is taken as a font that cannot.
bool fontAllowsVertical(const std::string& path)
{
    // The header is all it reads: a real font file may be large and has
    // no lines.
    char head[4096];
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    std::string text(head, static_cast<size_t>(in.gcount()));
    size_t start = 0;
    for (int line = 0; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!l.empty() && (l.back() == '\r' || l.back() == ' '))
            l.pop_back();
        if (line == 0 && l.rfind("tvrl font", 0) != 0)
            return false;
        if (line > 0 && l == "vertical")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// The file of a font name: the name as given, with ".shx" when it has no
// extension, on the search path.
bool findFont(const std::string& name, std::string* path)
{
    std::string file = name;
    if (fileNameOf(file).find('.') == std::string::npos)
        file += ".shx";
    char found[4096];
    if (tvedFindFile(file.c_str(), found, sizeof found) != TV_NORMAL)
        return false;
    *path = found;
    return true;
}

// A Yes/No answer; Enter keeps the value.
bool yesNo(const tvResbuf* answer, bool* value)
{
    if (isEnter(answer))
        return true;
    std::string word = keywordOf(answer);
    if (isKeyword(word, "YES"))
        *value = true;
    else if (isKeyword(word, "NO"))
        *value = false;
    else
        return false;
    return true;
}

// A number within [low, high] (open at low when above is set); Enter
// keeps the value.
bool numberIn(const tvResbuf* answer, double low, double high, bool above, double* value)
{
    if (isEnter(answer))
        return true;
    double v = 0;
    if (!numberOf(answer, &v) || v > high || v < low || (above && v == low))
        return false;
    *value = v;
    return true;
}

}  // namespace

namespace tvplat {

int styleCommand(Answers& answers)
{
    Database* db = currentDatabase();
    if (!db)
        return TV_ERROR;
    const tvResbuf* answer = answers.await();
    if (answers.waiting())
        return commandWaits;
    std::string name = upper(textOf(answer));
    if (!validSymbolName(name))
        return refuse("STYLE", describeValue(answer));
    uint32_t existing = db->tableRecord("STYLE", name);
    std::string font = existing ? db->groupText(existing, 3, "txt") : "txt";
    if (existing && !db->groupText(existing, 4).empty())
        font += "," + db->groupText(existing, 4);
    double height = existing ? db->groupReal(existing, 40, 0.0) : 0.0;
    double width = existing ? db->groupReal(existing, 41, 1.0) : 1.0;
    double obliquing = existing ? db->groupReal(existing, 50, 0.0) * 180.0 / pi : 0.0;
    int generation = existing ? static_cast<int>(db->groupInt(existing, 71, 0)) : 0;
    int flags = existing ? static_cast<int>(db->groupInt(existing, 70, 0)) : 0;
    bool backwards = generation & textBackwards, upsideDown = generation & textUpsideDown;
    bool vertical = flags & styleVertical;

    answer = answers.await();
    if (answers.waiting())
        return commandWaits;
    if (!isEnter(answer)) {
        font = textOf(answer);
        if (font.empty())
            return refuse("STYLE", describeValue(answer));
    }
    size_t comma = font.find(',');
    std::string primary = font.substr(0, comma), big = comma == std::string::npos ? "" : font.substr(comma + 1);
    std::string primaryPath, bigPath;
    if (primary.empty() || !findFont(primary, &primaryPath)) {
        transcriptf("; error: STYLE can't find the font file %s\n", primary.c_str());
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    if (!big.empty() && !findFont(big, &bigPath)) {
        transcriptf("; error: STYLE can't find the font file %s\n", big.c_str());
        setErrno(TV_ERRNO_NOT_FOUND);
        return TV_ERROR;
    }
    struct Question {
        double* number;
        double low, high;
        bool above;
        bool* yes;
    };
    const Question questions[] = {
        {&height, 0.0, 1e100, false, nullptr},
        {&width, 0.0, 1e100, true, nullptr},
        {&obliquing, -steepestObliquing, steepestObliquing, false, nullptr},
        {nullptr, 0, 0, false, &backwards},
        {nullptr, 0, 0, false, &upsideDown},
        {nullptr, 0, 0, false, &vertical},
    };
    bool askVertical = fontAllowsVertical(primaryPath);
    for (const Question& q : questions) {
        if (q.yes == &vertical && !askVertical)
            break;
        answer = answers.await();
        if (answers.waiting())
            return commandWaits;
        bool ok = q.number ? numberIn(answer, q.low, q.high, q.above, q.number) : yesNo(answer, q.yes);
        if (!ok)
            return refuse("STYLE", describeValue(answer));
    }
    if (!askVertical)
        vertical = false;

    flags = vertical ? (flags | styleVertical) : (flags & ~styleVertical);
    generation = (generation & ~(textBackwards | textUpsideDown)) | (backwards ? textBackwards : 0) |
                 (upsideDown ? textUpsideDown : 0);
    std::vector<Item> groups{textItem(*db, 2, name), textItem(*db, 3, primary)};
    if (!big.empty())
        groups.push_back(textItem(*db, 4, big));
    groups.push_back(realItem(40, height));
    groups.push_back(realItem(41, width));
    groups.push_back(realItem(50, obliquing * pi / 180.0));
    groups.push_back(shortItem(70, flags));
    groups.push_back(shortItem(71, generation));
    if (existing) {
        db->setGroups(existing, groups);
        db->modified(existing);
    } else {
        uint32_t id = db->addRecord("STYLE", groups, {});
        if (!id)
            return refuse("STYLE", name);
        db->appended(id);
    }
    setVarText("TEXTSTYLE", name);
    return TV_NORMAL;
}

}  // namespace tvplat
