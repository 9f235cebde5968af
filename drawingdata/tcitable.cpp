// The colour-index table: dictionary LMV_TCITABLE of the named objects,
// an entry per bound colour (key "%d", 1 to 255) whose object, an empty
// dictionary, carries the material reference as LMV_FINISH data. Colour 0
// (the global material) is taken by the bind and never stored. Also the
// material reference itself and the two-slot cache of table reads that
// the render's geometry walk switches on.
#include <cstdio>
#include <cstring>

#include "drawingdata/attachment.h"
#include "drawingdata/renderdata.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/report.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

// The temporary keys under which a rebuilt table is made and the old one
// waits until the new one has its place.
constexpr const char* rebuildKey = "LMV_TCITABLE_NEW";
constexpr const char* retiredKey = "LMV_TCITABLE_OLD";

// Slot 0 is the newer read and colour -1 marks an empty slot. The cache owns its lists. A slot
// with a colour but a null list is a valid answer: that colour is known to have no reference.
struct ColourCache {
    bool on = false;
    int colour[2] = {-1, -1};
    tvResbuf* list[2] = {nullptr, nullptr};
} colourCache;

TvDbObjectId idOf(const tvdsName& name) { return TvDbObjectId{{name.w[0], name.w[1]}}; }
tvdsName nameOf(const TvDbObjectId& id) { return tvdsName{{id.w[0], id.w[1]}}; }

// The id under key of a dictionary; false when none.
bool dictionaryEntry(const tvdsName& dictionary, const char* key, TvDbObjectId* id)
{
    TvDbObject* object = nullptr;
    if (tvdbOpenTvDbObject(&object, idOf(dictionary), tvdbForRead) != tvdbOk)
        return false;
    // The kind is checked before the cast, since the id may name some other object. The object is
    // closed on both outcomes.
    auto* d = object->isKindOf(TvDbDictionary::desc()) ? static_cast<TvDbDictionary*>(object) : nullptr;
    bool found = d != nullptr && d->getAt(key, id) == tvdbOk;
    object->close();
    return found;
}

// Makes an empty dictionary carrying the reference's data (the items after
// a (-3) marker, or the whole list) and puts it under key.
bool addEntry(const tvdsName& dictionary, const char* key, const tvResbuf* reference)
{
    tvResbuf* list = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    if (list == nullptr)
        return false;
    if (reference != nullptr) {
        // A marker of its own is built below, so the caller's is skipped. The items are copied,
        // and the reference stays the caller's to release.
        const tvResbuf* from = reference->code == TVG_XDATA ? reference->next : reference;
        tvResbuf* marker = tvutBuildList(TVG_XDATA, 0);
        list->next = marker;
        if (marker != nullptr)
            marker->next = tvutCopyList(from);
        // A null copy is a failure only when there was something to copy. The marker already hangs
        // on the list, so one release frees both.
        if (marker == nullptr || (from != nullptr && marker->next == nullptr)) {
            tvutRelRb(list);
            return false;
        }
    }
    tvdsName made{};
    int status = tvdbEntMakeX(list, &made);
    tvutRelRb(list);
    return status == TV_NORMAL && tvdbDictAdd(&dictionary, key, &made) == TV_NORMAL;
}

// Gives the entry's object new data in place.
bool setEntryData(const TvDbObjectId& entry, const tvResbuf* reference)
{
    const tvResbuf* from = reference->code == TVG_XDATA ? reference->next : reference;
    tvdsName name = nameOf(entry);
    tvResbuf* head = tvutBuildList(TVG_ENAME, &name, TVG_XDATA, 0);
    if (head == nullptr)
        return false;
    // head->next is the (-3) marker, so the copied data lands right behind it. A reference of a
    // marker alone is accepted and sends the marker with nothing after it.
    head->next->next = tvutCopyList(from);
    bool ok = (from == nullptr || head->next->next != nullptr) && tvdbEntMod(head) == TV_NORMAL;
    tvutRelRb(head);
    return ok;
}

// A new empty table under key of the named objects.
bool makeTable(const tvdsName& named, const char* key, tvdsName* table)
{
    tvResbuf* list = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    int status = list != nullptr ? tvdbEntMakeX(list, table) : TV_ERROR;
    tvutRelRb(list);
    return status == TV_NORMAL && tvdbDictAdd(&named, key, table) == TV_NORMAL;
}

// The table's id without making it.
bool existingTable(tvdsName* table)
{
    // Leaves *table untouched on failure. Reads and unbinds use this instead of tciTableId, so
    // that they do not create a table just by asking.
    tvdsName named{};
    TvDbObjectId id{};
    if (tvdbNamedObjDict(&named) != TV_NORMAL || !dictionaryEntry(named, tciTableKey, &id))
        return false;
    *table = nameOf(id);
    return true;
}

// The reference of a colour from the drawing. A zombie entry (its object
// erased) answers null with *zombie set.
tvResbuf* readReference(int colour, bool* zombie)
{
    *zombie = false;
    tvdsName table{};
    if (!existingTable(&table))
        return nullptr;
    char key[8];
    std::snprintf(key, sizeof key, "%d", colour);
    TvDbObjectId entry{};
    if (!dictionaryEntry(table, key, &entry))
        return nullptr;
    TvDbObject* object = nullptr;
    int status = tvdbOpenTvDbObject(&object, entry, tvdbForRead);
    // Only an erased object counts as a zombie; another open error reads like an unbound colour
    // and does not set off a rebuild.
    if (status != tvdbOk) {
        *zombie = status == tvdbWasErased;
        return nullptr;
    }
    tvResbuf* data = object->xData(finishApp);
    object->close();
    return data;
}

// Ends the life of a list that tciTableRead handed out with *release false, so callers must not
// hold such a list across later cache changes.
void cacheRelease(int slot)
{
    tvutRelRb(colourCache.list[slot]);
    colourCache.list[slot] = nullptr;
    colourCache.colour[slot] = -1;
}

}  // namespace

// ---- the reference ----------------------------------------------------------

tvResbuf* finishXdataBuild(const MaterialEntry* entry)
{
    // The application name has to be registered before data can be stored under it. The caller
    // releases the list this returns.
    if (ensureRegApp(finishApp) == 0)
        return nullptr;
    return tvutBuildList(TVG_XDATA,
                         TVG_XD_APP,
                         finishApp,
                         TVG_XD_CONTROL,
                         "{",
                         TVG_XD_INT16,
                         0,
                         TVG_XD_HANDLE,
                         entry != nullptr && entry->handle != nullptr ? entry->handle : "",
                         TVG_XD_CONTROL,
                         "}",
                         0);
}

// Finds the application's own section first, so lists with or without the (-3) marker both work.
// The search for a handle ends at the next application name, which keeps another application's
// handle from being taken. A null reference gives null.
MaterialEntry* materialOfReference(const tvResbuf* reference)
{
    const tvResbuf* item = reference;
    while (item != nullptr &&
           !(item->code == TVG_XD_APP && item->value.text != nullptr && std::strcmp(item->value.text, finishApp) == 0))
        item = item->next;
    for (item = item != nullptr ? item->next : nullptr; item != nullptr && item->code != TVG_XD_APP; item = item->next)
        if (item->code == TVG_XD_HANDLE)
            return materialByHandle(item->value.text);
    return nullptr;
}

// ---- the table ------------------------------------------------------------------

bool tciTableId(tvdsName* id)
{
    if (existingTable(id))
        return true;
    tvdsName named{};
    if (tvdbNamedObjDict(&named) != TV_NORMAL)
        return false;
    return makeTable(named, tciTableKey, id);
}

// With *release true the caller must free the list; with it false the list is null or belongs to
// the cache and must not be freed.
tvResbuf* tciTableRead(int colour, bool* release)
{
    *release = false;
    if (colour < 1 || colour > 255)
        return nullptr;
    if (colourCache.on)
        for (int slot = 0; slot < 2; ++slot)
            if (colourCache.colour[slot] == colour)
                return colourCache.list[slot];
    bool zombie = false;
    tvResbuf* list = readReference(colour, &zombie);
    // The rebuild leaves out entries whose object is erased, so this colour is unbound afterwards
    // and null is the right answer. Once past its early checks it also empties the cache and
    // switches it off until tciCacheOn is called again.
    if (zombie) {
        if (tciTableRecreate() == 0)
            printLine("Could not dezombify TCI table.\n");
        return nullptr;
    }
    // The cache takes the list over, even a null one, so an unbound colour is not looked up in the
    // drawing again while it stays in a slot.
    if (colourCache.on)
        tciCachePut(colour, list);
    else
        *release = list != nullptr;
    return list;
}

// A null reference unbinds the colour, and having nothing to remove counts as success. Otherwise a
// live entry gets new data in place, and a missing or dead one is added. The reference is copied
// and stays the caller's.
int tciTableWrite(int colour, const tvResbuf* reference)
{
    if (colour < 1 || colour > 255)
        return 0;
    // The cache must not answer the old binding.
    for (int slot = 0; slot < 2; ++slot)
        if (colourCache.colour[slot] == colour)
            cacheRelease(slot);
    char key[8];
    std::snprintf(key, sizeof key, "%d", colour);
    tvdsName table{};
    if (reference == nullptr) {
        if (!existingTable(&table))
            return 1;
        TvDbObjectId entry{};
        if (!dictionaryEntry(table, key, &entry))
            return 1;
        return tvdbDictRemove(&table, key) == TV_NORMAL ? 1 : 0;
    }
    if (!tciTableId(&table))
        return 0;
    TvDbObjectId entry{};
    if (dictionaryEntry(table, key, &entry)) {
        TvDbObject* object = nullptr;
        // Opened only to learn whether the object still exists; it is closed again before
        // setEntryData modifies it.
        if (tvdbOpenTvDbObject(&object, entry, tvdbForRead) == tvdbOk) {
            object->close();
            return setEntryData(entry, reference) ? 1 : 0;
        }
        // An entry whose object is gone is made anew.
        if (tvdbDictRemove(&table, key) != TV_NORMAL)
            return 0;
    }
    return addEntry(table, key, reference) ? 1 : 0;
}

// Copies the live references into memory, builds a second table under a temporary key and swaps it
// in by renaming. Until the swap the current table is untouched, so a failure while building costs
// no binding.
int tciTableRecreate()
{
    // Indexed by colour. Slot 0 stays null, and colours that are unbound or whose object is erased
    // stay null too, which is how they drop out of the new table.
    tvResbuf* references[colourIndexCount] = {};
    for (int c = 1; c < colourIndexCount; ++c) {
        bool zombie = false;
        references[c] = readReference(c, &zombie);
    }
    auto releaseAll = [&] {
        for (tvResbuf*& r : references) {
            tvutRelRb(r);
            r = nullptr;
        }
    };
    tvdsName named{};
    if (tvdbNamedObjDict(&named) != TV_NORMAL) {
        releaseAll();
        return 0;
    }
    // A table left half-made by an earlier attempt goes first.
    TvDbObjectId stale{};
    if (dictionaryEntry(named, rebuildKey, &stale))
        tvdbDictRemove(&named, rebuildKey);
    if (dictionaryEntry(named, retiredKey, &stale))
        tvdbDictRemove(&named, retiredKey);

    tvdsName fresh{};
    bool ok = makeTable(named, rebuildKey, &fresh);
    for (int c = 1; c < colourIndexCount && ok; ++c)
        if (references[c] != nullptr) {
            char key[8];
            std::snprintf(key, sizeof key, "%d", c);
            ok = addEntry(fresh, key, references[c]);
        }
    // addEntry made its own copies, so the lists can go whether or not the build succeeded.
    releaseAll();
    tciCacheClear();
    if (!ok) {
        tvdbDictRemove(&named, rebuildKey);
        return 0;
    }
    TvDbObjectId old{};
    const bool hadTable = dictionaryEntry(named, tciTableKey, &old);
    // The order is current to retired, new to current, then remove the retired one. The key must
    // be free before the new table can take it.
    if (hadTable && tvdbDictRename(&named, tciTableKey, retiredKey) != TV_NORMAL) {
        printLine("Could not remove old TCI table.\n");
        tvdbDictRemove(&named, rebuildKey);
        return 0;
    }
    if (tvdbDictRename(&named, rebuildKey, tciTableKey) != TV_NORMAL) {
        // The old table takes its place again: no binding is lost.
        if (hadTable)
            tvdbDictRename(&named, retiredKey, tciTableKey);
        tvdbDictRemove(&named, rebuildKey);
        return 0;
    }
    // The new table is already in use here although the result is 0. A retired table left behind
    // is removed at the start of the next rebuild.
    if (hadTable && tvdbDictRemove(&named, retiredKey) != TV_NORMAL) {
        printLine("Could not remove old TCI table.\n");
        return 0;
    }
    return 1;
}

// ---- the cache ----------------------------------------------------------------------

void tciCachePut(int colour, tvResbuf* list)
{
    // The older slot is released before it is overwritten, or its list would leak. Putting colours
    // 3, 5 and 7 leaves 7 in slot 0 and 5 in slot 1, with the list of 3 released.
    cacheRelease(1);
    colourCache.colour[1] = colourCache.colour[0];
    colourCache.list[1] = colourCache.list[0];
    colourCache.colour[0] = colour;
    colourCache.list[0] = list;
}

void tciCacheOn() { colourCache.on = true; }

void tciCacheClear()
{
    colourCache.on = false;
    cacheRelease(0);
    cacheRelease(1);
}

// ---- bindings ------------------------------------------------------------------------

int tciBindMaterialByName(int colour, const char* name)
{
    if (colour < 0 || colour > 255)
        return 0;
    int index = 0;
    MaterialEntry* entry = materialIndexByName(name, &index, nullptr);
    if (entry == nullptr)
        return 0;
    // For colour 0 only the name is checked; nothing is written to the table.
    if (colour == 0)
        return 1;
    tvResbuf* reference = finishXdataBuild(entry);
    if (reference == nullptr)
        return 0;
    int ok = tciTableWrite(colour, reference);
    tvutRelRb(reference);
    return ok;
}

int materialUnbindTci(int colour)
{
    if (colour < 0 || colour > 255)
        return 0;
    if (colour > 0)
        tciTableWrite(colour, nullptr);
    return 1;
}

MaterialEntry* materialBoundToColour(int colour)
{
    bool release = false;
    tvResbuf* list = tciTableRead(colour, &release);
    // The handle text lives in the list, so the material is looked up before the list is released.
    MaterialEntry* entry = materialOfReference(list);
    if (release)
        tvutRelRb(list);
    return entry;
}

int materialUnbindEntry(const MaterialEntry* entry)
{
    int count = 0;
    // Unbound colours answer null, so without the null test a null entry would match and count
    // each of them.
    for (int c = 1; c < colourIndexCount; ++c)
        if (materialBoundToColour(c) == entry && entry != nullptr) {
            materialUnbindTci(c);
            ++count;
        }
    return count;
}

// Searches the global material, then the bound colours, then the material list, and the first
// match wins. *index becomes 0, the colour, or materialIndexList plus the list position; position
// counts skipped entries too, so the second entry gives materialIndexList + 1. A name of
// materialNameSize characters or more matches nothing.
MaterialEntry* materialIndexByName(const char* name, int* index, const MaterialEntry* skip)
{
    *index = 0;
    if (name == nullptr)
        return nullptr;
    auto matches = [&](const MaterialEntry* e) {
        return e != nullptr && e != skip && std::strncmp(e->name, name, materialNameSize - 1) == 0 &&
               std::strlen(name) < materialNameSize;
    };
    const MaterialGlobals& g = materialGlobals();
    if (matches(g.global))
        return g.global;
    for (int c = 1; c < colourIndexCount; ++c) {
        MaterialEntry* e = materialBoundToColour(c);
        if (matches(e)) {
            *index = c;
            return e;
        }
    }
    int position = 0;
    for (MaterialEntry* e = g.list; e != nullptr; e = e->next, ++position)
        if (matches(e)) {
            *index = materialIndexList + position;
            return e;
        }
    return nullptr;
}
