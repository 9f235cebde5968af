// Material entries and the list with its index rules.
#include "drawingdata/materialentry.h"

#include <cstring>

#include "drawingdata/attachment.h"
#include "drawingdata/renderdata.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"

// Keeps the drawing's material entries in one shared set of globals, converts between an entry's
// plain fields and its full record, and translates entries to indexes and back. Index 0 is the
// global entry, those below materialIndexList are colour bindings, and the rest are list
// positions. materialEntryUnlink only takes an entry off the list; releasing it is left to
// materialEntryFree.
MaterialGlobals& materialGlobals() { return drawingData.materials; }

void materialEntrySetName(MaterialEntry* entry, const char* name)
{
    // Clearing first and copying one byte less than the size keeps the name terminated; a longer
    // name is cut, and null gives an empty one.
    std::memset(entry->name, 0, sizeof entry->name);
    if (name != nullptr)
        std::strncpy(entry->name, name, materialNameSize - 1);
}

// Clears next without relinking, so an entry still on the list would cut off those behind it.
void materialEntryReset(MaterialEntry** entry)
{
    MaterialEntry* e = *entry;
    e->name[0] = '\0';
    rendFreeNull(&e->handle);
    e->object = tvdsName{};
    e->flags = 0;
    e->next = nullptr;
    if (e->record == nullptr)
        e->record = materialRecordNew();
    materialSetDefaults(e->record);
    materialEntryFromRecord(e->record, e);
}

// Copies only channels whose flag bit is set; for the others, and for a null name, the entry keeps
// what it had.
int materialEntryFromRecord(const MaterialRecord* record, MaterialEntry* entry)
{
    if (record->name != nullptr)
        materialEntrySetName(entry, record->name);
    if ((record->flags & channelDiffuse) != 0) {
        for (int i = 0; i < 3; ++i)
            entry->colour[i] = record->diffuse.colour[i];
        entry->kd = record->diffuse.value;
    }
    if ((record->flags & channelAmbient) != 0)
        entry->ka = record->ambient.value;
    if ((record->flags & channelSpecular) != 0)
        entry->ks = record->specular.value;
    if ((record->flags & channelShininess) != 0) {
        double shininess = materialShininess(record);
        entry->roughness = record->shininess.value != 0.0f && shininess != 0.0 ? 1.0 / shininess : 0.0;
    }
    return 1;
}

int materialRecordFromEntry(const MaterialEntry* entry, MaterialRecord* record)
{
    strReplace(&record->name, entry->name);
    strReplace(&record->version, materialStorageForm);
    strReplace(&record->note, msgGet(56, 11));
    record->flags |= channelAmbient | channelDiffuse | channelSpecular | channelShininess;
    float colour[3];
    vec3FromDoubles(colour, entry->colour[0], entry->colour[1], entry->colour[2]);
    // One component of -1 is enough. Diffuse keeps the marker so the entity's colour is taken,
    // while ambient and specular get plain white.
    const bool someFromEntity = entry->colour[0] == -1.0 || entry->colour[1] == -1.0 || entry->colour[2] == -1.0;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    vec3Copy(record->diffuse.colour, colour);
    vec3Copy(record->ambient.colour, someFromEntity ? white : colour);
    vec3Copy(record->specular.colour, someFromEntity ? white : colour);
    record->ambient.value = static_cast<float>(entry->ka);
    record->diffuse.value = static_cast<float>(entry->kd);
    record->specular.value = static_cast<float>(entry->ks);
    // A roughness of 0 (an entry read from a record without shininess)
    // stands for no shininess, not an infinite one.
    record->shininess.value = entry->roughness != 0.0 ? static_cast<float>(1.0 / entry->roughness) : 0.0f;
    record->shininess.factor = 1.0f;
    return 1;
}

void materialEntryCopy(MaterialEntry* to, const MaterialEntry* from)
{
    // Copying onto itself would release the record before duplicating it.
    if (to == from)
        return;
    std::memcpy(to->name, from->name, sizeof to->name);
    if (from->handle != nullptr)
        strReplace(&to->handle, from->handle);
    to->object = from->object;
    to->flags = from->flags;
    to->ka = from->ka;
    to->kd = from->kd;
    to->ks = from->ks;
    to->roughness = from->roughness;
    std::memcpy(to->colour, from->colour, sizeof to->colour);
    materialRecordRelease(&to->record);
    to->record = materialRecordDup(from->record);
}

// A successful lookup also copies the entry into the working one and makes its index current; an
// entry without entryKept counts as not found and changes neither.
MaterialEntry* materialEntryFind(const char* name)
{
    int index = 0;
    MaterialEntry* entry = materialIndexByName(name, &index, nullptr);
    if (entry == nullptr || (entry->flags & entryKept) == 0)
        return nullptr;
    MaterialGlobals& g = materialGlobals();
    if (g.working != nullptr)
        materialEntryCopy(g.working, entry);
    g.currentIndex = index;
    return entry;
}

// Colour bindings win over list positions: a listed entry also bound to colour 3 yields 3. A
// result of 0 also covers null and entries found in neither place.
int materialEntryIndex(const MaterialEntry* entry)
{
    if (entry == nullptr)
        return 0;
    for (int c = 1; c < colourIndexCount; ++c)
        if (materialBoundToColour(c) == entry)
            return c;
    int position = 0;
    for (const MaterialEntry* e = materialGlobals().list; e != nullptr; e = e->next, ++position)
        if (e == entry)
            return materialIndexList + position;
    return 0;
}

MaterialEntry* materialEntryByIndex(int index)
{
    if (index < 0)
        return nullptr;
    if (index == 0)
        return materialGlobals().global;
    if (index < materialIndexList)
        return materialBoundToColour(index);
    MaterialEntry* e = materialGlobals().list;
    // materialIndexList + 2 takes two steps to the third entry; an index past the end gives null.
    for (int i = materialIndexList; e != nullptr && i < index; ++i)
        e = e->next;
    return e;
}

MaterialEntry* materialEntryNewLast()
{
    auto* entry = static_cast<MaterialEntry*>(zeroAlloc(sizeof(MaterialEntry)));
    entry->record = materialRecordNew();
    // Must come before linking, as the reset clears next.
    materialEntryReset(&entry);
    MaterialGlobals& g = materialGlobals();
    // Walks to the real end, because after an unlink g.last may be the global entry instead of the
    // tail.
    MaterialEntry** link = &g.list;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
    g.last = entry;
    return entry;
}

// A roughness of 0.25 gives 4; anything below 0.001, zero and negatives included, gives the cap of
// 1000.
double roughnessToShininess(double roughness) { return roughness >= 0.001 ? 1.0 / roughness : 1000.0; }

// Nulls the caller's pointer but does not touch the list, so a listed entry has to be unlinked
// first.
void materialEntryFree(MaterialEntry** entry)
{
    if (entry == nullptr || *entry == nullptr)
        return;
    MaterialEntry* e = *entry;
    *entry = nullptr;
    materialRecordRelease(&e->record);
    rendFreeNull(&e->handle);
    rendFree(e);
}

MaterialEntry* materialByHandle(const char* handle)
{
    if (handle == nullptr)
        return nullptr;
    for (MaterialEntry* e = materialGlobals().list; e != nullptr; e = e->next)
        if ((e->flags & entryKept) != 0 && e->handle != nullptr && std::strcmp(e->handle, handle) == 0)
            return e;
    return nullptr;
}

bool materialEntryUnlink(MaterialEntry* entry)
{
    MaterialGlobals& g = materialGlobals();
    if (entry == nullptr || entry == g.global)
        return false;
    for (MaterialEntry** link = &g.list; *link != nullptr; link = &(*link)->next)
        if (*link == entry) {
            *link = entry->next;
            entry->next = nullptr;
            // The fallback is the global entry, not the predecessor in the list.
            if (g.last == entry)
                g.last = g.global;
            return true;
        }
    return false;
}

void materialListFree() { materialGlobalsFree(materialGlobals()); }

void materialGlobalsFree(MaterialGlobals& g)
{
    MaterialEntry* e = g.list;
    while (e != nullptr) {
        // The successor is saved first, since materialEntryFree releases the entry and nulls e.
        MaterialEntry* next = e->next;
        materialEntryFree(&e);
        e = next;
    }
    materialEntryFree(&g.working);
    g = MaterialGlobals{};
}
