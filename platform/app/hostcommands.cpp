// The host's command processor: commands run from a list of answers, as a
// module's tvedCommand sends them or a user types them. Each command takes
// its answers in order; running out of answers is Enter.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/commands.h"
#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {
bool takeAnswer(const char* prompt, tvhost::Answer* answer);
bool runStackCommand(const char* name);
const FunctionEntry* findFunction(const std::string& name);
std::vector<tvdsName> selectionMembers(const tvdsName& set, bool* valid);
}  // namespace tvplat

namespace tvplat {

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
bool isKeyword(const std::string& word, const char* keyword, size_t shortest)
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

std::vector<tvdsName> entitiesOf(const tvResbuf* answer, bool* valid)
{
    *valid = true;
    std::vector<tvdsName> names;
    if (answer->code == TVT_PICKS)
        return selectionMembers(answer->value.name, valid);
    if (answer->code == TVT_ENAME) {
        names.push_back(answer->value.name);
        return names;
    }
    tvdsName n;
    if (answer->code == TVT_STR && answer->value.text && tvdbHandEnt(answer->value.text, &n) == TV_NORMAL) {
        names.push_back(n);
        return names;
    }
    *valid = false;
    return names;
}

bool isEnter(const tvResbuf* answer)
{
    return !answer || (answer->code == TVT_STR && answer->value.text && !*answer->value.text);
}

std::vector<std::string> nameList(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty())
            names.push_back(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

std::string textOf(const tvResbuf* answer)
{
    return answer && answer->code == TVT_STR && answer->value.text ? answer->value.text : std::string();
}

bool numberOf(const tvResbuf* answer, double* value)
{
    if (!answer)
        return false;
    switch (answer->code) {
    case TVT_REAL:
    case TVT_ANGLE: *value = answer->value.real; return true;
    case TVT_SHORT: *value = answer->value.i16; return true;
    case TVT_LONG: *value = static_cast<double>(answer->value.i64); return true;
    case TVT_STR: {
        char* end = nullptr;
        *value = std::strtod(answer->value.text, &end);
        return end != answer->value.text && *end == '\0' && std::isfinite(*value);
    }
    default: return false;
    }
}

bool pointOf(const tvResbuf* answer, double p[3])
{
    if (!answer)
        return false;
    if (answer->code == TVT_POINT3D || answer->code == TVT_POINT2D) {
        p[0] = answer->value.point[0];
        p[1] = answer->value.point[1];
        p[2] = answer->code == TVT_POINT3D ? answer->value.point[2] : 0.0;
        return true;
    }
    if (answer->code != TVT_STR || !answer->value.text)
        return false;
    double q[3] = {0, 0, 0};
    int n = std::sscanf(answer->value.text, "%lf,%lf,%lf", &q[0], &q[1], &q[2]);
    if (n < 2)
        return false;
    std::memcpy(p, q, sizeof q);
    return true;
}

}  // namespace tvplat

namespace {

using namespace tvplat;

int undoCommand(Answers& answers)
{
    Document* document = currentDoc();
    if (!document)
        return TV_ERROR;
    const tvResbuf* first = answers.take();
    std::string option = keywordOf(first);
    int control = varShort("UNDOCTL");
    double count = 0;
    if (numberOf(first, &count)) {
        if (count != std::floor(count) || count < 1 || count > 1e6)
            return refuse("UNDO", describeValue(first));
        return undoBack(static_cast<int>(count));
    }
    if (isKeyword(option, "CONTROL")) {
        std::string how = keywordOf(answers.take());
        if (isKeyword(how, "ALL"))
            control = (control & 4) | 1;
        else if (isKeyword(how, "NONE")) {
            control = 0;
            document->undoGroupDepth = 0;
            document->db().undoForget();
        } else if (isKeyword(how, "ONE")) {
            control = 1 | 2;
            document->undoGroupDepth = 0;
            document->db().undoClose();
        } else
            return refuse("UNDO", how);
    } else if (isKeyword(option, "GROUP") || isKeyword(option, "BEGIN")) {
        // Groups need the full undo.
        if ((control & 1) == 0 || (control & 2) != 0)
            return refuse("UNDO", option);
        if (document->undoGroupDepth++ == 0)
            document->db().undoOpen();
    } else if (isKeyword(option, "END", 1)) {
        if (document->undoGroupDepth > 0 && --document->undoGroupDepth == 0)
            document->db().undoClose();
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
        if (answer->code == TVT_STR && answer->value.text && std::strcmp(answer->value.text, "\\") == 0) {
            // A pause: the user adds objects until Enter.
            for (;;) {
                tvhost::Answer a;
                if (!takeAnswer("Select objects: ", &a) || a.kind == tvhost::Answer::Cancel)
                    return TV_CANCEL;
                if (a.kind == tvhost::Answer::Enter || (a.kind == tvhost::Answer::Text && a.text.empty()))
                    break;
                tvdsName n;
                if (a.kind == tvhost::Answer::Pick || a.kind == tvhost::Answer::Select)
                    chosen.insert(chosen.end(), a.names.begin(), a.names.end());
                else if (a.kind == tvhost::Answer::Text && tvdbHandEnt(a.text.c_str(), &n) == TV_NORMAL)
                    chosen.push_back(n);
                else
                    transcript("; invalid answer\n");
            }
            continue;
        }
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

// ---- ERASE, LAYER, INSERT ----

int eraseCommand(Answers& answers)
{
    Document* document = currentDoc();
    if (!document)
        return TV_ERROR;
    Database& db = document->db();
    std::vector<tvdsName> chosen;
    while (const tvResbuf* answer = answers.take()) {
        if (isEnter(answer))
            break;
        bool valid = false;
        std::vector<tvdsName> names = entitiesOf(answer, &valid);
        if (!valid)
            return refuse("ERASE", describeValue(answer));
        chosen.insert(chosen.end(), names.begin(), names.end());
    }
    int erased = 0;
    for (const tvdsName& name : chosen) {
        uint32_t id = db.idOf(name);
        if (!id || db.isErased(id) || db.object(id).cls != ObjClass::Entity || (db.object(id).flags & ObjSub))
            continue;
        if (db.layerLocked(db.groupText(id, 8))) {
            transcript("1 was on a locked layer.\n");
            continue;
        }
        db.setErased(id, true);
        ++erased;
    }
    // The erased objects are the previous selection now.
    document->previousSelection = chosen;
    return TV_NORMAL;
}

// Changes a layer's flags or colour through its groups.
void changeLayer(Database& db, uint32_t id, int setFlags, int clearFlags, int colour, int sign)
{
    std::vector<Item> groups = db.groupVector(id);
    for (Item& item : groups) {
        if (item.code == 70)
            item.integer = (item.integer | setFlags) & ~int64_t(clearFlags);
        if (item.code == 62) {
            int64_t c = colour ? colour : (item.integer < 0 ? -item.integer : item.integer);
            item.integer = sign < 0 ? -c : (sign > 0 ? c : (item.integer < 0 ? -c : c));
        }
    }
    db.setGroups(id, groups);
    db.modified(id);
}

int layerCommand(Answers& answers)
{
    Document* document = currentDoc();
    if (!document)
        return TV_ERROR;
    Database& db = document->db();
    for (;;) {
        const tvResbuf* answer = answers.take();
        if (isEnter(answer))
            return TV_NORMAL;
        std::string option = keywordOf(answer);
        if (isKeyword(option, "SET", 1) || isKeyword(option, "MAKE", 1) || isKeyword(option, "NEW", 1)) {
            std::string name = textOf(answers.take());
            bool make = !isKeyword(option, "SET", 1);
            if (make) {
                for (const std::string& n : nameList(name))
                    if (!validSymbolName(n) || !db.ensureLayer(n))
                        return refuse("LAYER", n);
                if (isKeyword(option, "NEW", 1))
                    continue;
            }
            uint32_t id = db.tableRecord("LAYER", name);
            if (!id)
                return refuse("LAYER", name);
            setVarText("CLAYER", db.groupText(id, 2));
            continue;
        }
        int setFlags = 0, clearFlags = 0, colour = 0, sign = 0;
        if (isKeyword(option, "LOCK", 2))
            setFlags = 4;
        else if (isKeyword(option, "UNLOCK", 1))
            clearFlags = 4;
        else if (isKeyword(option, "FREEZE", 1))
            setFlags = 1;
        else if (isKeyword(option, "THAW", 1))
            clearFlags = 1;
        else if (isKeyword(option, "OFF", 2))
            sign = -1;
        else if (isKeyword(option, "ON", 2))
            sign = 1;
        else if (isKeyword(option, "COLOR", 1)) {
            const tvResbuf* c = answers.take();
            long value = c && c->code == TVT_SHORT ? c->value.i16 : std::strtol(textOf(c).c_str(), nullptr, 10);
            if (value < 1 || value > 255)
                return refuse("LAYER", textOf(c));
            colour = static_cast<int>(value);
        } else {
            return refuse("LAYER", option);
        }
        std::string names = textOf(answers.take());
        for (const std::string& n : nameList(names)) {
            bool any = false;
            for (uint32_t id : db.table("LAYER")->records)
                if (!db.isErased(id) && tvutWcMatch(db.groupText(id, 2).c_str(), n.c_str()) == TV_NORMAL) {
                    changeLayer(db, id, setFlags, clearFlags, colour, sign);
                    any = true;
                }
            if (!any)
                return refuse("LAYER", n);
        }
    }
}

// Copies the entities of a block (or model space) of one database into a
// block record of another; the blocks its inserts name come along first.
bool copyBlock(Database& target, const Database& source, uint32_t sourceRecord, uint32_t targetRecord, int depth);

bool importBlockNamed(Database& target, const Database& source, const std::string& name, int depth)
{
    if (target.blockRecord(name))
        return true;
    uint32_t from = source.blockRecord(name);
    if (!from || depth > 16)
        return false;
    uint32_t record =
        target.addBlock(source.groupVector(from).empty()
                            ? std::vector<Item>{}
                            : std::vector<Item>{textItem(target, 2, source.groupText(from, 2)),
                                                shortItem(70, static_cast<int>(source.groupInt(from, 70, 0)))},
                        {});
    if (!record)
        return false;
    double base[3] = {0, 0, 0};
    if (source.groupPoint(from, 10, base)) {
        std::vector<Item> groups = target.groupVector(record);
        groups.push_back(pointItem(10, base));
        std::stable_sort(groups.begin(), groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
        target.setGroups(record, groups);
    }
    return copyBlock(target, source, from, record, depth + 1);
}

bool copyEntity(Database& target, const Database& source, uint32_t id, Draft* draft)
{
    tvResbuf* all = tvutBuildList(TVT_STR, "*", 0);
    tvResbuf* list = entityList(source, id, all);
    tvutRelRb(all);
    ListCheck check;
    bool ok = list && draftFromList(target, list, draft, &check);
    tvutRelRb(list);
    return ok;
}

bool copyBlock(Database& target, const Database& source, uint32_t sourceRecord, uint32_t targetRecord, int depth)
{
    for (uint32_t app : source.table("APPID")->records)
        if (!source.isErased(app) && !target.tableRecord("APPID", source.groupText(app, 2)))
            target.addRecord("APPID", {textItem(target, 2, source.groupText(app, 2)), shortItem(70, 0)}, {});
    const Block* block = source.blockOf(sourceRecord);
    for (uint32_t member : block->members) {
        if (source.isErased(member))
            continue;
        if (source.typeOf(member) == "INSERT" && !importBlockNamed(target, source, source.groupText(member, 2), depth))
            return false;
        Draft main;
        std::vector<Draft> subs;
        if (!copyEntity(target, source, member, &main))
            return false;
        for (uint32_t s = member + 1; s <= member + source.object(member).aux; ++s) {
            subs.emplace_back();
            if (!copyEntity(target, source, s, &subs.back()))
                return false;
        }
        for (const Item& item : main.groups)
            if (item.code == 8)
                target.ensureLayer(target.text(item.text));
        target.addEntity(targetRecord, main, subs);
    }
    return true;
}

// The block of an INSERT: defined in the drawing, or read from a block
// drawing file ("name.tvd" on the search path, or "name=file" which
// redefines it).
uint32_t blockForInsert(Database& db, const std::string& answer)
{
    std::string name = answer, file;
    size_t equals = answer.find('=');
    if (equals != std::string::npos) {
        name = answer.substr(0, equals);
        file = answer.substr(equals + 1);
    }
    if (!validSymbolName(name))
        return 0;
    uint32_t record = db.blockRecord(name);
    if (record && file.empty())
        return record;
    if (file.empty())
        file = name + ".tvd";
    char found[4096];
    if (tvedFindFile(file.c_str(), found, sizeof found) != TV_NORMAL &&
        tvedFindFile((file + ".tvd").c_str(), found, sizeof found) != TV_NORMAL) {
        transcriptf("; error: can't find the block drawing %s\n", file.c_str());
        return 0;
    }
    Database source(true);
    std::unique_ptr<DrawingVars> vars = newDrawingVars();
    std::string why;
    if (!loadDrawingFile(found, &source, vars.get(), &why)) {
        transcriptf("; error: %s\n", why.c_str());
        return 0;
    }
    if (record) {
        db.clearBlock(record);
    } else {
        double origin[3] = {0, 0, 0};
        // A block read from a file takes its name in capitals, as the
        // host names what it makes.
        record = db.addBlock({textItem(db, 2, upper(name)), pointItem(10, origin), shortItem(70, 0)}, {});
        if (!record)
            return 0;
    }
    if (!copyBlock(db, source, source.modelSpace(), record, 0)) {
        transcriptf("; error: the block drawing %s can't be inserted\n", found);
        return 0;
    }
    db.appended(record);
    return record;
}

// INSERT: a block name (defined, found as "name.tvd", or "name=file" to
// define it anew from a block drawing), the insertion point in the UCS, X
// scale, Y scale (Enter: the X scale), rotation in degrees from the UCS X
// axis, then with ATTREQ 1 a value for each attribute definition in order
// (Enter: its default). The insert lies in the UCS's plane: its extrusion
// the UCS Z axis, its point in its own system.
int insertCommand(Answers& answers)
{
    Database* db = currentDatabase();
    if (!db)
        return TV_ERROR;
    std::string name = textOf(answers.take());
    uint32_t record = blockForInsert(*db, name);
    if (!record)
        return refuse("INSERT", name);
    double at[3];
    if (!pointOf(answers.take(), at))
        return refuse("INSERT", "<insertion point>");
    double scale[3] = {1, 1, 1}, rotation = 0;
    const tvResbuf* x = answers.take();
    if (!isEnter(x) && (!numberOf(x, &scale[0]) || scale[0] == 0))
        return refuse("INSERT", describeValue(x));
    const tvResbuf* y = answers.take();
    scale[1] = scale[2] = scale[0];
    if (!isEnter(y) && (!numberOf(y, &scale[1]) || scale[1] == 0))
        return refuse("INSERT", describeValue(y));
    const tvResbuf* r = answers.take();
    if (!isEnter(r) && !numberOf(r, &rotation))
        return refuse("INSERT", describeValue(r));
    Draft main;
    main.type = db->typeIndex("INSERT");
    tvResbuf rb{};
    std::string layer = "0";
    if (tvedGetVar("CLAYER", &rb) == TV_NORMAL) {
        layer = rb.value.text;
        tvrl_free(rb.value.text);
    }
    // The insert's own system: the UCS's plane.
    const double pi = 3.14159265358979323846;
    const double ux[3] = {1, 0, 0}, uy[3] = {0, 1, 0}, uz[3] = {0, 0, 1};
    double world[3], xAxis[3], yAxis[3], normal[3], axes[3][3];
    ucsToWorld(at, world);
    ucsDirectionToWorld(ux, xAxis);
    ucsDirectionToWorld(uy, yAxis);
    ucsDirectionToWorld(uz, normal);
    ocsAxes(normal, axes);
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double c = std::cos(rotation * pi / 180.0), sn = std::sin(rotation * pi / 180.0), direction[3];
    for (int i = 0; i < 3; ++i)
        direction[i] = c * xAxis[i] + sn * yAxis[i];
    double theta = std::atan2(dot(direction, axes[1]), dot(direction, axes[0]));
    if (theta < 0)
        theta += 2 * pi;
    double point[3] = {dot(world, axes[0]), dot(world, axes[1]), dot(world, axes[2])};
    bool tilted = !(normal[0] == 0 && normal[1] == 0 && normal[2] == 1);
    main.groups = {textItem(*db, 2, db->groupText(record, 2)),
                   textItem(*db, 8, layer),
                   pointItem(10, point),
                   realItem(41, scale[0]),
                   realItem(42, scale[1]),
                   realItem(43, scale[2]),
                   realItem(50, theta)};
    if (tilted)
        main.groups.push_back(pointItem(210, normal));
    // Attributes from the definition's ATTDEFs, in their order, placed as
    // the insert places its block.
    double base[3] = {0, 0, 0};
    db->groupPoint(record, 10, base);
    double ct = std::cos(theta), st = std::sin(theta);
    std::vector<Draft> subs;
    bool ask = varShort("ATTREQ") != 0;
    for (uint32_t member : db->blockOf(record)->members) {
        if (db->isErased(member) || db->typeOf(member) != "ATTDEF")
            continue;
        int flags = static_cast<int>(db->groupInt(member, 70, 0));
        if (flags & 2)
            continue;  // a constant attribute stays in the block
        std::string value = db->groupText(member, 1);
        if (ask && !(flags & 8)) {
            const tvResbuf* a = answers.take();
            if (!isEnter(a))
                value = a && a->code == TVT_STR ? a->value.text : describeValue(a);
        }
        double q[3] = {0, 0, 0};
        db->groupPoint(member, 10, q);
        double lx = (q[0] - base[0]) * scale[0], ly = (q[1] - base[1]) * scale[1], lz = (q[2] - base[2]) * scale[2];
        double p[3] = {point[0] + ct * lx - st * ly, point[1] + st * lx + ct * ly, point[2] + lz};
        Draft attrib;
        attrib.type = db->typeIndex("ATTRIB");
        attrib.groups = {textItem(*db, 1, value),
                         textItem(*db, 2, db->groupText(member, 2)),
                         textItem(*db, 8, layer),
                         pointItem(10, p),
                         realItem(40, db->groupReal(member, 40, 0.2) * std::fabs(scale[1])),
                         realItem(50, std::fmod(db->groupReal(member, 50, 0.0) + theta, 2 * pi)),
                         shortItem(70, flags & 1)};
        if (tilted)
            attrib.groups.push_back(pointItem(210, normal));
        subs.push_back(std::move(attrib));
    }
    if (!subs.empty()) {
        Draft end;
        end.type = db->typeIndex("SEQEND");
        end.groups = {textItem(*db, 8, layer)};
        subs.push_back(std::move(end));
        main.groups.push_back(shortItem(66, 1));
    }
    std::stable_sort(
        main.groups.begin(), main.groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
    db->ensureLayer(layer);
    uint32_t id = db->addEntity(db->modelSpace(), main, subs);
    db->appended(id);
    return TV_NORMAL;
}

struct HostCommand {
    const char* name;
    int (*run)(Answers&);
};

const HostCommand hostCommands[] = {
    {"UNDO", undoCommand},
    {"SELECT", selectCommand},
    {"HANDLES", handlesCommand},
    {"ERASE", eraseCommand},
    {"LAYER", layerCommand},
    {"INSERT", insertCommand},
    {"STYLE", styleCommand},
    {"VIEW", viewCommand},
    {"DVIEW", dviewCommand},
    {"UCS", ucsCommand},
    {"COPY", copyCommand},
    {"MOVE", moveCommand},
    {"ROTATE", rotateCommand},
    {"SCALE", scaleCommand},
    {"MIRROR", mirrorCommand},
    {"U", uCommand},
};

// Commands that change no drawing, or take back its changes, make no
// undo group of their own.
bool groupsItsChanges(const std::string& name) { return name != "UNDO" && name != "U"; }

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

// A command whose question waits for an answer: the answers so far, and
// the CMDACTIVE it found.
struct OpenCommand {
    tvResbuf* tokens = nullptr;
    Document* document = nullptr;
    int active = 0;
};
OpenCommand openCommand;

void closeOpenCommand()
{
    if (!openCommand.tokens)
        return;
    tvutRelRb(openCommand.tokens);
    setVarShort("CMDACTIVE", openCommand.active);
    setVarText("CMDNAMES", "");
    openCommand = OpenCommand();
}

// Runs a command from its tokens; a command that waits keeps them (they
// are then the open command's).
int runTokens(tvResbuf* tokens, bool mayWait, int active)
{
    std::string name = commandName(tokens->value.text);
    bool transparent = tokens->value.text[0] == '\'';
    if (transparent)
        name = commandName(tokens->value.text + 1);
    for (const HostCommand& command : hostCommands) {
        if (name != command.name)
            continue;
        int bit = transparent ? TV_CMDACTIVE_TRANSPARENT : TV_CMDACTIVE_COMMAND;
        setVarShort("CMDACTIVE", active | bit);
        setVarText("CMDNAMES", name);
        Answers answers(tokens->next, mayWait);
        // A command outside an UNDO group is a group of its own.
        Document* document = currentDoc();
        bool grouped = document && document->undoGroupDepth == 0 && groupsItsChanges(name);
        if (grouped)
            document->db().undoOpen();
        int status = command.run(answers);
        if (grouped)
            document->db().undoClose();
        if (status == commandWaits && answers.waiting()) {
            openCommand.tokens = tokens;
            openCommand.document = currentDoc();
            openCommand.active = active;
            return TV_NORMAL;
        }
        if (status == TV_NORMAL && !answers.empty()) {
            transcriptf("; error: %s took no answer \"%s\"\n", name.c_str(), describeValue(answers.take()).c_str());
            status = TV_ERROR;
        }
        setVarShort("CMDACTIVE", active);
        setVarText("CMDNAMES", "");
        tvutRelRb(tokens);
        return status;
    }
    tvutRelRb(tokens);
    setErrno(TV_ERRNO_UNKNOWN_COMMAND);
    return TV_ERROR;
}

}  // namespace

namespace tvplat {

// Runs a host command. mayWait lets a question wait for the answers of
// the next call (tvedCommand); the command line answers Enter instead.
int runHostCommand(const tvResbuf* tokens, bool mayWait)
{
    if (openCommand.tokens && openCommand.document != currentDoc())
        closeOpenCommand();
    if (openCommand.tokens) {
        // The answers go on where the open command's stopped.
        tvResbuf* all = openCommand.tokens;
        int active = openCommand.active;
        openCommand = OpenCommand();
        tvResbuf* tail = all;
        while (tail->next)
            tail = tail->next;
        tail->next = tvutCopyList(tokens);
        return runTokens(all, true, active);
    }
    if (!tokens)
        return TV_NORMAL;
    if (tokens->code != TVT_STR || !tokens->value.text) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (!*tokens->value.text)
        return TV_NORMAL;  // Enter at the command prompt
    tvResbuf* copy = tvutCopyList(tokens);
    if (!copy) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    return runTokens(copy, mayWait, varShort("CMDACTIVE"));
}

// The end of an input line, a document closed or the host stopped: a
// command still waiting for an answer is cancelled. Its name, or "".
std::string cancelOpenCommand()
{
    if (!openCommand.tokens)
        return std::string();
    std::string name = commandName(openCommand.tokens->value.text);
    closeOpenCommand();
    return name;
}

}  // namespace tvplat

int tvedCmd(const tvResbuf* list)
{
    if (tracing(TraceCommand) && callingModule())
        tracef(TraceCommand, "command %s", describeList(list).c_str());
    int status = runHostCommand(list, true);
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

bool tvhost::isHostCommand(const std::string& name)
{
    std::string plain = commandName(name.c_str());
    if (!name.empty() && name[0] == '\'')
        plain = commandName(name.c_str() + 1);
    for (const HostCommand& command : hostCommands)
        if (plain == command.name)
            return true;
    return false;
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
    int status = runHostCommand(head, false);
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
