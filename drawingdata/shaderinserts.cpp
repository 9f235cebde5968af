// Shader inserts: the block RM_SDB with its 23 attributes, a new
// material's insert, the rewriting of its attributes at every save, the
// conversion of the drawing's inserts into material entries when it is
// prepared, the check that an entry's insert is still there, and the
// global material kept in the preferences record.
#include "drawingdata/shaderinserts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/blocks.h"
#include "drawingdata/colormodels.h"
#include "drawingdata/materialstorage.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "shell/drawingtables.h"
#include "shell/entityaccess.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/names.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/sysvars.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// The attributes of the block in order: tag, prompt, a new insert's value
// (null: the entry's own, filled in when made).
struct ShaderAttributeDef {
    const char* tag;
    const char* prompt;
    const char* value;
};

// surfaceTextParse reduces this text to the bare name nullsurf, which shaderInsertConvert compares
// against before it takes an insert's attribute values, so the spelling here and there must agree.
constexpr const char* nullSurface = "(\"nullsurf\" \"\")";
// Serves twice: as the SURF1 value when the block is refreshed, and as the fallback when an
// insert's own list does not parse. It must follow the grammar of attributeListParse. Its
// roughness is a shininess: takeAttributes turns "0.1" into an entry roughness of 1 / 0.1 = 10.
constexpr const char* defaultAttributeList =
    "(11 \"Ka\" \"0.7\")(11 \"Kd\" \"1.0\")(11 \"Ks\" \"0\")(11 \"roughness\" \"0.1\")";

// The order is a contract: ShaderAttributeIndex, the texts in materialEntryToShaderBlock and the
// slots in shaderInsertReadValues all address attributes by position, not by tag. Moving a row
// means changing those three as well.
const ShaderAttributeDef shaderAttributes[shaderAttributeCount] = {
    {"NAME", "Material name", nullptr},
    {"TVRLCOLOR", "Colour index", " "},
    {"COLOR", "Colour", nullptr},
    {"OPACITY", "Opacity", "1.0,1.0,1.0"},
    {"SURFACE", "Surface shader", nullSurface},
    {"SURF1", "Surface values", nullptr},
    {"SURF2", "Surface values", ""},
    {"SURF3", "Surface values", ""},
    {"SURF4", "Surface values", ""},
    {"SHADINGRATE", "Shading rate", "-1.0"},
    {"DISPLACEMENT", "Displacement shader", "(\"nulldisp\" \"\")"},
    {"DISP1", "Displacement values", ""},
    {"DISP2", "Displacement values", ""},
    {"DISP3", "Displacement values", ""},
    {"DISP4", "Displacement values", ""},
    {"DBOUND", "Displacement bound", "0.0"},
    {"SMOOTH", "Smooth", "0"},
    {"ATMOSHPERE", "Atmosphere shader", "(\"\" \"\")"},
    {"ATMO1", "Atmosphere values", ""},
    {"ATMO2", "Atmosphere values", ""},
    {"ATMO3", "Atmosphere values", ""},
    {"ATMO4", "Atmosphere values", ""},
    {"TCCORD", "Texture coordinates", "0.0 0.0 1.0 0.0 0.0 1.0 1.0 1.0"},
};

// Positions in shaderAttributes. Those of NAME, COLOR and SURF1 mark the rows whose value is null
// and has to be supplied from the entry.
enum ShaderAttributeIndex {
    attrName = 0,
    attrColourIndex = 1,
    attrColour = 2,
    attrSurface = 4,
    attrSurf1 = 5,
};

// The name of the last surface text's argument.
char* shaderArgument = nullptr;

// Host variables set around a shader insert, put back on every way out.
class SavedVariables {
public:
    // ATTREQ 1 with ATTDIA 0 makes the insert command take its attribute values from the command's
    // own arguments instead of a dialog, which is what shaderBlockRefresh relies on.
    SavedVariables(bool withRegen)
    {
        set("ATTDIA", 0);
        set("ATTMODE", 1);
        set("ATTREQ", 1);
        set("LIMCHECK", 0);
        // Only the refresh asks for this, since redefining a block could otherwise regenerate the
        // drawing.
        if (withRegen)
            set("REGENMODE", 0);
    }
    ~SavedVariables()
    {
        // Restored last set first, so a variable set twice would still end at its oldest value.
        for (int i = count_ - 1; i >= 0; --i)
            sysvarRestore(names_[i], saved_[i]);
    }
    // A copy would hand the same saved values to sysvarRestore twice, so copying is ruled out.
    SavedVariables(const SavedVariables&) = delete;
    SavedVariables& operator=(const SavedVariables&) = delete;

private:
    // Keeps what sysvarSetInt returns for the destructor. There is no bounds check: the
    // constructor makes at most five calls, which exactly fills both arrays, so a sixth variable
    // needs larger ones.
    void set(const char* name, int value)
    {
        names_[count_] = name;
        saved_[count_++] = sysvarSetInt(name, value);
    }
    const char* names_[5] = {};
    tvResbuf* saved_[5] = {};
    int count_ = 0;
};

// Gives the COLOR attribute's form, which shaderColourRead reads back: 1, 0.5 and 0 become
// "1.0000,0.5000,0.0000". Digits past the fourth decimal are lost on the way through the drawing.
std::string colourText(const double colour[3])
{
    char text[96];
    std::snprintf(text, sizeof text, "%.4f,%.4f,%.4f", colour[0], colour[1], colour[2]);
    return text;
}

bool colourValid(const double colour[3]) { return isValidColor(colour); }

// The index is 0 when isValidColor refuses the colour. Otherwise the search works on a copy, so
// the caller's colour cannot be altered by it.
std::int16_t nearestIndexOf(const double colour[3])
{
    if (!colourValid(colour))
        return 0;
    double c[3] = {colour[0], colour[1], colour[2]};
    return static_cast<std::int16_t>(nearestTciColor(c));
}

// The result points into the list, so it is valid only until that list is released; callers that
// keep it duplicate it with strReplace.
const char* handleOf(const tvResbuf* list)
{
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_HANDLE)
            return item->value.text;
    return nullptr;
}

// The attribute entity after an insert or attribute; false at the end of
// the insert's attributes.
bool nextAttribute(tvdsName* entity)
{
    // The search result goes into a separate name so that *entity still holds the last good
    // position when the walk ends.
    tvdsName next{};
    if (tvdbEntNext(entity, &next) != TV_NORMAL)
        return false;
    tvResbuf* list = tvdbEntGet(&next);
    bool attribute = false;
    // The entity after the last attribute is of another type, and this test is what keeps the walk
    // from running on into the entities that follow the insert.
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_TYPE)
            attribute = item->value.text != nullptr && std::strcmp(item->value.text, "ATTRIB") == 0;
    tvutRelRb(list);
    if (attribute)
        *entity = next;
    return attribute;
}

// The attribute's text into the buffer (cut to fit); with hide its flags
// get the invisible bit.
void readAttribute(const tvdsName* attribute, char* text, std::size_t size, bool hide)
{
    // Emptied first, so an attribute that cannot be read or carries no text gives an empty string
    // rather than old buffer contents.
    text[0] = '\0';
    tvResbuf* list = tvdbEntGet(attribute);
    int flags = 0;
    for (const tvResbuf* item = list; item != nullptr; item = item->next) {
        if (item->code == TVG_TEXT && item->value.text != nullptr)
            std::snprintf(text, size, "%s", item->value.text);
        else if (item->code == TVG_FLAGS)
            flags = item->value.i16;
    }
    tvutRelRb(list);
    // The modification waits until the whole list is read, because the flags may stand after the
    // text. Flags of 8 become 9; an attribute already invisible is not written again, which spares
    // the drawing a needless change.
    if (hide && (flags & 1) == 0) {
        tvResbuf* mod = tvutBuildList(TVG_ENAME, attribute, TVG_FLAGS, flags | 1, 0);
        if (mod != nullptr)
            tvdbEntMod(mod);
        tvutRelRb(mod);
    }
}

// The name of an entry not yet taken by another: the name itself, or the
// name cut and numbered "%s*%d*".
void copyName(char* to, const char* from)
{
    // At most materialNameSize - 1 characters are taken, which leaves room for the terminator
    // whatever the length of the source.
    const std::size_t n = strnlen(from, materialNameSize - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// False means that no free name was found, and then unique is left unset. A free name is passed on
// through copyName; a taken one is tried with the numbers from 1 upwards.
bool uniqueName(const char* name, char* unique)
{
    int index = 0;
    if (materialIndexByName(name, &index, nullptr) == nullptr) {
        copyName(unique, name);
        return true;
    }
    for (int n = 1; n < 100000; ++n) {
        // The part kept shrinks as the number grows, so a candidate never exceeds 16 characters:
        // 13 + 3 for one digit, 9 + 7 for five. A taken "Oak" becomes "Oak*1*", then "Oak*2*".
        const int keep = n < 10 ? 13 : n < 100 ? 12 : n < 1000 ? 11 : n < 10000 ? 10 : 9;
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "%.*s*%d*", keep, name, n);
        if (materialIndexByName(candidate, &index, nullptr) == nullptr) {
            copyName(unique, candidate);
            return true;
        }
    }
    return false;
}

// Sets an entry's Ka, Kd, Ks and roughness from an attribute list; true
// when one of them was there.
bool takeAttributes(MaterialEntry* entry, const ShaderAttribute* list)
{
    bool any = false;
    // Names are matched with their case, and unknown ones are skipped without counting as found.
    // When a name occurs twice, the later item wins.
    for (const ShaderAttribute* a = list; a != nullptr; a = a->next) {
        // A blank value means the default of its field, not zero. For roughness the text holds the
        // reciprocal: "0.1" gives 10, and values below 0.001 are held there, so "0" gives 1000
        // instead of a division by zero.
        const bool blank = isBlankString(a->value);
        const double v = blank ? 0.0 : std::atof(a->value);
        if (std::strcmp(a->name, "Ka") == 0)
            entry->ka = blank ? 0.7 : v;
        else if (std::strcmp(a->name, "Kd") == 0)
            entry->kd = blank ? 1.0 : v;
        else if (std::strcmp(a->name, "Ks") == 0)
            entry->ks = blank ? 0.0 : v;
        else if (std::strcmp(a->name, "roughness") == 0)
            entry->roughness = blank ? 10.0 : 1.0 / (v > 0.001 ? v : 0.001);
        else
            continue;
        any = true;
    }
    return any;
}

// The material name of an insert's LMV_MATERIAL data (its first text), or
// null.
const char* recordNameOf(const tvResbuf* list)
{
    // Extended data is grouped by application name, so the search first finds the LMV_MATERIAL
    // group and then looks no further than the next application's start. Only the first string
    // counts; if it is empty the result is null, even when more strings follow. The pointer
    // belongs to the list.
    const tvResbuf* item = list;
    while (item != nullptr && !(item->code == TVG_XD_APP && item->value.text != nullptr &&
                                std::strcmp(item->value.text, "LMV_MATERIAL") == 0))
        item = item->next;
    for (item = item != nullptr ? item->next : nullptr; item != nullptr && item->code != TVG_XD_APP; item = item->next)
        if (item->code == TVG_XD_STRING)
            return item->value.text != nullptr && item->value.text[0] != '\0' ? item->value.text : nullptr;
    return nullptr;
}

}  // namespace

// The pointer stays with this module and dies at the next shaderArgumentClear or converted insert.
const char* shaderArgumentText() { return shaderArgument; }

void shaderArgumentClear() { rendFreeNull(&shaderArgument); }

// Redefines the block from its file by way of an insert, as the "name=file" form of the command
// does, then deletes the insert that this leaves behind. Does nothing in a drawing without the
// block.
void shaderBlockRefresh()
{
    if (!tableHasEntry("BLOCK", shaderBlock))
        return;
    SavedVariables saved(true);
    double origin[3];
    wcsOriginInUcs(origin);
    const double scale = drawingData.prefs.iconScale;
    tvResbuf* command = tvutBuildList(TVT_STR,
                                      "_.INSERT",
                                      TVT_STR,
                                      "rm_sdb=rm_sdb.tvd",
                                      TVT_POINT3D,
                                      origin,
                                      TVT_REAL,
                                      scale,
                                      TVT_REAL,
                                      scale,
                                      TVT_REAL,
                                      0.0,
                                      0);
    // The attribute values are chained on behind the fixed arguments, so the end of the list is
    // needed first.
    tvResbuf* tail = command;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    // One answer is added for each attribute in table order, an empty one included, because the
    // command asks for them one after another and a gap would shift the rest.
    for (const ShaderAttributeDef& a : shaderAttributes) {
        const char* value = a.value != nullptr ? a.value : "";
        // The row's distance from the start of the table is its position. NAME and COLOR, whose
        // values are also null, stay empty, as this insert is thrown away.
        if (a.value == nullptr && &a - shaderAttributes == attrSurf1)
            value = defaultAttributeList;
        if (tail != nullptr && (tail->next = tvutBuildList(TVT_STR, value, 0)) != nullptr)
            tail = tail->next;
    }
    // Remembers the last entity before the command. If the command made nothing, the last entity
    // is unchanged, and comparing the two names keeps a real entity of the drawing from being
    // deleted.
    tvdsName before{};
    tvdbEntLast(&before);
    if (command != nullptr && tvedCmd(command) == TV_NORMAL) {
        tvdsName made{};
        if (tvdbEntLast(&made) == TV_NORMAL && (made.w[0] != before.w[0] || made.w[1] != before.w[1]))
            tvdbEntDel(&made);
    }
    tvutRelRb(command);
}

// On success the entry holds the new insert's entity name and its own copy of the handle. The
// handle is what finds the insert again later, so an insert without one counts as a failure.
bool shaderInsertMake(MaterialEntry* entry)
{
    SavedVariables saved(false);
    // Both arrays have one element more than there are attributes; it stays zeroed and ends the
    // array for the function that receives it.
    AttributeText defs[shaderAttributeCount + 1] = {};
    for (int i = 0; i < shaderAttributeCount; ++i)
        defs[i] = {shaderAttributes[i].tag, shaderAttributes[i].prompt};
    if (blockDefineWithAttributes(shaderBlock, defs) != TV_NORMAL)
        return false;
    // A named string, because values keeps a pointer to its characters until the insert is made; a
    // temporary would be gone by then.
    const std::string colour = colourText(entry->colour);
    char surf1[256];
    shaderAttributeText(entry, surf1, sizeof surf1);
    AttributeText values[shaderAttributeCount + 1] = {};
    for (int i = 0; i < shaderAttributeCount; ++i)
        values[i] = {shaderAttributes[i].tag, shaderAttributes[i].value};
    // These three rows are null in the table and must be filled before the insert is made.
    values[attrName].text = entry->name;
    values[attrColour].text = colour.c_str();
    values[attrSurf1].text = surf1;
    double origin[3];
    wcsOriginInUcs(origin);
    const double scale = drawingData.prefs.iconScale;
    if (insertWithAttributes(shaderBlock, origin, scale, scale, 0.0, values) != TV_NORMAL)
        return false;
    tvdsName made{};
    if (tvdbEntLast(&made) != TV_NORMAL)
        return false;
    tvResbuf* list = tvdbEntGet(&made);
    const char* handle = handleOf(list);
    if (handle != nullptr) {
        entry->object = made;
        strReplace(&entry->handle, handle);
    }
    tvutRelRb(list);
    return handle != nullptr;
}

// Adds an entry at the end of the list, starting from the working material when there is one, and
// gives it an insert. Returns 1 with the new entry as g.last, or 0 with the list as it was and
// g.last on the global entry.
int materialEntryAppend()
{
    MaterialGlobals& g = materialGlobals();
    MaterialEntry* entry = materialEntryNewLast();
    if (g.working != nullptr)
        materialEntryCopy(entry, g.working);
    // The copy must not keep the working material's handle, since a handle identifies one insert
    // and this entry is about to get its own.
    rendFreeNull(&entry->handle);
    if (!shaderInsertMake(entry)) {
        materialEntryUnlink(entry);
        materialEntryFree(&entry);
        g.last = g.global;
        return 0;
    }
    // The record has its own copy of the name, so it is brought into line before
    // materialObjectStore writes it.
    if (entry->record != nullptr)
        strReplace(&entry->record->name, entry->name);
    materialObjectStore(entry);
    entry->flags |= entryKept;
    entry->colourIndex = nearestIndexOf(entry->colour);
    g.last = entry;
    return 1;
}

// Rewrites the first attributes of an existing insert from the entry and then stores the full
// record on it. The global material has no insert and goes to the preferences record instead.
// TV_ERROR means the entry's handle no longer leads to an entity.
int materialEntryToShaderBlock(MaterialEntry* entry)
{
    MaterialGlobals& g = materialGlobals();
    if (entry == g.global)
        return materialGlobalStore();
    tvdsName insert{};
    if (entry->handle == nullptr || tvdbHandEnt(entry->handle, &insert) != TV_NORMAL)
        return TV_ERROR;
    // An index outside 1 to materialIndexList - 1 leaves the text empty, so the insert then
    // records no colour index.
    const int index = materialEntryIndex(entry);
    char indexText[8] = "";
    if (index > 0 && index < materialIndexList)
        std::snprintf(indexText, sizeof indexText, "%d", index);
    const std::string colour = colourText(entry->colour);
    char surf1[256];
    shaderAttributeText(entry, surf1, sizeof surf1);
    // Position decides the attribute: NAME, TVRLCOLOR, COLOR, OPACITY, SURFACE, then SURF1 to
    // SURF4. The last three are emptied because the whole list now stands in SURF1, and leftover
    // text in SURF2 would be joined to it at the next conversion.
    const char* texts[9] = {entry->name, indexText, colour.c_str(), nullptr, nullSurface, surf1, "", "", ""};
    tvdsName attribute = insert;
    for (const char* text : texts) {
        if (!nextAttribute(&attribute))
            break;
        if (text == nullptr)
            continue;  // OPACITY stays
        // entitySetText gets a copy of the name, so the position of the walk does not depend on
        // what the call does with its argument.
        tvdsName at = attribute;
        entitySetText(&at, text);
    }
    tvdbEntUpd(&insert);
    entry->colourIndex = nearestIndexOf(entry->colour);
    if (entry->record != nullptr)
        strReplace(&entry->record->name, entry->name);
    materialObjectStore(entry);
    return TV_NORMAL;
}

// Puts the global material's values in three places: the settings in memory, the preferences
// record, and its material object. The status returned is that of writing the record.
int materialGlobalStore()
{
    MaterialEntry* global = materialGlobals().global;
    if (global == nullptr)
        return TV_ERROR;
    PrefSettings& prefs = drawingData.prefs;
    prefs.ka = global->ka;
    prefs.kd = global->kd;
    prefs.ks = global->ks;
    prefs.roughness = global->roughness;
    tvResbuf* list = nullptr;
    if (prefRecordGet(&list) != TV_NORMAL)
        return TV_ERROR;
    double values[4] = {global->ka, global->kd, global->ks, global->roughness};
    // Relies on Ka, Kd, Ks and roughness being consecutive fields of the record from prefFieldKa
    // on, in the order of values.
    for (int i = 0; i < 4; ++i)
        xdataFieldAccess(list, prefFieldKa + i, &values[i], 1);
    double colour[3] = {global->colour[0], global->colour[1], global->colour[2]};
    xdataFieldAccess(list, prefFieldMaterialColor, colour, 1);
    int status = recordWrite(list);
    tvutRelRb(list);
    materialObjectStore(global);
    return status;
}

// Returns 1 when the entry's insert is gone and the entry was removed, 0 when there was nothing to
// remove. After a 1 the caller's pointer is dangling: only the local parameter is passed to
// materialEntryFree, so the caller must drop its own.
int materialEntryCheckEntity(MaterialEntry* entry)
{
    MaterialGlobals& g = materialGlobals();
    if (entry == nullptr || entry == g.global)
        return 0;
    tvdsName object{};
    int message = 0;
    // Message 5 stands for a handle that is null or leads nowhere, message 1 for an entity that is
    // found but whose data cannot be fetched.
    if (entry->handle == nullptr || tvdbHandEnt(entry->handle, &object) != TV_NORMAL) {
        message = 5;
    } else {
        tvResbuf* list = tvdbEntGet(&object);
        if (list == nullptr)
            message = 1;
        tvutRelRb(list);
    }
    if (message == 0)
        return 0;
    // The alert uses the entry's name, so it comes before the entry is freed. Colour bindings are
    // undone next, while the entry still exists.
    printAlert(msgFormat(47, message, entry->name).c_str());
    materialUnbindEntry(entry);
    materialEntryUnlink(entry);
    materialEntryFree(&entry);
    g.last = g.global;
    g.currentIndex = 0;
    return 1;
}

bool shaderInsertReadValues(const tvdsName* insert, ShaderInsertValues* values)
{
    *values = ShaderInsertValues{};
    tvResbuf* list = tvdbEntGet(insert);
    if (list == nullptr)
        return false;
    double zScale = 1.0;
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_ZSCALE)
            zScale = item->value.real;
    tvutRelRb(list);
    // A Z scale near zero or negative is written back to the drawing as 1.0, so reading the values
    // can modify the insert.
    if (zScale < 1e-6) {
        tvResbuf* mod = tvutBuildList(TVG_ENAME, insert, TVG_ZSCALE, 1.0, 0);
        if (mod != nullptr)
            tvdbEntMod(mod);
        tvutRelRb(mod);
    }
    struct Slot {
        char* text;
        std::size_t size;
        bool hide;
    } slots[7] = {
        {values->name, sizeof values->name, true},
        {values->colourIndex, sizeof values->colourIndex, true},
        {values->colour, sizeof values->colour, false},
        {nullptr, 0, false},  // OPACITY
        {values->surface, sizeof values->surface, false},
        {values->surf1, sizeof values->surf1, false},
        {values->surf2, sizeof values->surf2, false},
    };
    // Starts at the insert itself, so the first step lands on NAME. OPACITY has no buffer but
    // still takes a step; without its slot SURFACE would receive the opacity text. An insert with
    // fewer attributes leaves the remaining values empty.
    tvdsName attribute = *insert;
    for (const Slot& s : slots) {
        if (!nextAttribute(&attribute))
            break;
        if (s.text != nullptr)
            readAttribute(&attribute, s.text, s.size, s.hide);
    }
    return true;
}

void shaderInsertConvert(const tvdsName* insert, const ShaderInsertValues& values, const tvResbuf* list)
{
    // handle points into list, which must therefore outlive this call.
    const char* handle = handleOf(list);
    if (handle == nullptr)
        return;
    MaterialGlobals& g = materialGlobals();
    // An insert already represented by an entry is left alone, so converting the same drawing
    // twice adds no duplicates.
    for (const MaterialEntry* e = g.list; e != nullptr; e = e->next)
        if (e->handle != nullptr && std::strcmp(e->handle, handle) == 0)
            return;
    // An insert without a name takes its record's, else "MATERIAL".
    char name[materialNameSize];
    const char* given = values.name;
    if (isBlankString(given))
        given = recordNameOf(list) != nullptr ? recordNameOf(list) : "MATERIAL";
    copyName(name, given);
    char unique[materialNameSize];
    if (!uniqueName(name, unique))
        return;
    const bool renamed = std::strcmp(unique, name) != 0;

    // The buffer holds three characters at most, enough for the indices 1 to 255; blank or
    // non-numeric text gives 0.
    int colourIndex = std::atoi(values.colourIndex);
    if (colourIndex >= 1 && colourIndex <= 255)
        if (const MaterialEntry* bound = materialBoundToColour(colourIndex)) {
            // The material is kept all the same, bound to no colour.
            msgPrint(47, 27, colourIndex, unique, bound->name);
            colourIndex = 0;
        }

    MaterialEntry* entry = materialEntryNewLast();
    double colour[3];
    shaderColourRead(values.colour, colour);
    // surfaceTextParse rewrites its text in place and values is constant, so it works on a copy.
    char surface[sizeof values.surface];
    std::snprintf(surface, sizeof surface, "%s", values.surface);
    char* argument = nullptr;
    surfaceTextParse(surface, sizeof surface, &argument);
    // The old argument is freed before the new one is taken over; from here shaderArgument owns
    // the text that surfaceTextParse allocated.
    shaderArgumentClear();
    shaderArgument = argument;
    strReplace(&entry->handle, handle);
    entry->object = *insert;
    materialEntrySetName(entry, unique);

    if (std::strcmp(surface, "nullsurf") == 0) {
        // A long list may be split between the two attributes at any character, so they are joined
        // before parsing.
        std::string text = values.surf1;
        text += values.surf2;
        ShaderAttribute* attributes = nullptr;
        // A failed parse has already freed its items, so the same pointer can take the default
        // list. An empty text is no failure: it gives no items, and takeAttributes then returns
        // false.
        if (attributeListParse(text.c_str(), &attributes) == 0) {
            msgPrint(47, 3, unique);
            attributeListParse(defaultAttributeList, &attributes);
        }
        for (int i = 0; i < 3; ++i)
            entry->colour[i] = colour[i];
        entry->colourIndex = nearestIndexOf(entry->colour);
        if (takeAttributes(entry, attributes))
            entry->flags = entryKept;
        attributeListFree(&attributes);
    } else {
        entry->flags &= ~entryKept;
    }

    // The full record on the insert is preferred. When it cannot be read, one is built from
    // defaults and the entry's attribute values, then stored, so that the insert carries a record
    // from now on.
    if (materialObjectRead(handle, nullptr, &entry->record, list) != 1) {
        msgPrint(56, 19, unique);
        materialSetDefaults(entry->record);
        materialRecordFromEntry(entry, entry->record);
        materialObjectStore(entry);
    } else if (renamed && (entry->record->name == nullptr || std::strcmp(entry->record->name, entry->name) != 0)) {
        // The record takes the entry's new name, in the drawing too (a
        // record that bears it already is left: an insert restored by an
        // undo is not written again).
        strReplace(&entry->record->name, entry->name);
        materialObjectRewrite(entry->record, entry->handle, nullptr);
    }
    // Comes last because the binding goes by name, which must be final and unique by now.
    tciBindMaterialByName(colourIndex, entry->name);
}

void shaderInsertsConvertAll()
{
    tvdsName set{};
    if (ssgetBlocks(shaderBlock, &set) == 0)
        return;
    // Set up only after the empty case has returned, so the set is freed just when there is one.
    ScopeGuard release([&] { tvedSSFree(&set); });
    std::int32_t length = 0;
    tvedSSLength(&set, &length);
    // Names the application whose extended data tvdbEntGetX is to add to each insert's list; the
    // record's name and data are read from there.
    tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_MATERIAL", 0);
    ScopeGuard releaseApps([&] { tvutRelRb(apps); });
    // Order matters for names: the insert nearest the end of the set keeps a shared name, and
    // those reached later get the numbered form.
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName insert{};
        if (tvedSSName(&set, i, &insert) != TV_NORMAL)
            continue;
        // A fresh set of values for each insert, so nothing read from one can show up in the next.
        ShaderInsertValues values;
        if (!shaderInsertReadValues(&insert, &values))
            continue;
        // Fetched after the values are read, since that step may have changed the insert's scale
        // and attribute flags.
        tvResbuf* list = tvdbEntGetX(&insert, apps);
        if (list == nullptr)
            continue;
        ScopeGuard releaseList([&] { tvutRelRb(list); });
        shaderInsertConvert(&insert, values, list);
    }
}
