// Material objects in the drawing, the list kept in step with them, and
// the set-up of the materials when a drawing is prepared.
#include "drawingdata/materialstorage.h"

#include <cstring>

#include "drawingdata/attachment.h"
#include "drawingdata/materialxdata.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "drawingdata/shaderinserts.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Keeps the in-memory material list and the drawing's objects in step. An entry's handle leads to
// its object, whose extended data holds the record. Reading turns that data into a MaterialRecord,
// while making and rewriting append what xdataWriteMaterial builds to an entity list. The
// functions share the state behind materialGlobals(): the list, the global entry that heads it,
// the current entry and a working entry for additions. materialsInitDrawing sets up the global and
// working entries. Most functions that return a status give 1 for success and 3 for failure, but
// materialsInitDrawing gives 0 when it fails.
tvResbuf* appsOf(const char* app) { return tvutBuildList(TVT_STR, app, 0); }

// How deleting an entry's object went.
enum DeleteOutcome {
    deleteDone,
    // The entry has no handle, or its handle no longer leads to an object.
    deleteObjectGone,
    // The object was found, but the drawing would not delete it, so the entry still has something
    // to stand for.
    deleteRefused,
};

DeleteOutcome deleteEntryObject(MaterialEntry* entry)
{
    tvdsName object{};
    if (entry->handle == nullptr || tvdbHandEnt(entry->handle, &object) != TV_NORMAL) {
        reportHostErrno();
        return deleteObjectGone;
    }
    if (tvdbEntDel(&object) != TV_NORMAL) {
        reportHostErrno();
        return deleteRefused;
    }
    return deleteDone;
}

// Unbinds, unlinks and frees an entry of the list (never the global one).
void dropEntry(MaterialEntry* entry)
{
    MaterialGlobals& g = materialGlobals();
    if (entry == nullptr || entry == g.global)
        return;
    // Compared now because the entry is freed below. Without the reset that follows, g.last would
    // point to freed memory.
    const bool wasLast = g.last == entry;
    materialUnbindEntry(entry);
    materialEntryUnlink(entry);
    materialEntryFree(&entry);
    if (wasLast) {
        g.last = g.global;
        g.currentIndex = 0;
    }
}

// Finding the handle is not enough: the entity's list must be obtainable too.
bool objectReadable(const MaterialEntry* entry)
{
    tvdsName object{};
    if (entry->handle == nullptr || tvdbHandEnt(entry->handle, &object) != TV_NORMAL)
        return false;
    tvResbuf* list = tvdbEntGet(&object);
    tvutRelRb(list);
    return list != nullptr;
}

// The handle (group 5) of an entity's list, or null.
const char* handleOf(const tvResbuf* list)
{
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_HANDLE)
            return item->value.text;
    return nullptr;
}

}  // namespace

// Looks up the object and asks for its list with the data of materialApp. The entity is set as
// soon as the handle is found, so it can hold a name even when null is returned.
tvResbuf* materialObjectList(const char* handle, tvdsName* entity)
{
    tvdsName found{};
    if (handle == nullptr || tvdbHandEnt(handle, &found) != TV_NORMAL) {
        msgPrint(56, 13, handle != nullptr ? handle : "");
        return nullptr;
    }
    if (entity != nullptr)
        *entity = found;
    tvResbuf* apps = appsOf(materialApp);
    tvResbuf* list = tvdbEntGetX(&found, apps);
    tvutRelRb(apps);
    if (list == nullptr) {
        reportHostErrno();
        msgPrint(56, 14, handle, materialApp);
    }
    return list;
}

// With a list given, handle and entity are not used and the entity stays as it was. Without one,
// the list is fetched through materialObjectList.
int materialObjectRead(const char* handle, tvdsName* entity, MaterialRecord** record, const tvResbuf* list)
{
    tvResbuf* own = nullptr;
    if (list == nullptr) {
        own = materialObjectList(handle, entity);
        if (own == nullptr)
            return 3;
        list = own;
    }
    // Only a list fetched here is released; own stays null for a caller's list, which remains the
    // caller's.
    ScopeGuard release([&] { tvutRelRb(own); });
    const tvResbuf* item = list;
    // The reader starts at the extended data, so the entity's ordinary groups are skipped. A list
    // without such data ends in 3 before a record is made.
    while (item != nullptr && item->code != TVG_XDATA)
        item = item->next;
    if (item == nullptr)
        return 3;
    if (*record == nullptr)
        *record = materialRecordNew();
    return materialRead(item, *record);
}

// Makes the insert for the entry's record and stores the new object's name and handle in the
// entry. The block must exist first, since the insert refers to it.
int materialObjectCreate(MaterialEntry* entry)
{
    ensureBlockDef(globalMaterialBlock);
    double origin[3];
    wcsOriginInUcs(origin);
    tvResbuf* list = tvutBuildList(TVT_DXF0,
                                   "INSERT",
                                   TVG_NAME,
                                   globalMaterialBlock,
                                   TVG_LAYER,
                                   renderLayer,
                                   TVG_POINT,
                                   origin,
                                   TVG_COLOR,
                                   1,
                                   TVG_SPACE,
                                   0,
                                   0);
    if (list == nullptr)
        reportInternalError(msgGet(56, 15));
    ScopeGuard release([&] { tvutRelRb(list); });
    tvResbuf* xdata = xdataWriteMaterial(entry->record);
    if (xdata == nullptr)
        reportInternalError(msgGet(56, 16));
    // The data is hung on the end of the entity groups, so the one release of list covers both
    // chains.
    tvResbuf* tail = list;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = xdata;
    if (tvdbEntMake(list) != TV_NORMAL) {
        reportHostErrno();
        reportInternalError(msgGet(56, 17));
    }
    tvdsName made{};
    // tvdbEntMake gives back only a status, so the new entity is fetched as the last one in the
    // drawing. This has to come before anything else is added.
    tvdbEntLast(&made);
    tvResbuf* madeList = tvdbEntGet(&made);
    const char* handle = handleOf(madeList);
    if (handle == nullptr) {
        tvutRelRb(madeList);
        reportInternalError(msgGet(56, 18));
    }
    entry->object = made;
    // The handle text lies inside madeList, so it is copied before that list is released.
    strReplace(&entry->handle, handle);
    tvutRelRb(madeList);
    return 1;
}

// The handle decides: an entry that has one gets its object rewritten, an entry without one gets a
// new object.
int materialObjectStore(MaterialEntry* entry)
{
    if (entry == nullptr)
        return 3;
    if (entry->handle != nullptr)
        return materialObjectRewrite(entry->record, entry->handle, &entry->object);
    return materialObjectCreate(entry);
}

// Sends a list of just the entity name and the new extended data. The entity is set once the
// handle is found, even if a later step returns 3.
int materialObjectRewrite(const MaterialRecord* record, const char* handle, tvdsName* entity)
{
    const char* name = record != nullptr && record->name != nullptr ? record->name : "";
    tvdsName found{};
    int status = tvdbHandEnt(handle, &found);
    if (status != TV_NORMAL) {
        msgPrint(56, 8, handle, name, status);
        return 3;
    }
    if (entity != nullptr)
        *entity = found;
    tvResbuf* head = tvutBuildList(TVG_ENAME, &found, 0);
    // Fetched only to prove that the object can be read; its contents are not used.
    tvResbuf* current = tvdbEntGet(&found);
    if (current == nullptr || head == nullptr) {
        tvutRelRb(head);
        msgPrint(56, 9, handle, name);
        return 3;
    }
    tvutRelRb(current);
    ScopeGuard release([&] { tvutRelRb(head); });
    // Joined to head at once, so the guard releases the data with it. A null record gives null
    // here and ends in 3 without changing the object.
    head->next = xdataWriteMaterial(record);
    if (head->next == nullptr || tvdbEntMod(head) != TV_NORMAL) {
        msgPrint(56, 10, name);
        return 3;
    }
    return 1;
}

// Returns the list head to go on with: the caller's own when nothing was dropped, otherwise
// g.list. An entry whose object is already gone stays in the list here, unlike in
// materialDeleteByName.
MaterialEntry* materialEntityDelete(MaterialEntry* entry, MaterialEntry* list)
{
    MaterialGlobals& g = materialGlobals();
    if (entry == nullptr || entry == g.global)
        return list;
    if (deleteEntryObject(entry) != deleteDone)
        return list;
    dropEntry(entry);
    g.last = g.global;
    return g.list;
}

int materialDeleteByName(const MaterialRecord* record)
{
    if (record == nullptr || record->name == nullptr)
        return 3;
    MaterialGlobals& g = materialGlobals();
    int index = 0;
    MaterialEntry* entry = materialIndexByName(record->name, &index, nullptr);
    // The global material is never deleted.
    if (entry == nullptr || entry == g.global)
        return 3;
    switch (deleteEntryObject(entry)) {
    // The object is still in the drawing, so its entry stays as well.
    case deleteRefused: return 3;
    case deleteDone:
    case deleteObjectGone:
        // An entry whose object is gone goes as the purge would take it.
        dropEntry(entry);
        g.last = g.global;
        return 1;
    }
    return 3;
}

// Drops the entries marked entryKept whose object can no longer be read. Entries without the mark
// are not checked and stay.
void materialListPurge()
{
    MaterialGlobals& g = materialGlobals();
    MaterialEntry* e = g.list;
    while (e != nullptr) {
        // Taken before dropEntry, which frees e.
        MaterialEntry* next = e->next;
        if (e != g.global && (e->flags & entryKept) != 0 && !objectReadable(e))
            dropEntry(e);
        e = next;
    }
}

// Copies the records of kept entries that pass materialEntryCheckEntity, in list order: from A, B,
// C with B not kept come A, C. The copies belong to the caller, who frees them with
// materialRecordListFree.
MaterialRecordNode* materialListCollect()
{
    MaterialRecordNode* head = nullptr;
    MaterialRecordNode** tail = &head;
    MaterialEntry* e = materialGlobals().list;
    while (e != nullptr) {
        MaterialEntry* next = e->next;
        if ((e->flags & entryKept) != 0 && materialEntryCheckEntity(e) == 0) {
            auto* node = static_cast<MaterialRecordNode*>(zeroAlloc(sizeof(MaterialRecordNode)));
            node->record = materialRecordDup(e->record);
            *tail = node;
            // tail points to the link to fill next, so the first node needs no special case.
            tail = &node->next;
        }
        e = next;
    }
    return head;
}

void materialRecordListFree(MaterialRecordNode** list)
{
    MaterialRecordNode* n = *list;
    *list = nullptr;
    while (n != nullptr) {
        MaterialRecordNode* next = n->next;
        materialRecordRelease(&n->record);
        rendFree(n);
        n = next;
    }
}

// Puts a copy of the record into the list: an entry of the same name takes it over, otherwise it
// goes through the working entry and is appended. The caller keeps its record.
int materialRecordToEntry(const MaterialRecord* record)
{
    if (record == nullptr)
        return 3;
    MaterialGlobals& g = materialGlobals();
    char name[materialNameSize] = {};
    // The zeroed buffer and the limit of one less than its size keep the name terminated. A longer
    // name is looked up in its cut form, a null one as an empty text.
    if (record->name != nullptr)
        std::strncpy(name, record->name, materialNameSize - 1);
    int index = 0;
    if (MaterialEntry* entry = materialIndexByName(name, &index, nullptr)) {
        g.last = entry;
        materialRecordRelease(&entry->record);
        entry->record = materialRecordDup(record);
        // The entry's values follow the new record, and the drawing keeps it.
        materialEntryFromRecord(entry->record, entry);
        materialEntryToShaderBlock(entry);
        return 1;
    }
    if (g.working == nullptr) {
        g.working = static_cast<MaterialEntry*>(zeroAlloc(sizeof(MaterialEntry)));
        g.working->record = materialRecordNew();
    }
    materialEntryReset(&g.working);
    materialRecordRelease(&g.working->record);
    g.working->record = materialRecordDup(record);
    materialEntryFromRecord(g.working->record, g.working);
    // A material that could not be put into the drawing is no success.
    return materialEntryAppend() != 0 ? 1 : 3;
}

// Registers the application names first, since the material data is stored under one of them, then
// rebuilds the global entry, ties it to its insert and converts the shader inserts. Returns 0 if a
// registration fails, before any entry is touched.
int materialsInitDrawing()
{
    if (ensureRegApp(finishApp) == 0 || ensureRegApp(materialApp) == 0 || ensureRegApp(globalMaterialBlock) == 0) {
        msgPrint(47, 8);
        return 0;
    }
    MaterialGlobals& g = materialGlobals();
    if (g.global == nullptr) {
        // The global entry heads the list; a list without it is no list.
        materialListFree();
        g.global = static_cast<MaterialEntry*>(zeroAlloc(sizeof(MaterialEntry)));
        g.list = g.global;
    }
    if (g.working == nullptr)
        g.working = static_cast<MaterialEntry*>(zeroAlloc(sizeof(MaterialEntry)));
    materialEntryReset(&g.working);
    MaterialEntry* global = g.global;
    MaterialEntry* rest = global->next;
    // The reset unlinks the entry and can end the call (its record's
    // defaults are checked allocations): the list's other entries are
    // linked again whichever way it ends.
    ScopeGuard relink([global, rest] { global->next = rest; });
    materialEntryReset(&global);
    // Run now rather than at the end of the scope, because the later steps need the whole list.
    relink.run();
    materialEntrySetName(global, msgGet(47, 6));
    global->flags |= entryKept;

    // The drawing's LMV_GLOBAL insert, or a new one.
    tvdsName inserts{};
    bool found = false;
    if (ssgetBlocks(globalMaterialBlock, &inserts) != 0) {
        // The handle's copy is a checked allocation: the set and the
        // insert's list are let go when it ends the call.
        ScopeGuard release([&inserts] { tvedSSFree(&inserts); });
        int32_t length = 0;
        tvedSSLength(&inserts, &length);
        tvdsName first{};
        // Only the first insert of the set is used, and it counts as found only when its list
        // yields a handle.
        if (length > 0 && tvedSSName(&inserts, 0, &first) == TV_NORMAL) {
            tvResbuf* list = tvdbEntGet(&first);
            ScopeGuard releaseList([&list] { tvutRelRb(list); });
            if (const char* handle = handleOf(list)) {
                global->object = first;
                strReplace(&global->handle, handle);
                found = true;
            }
            releaseList.run();
        }
        release.run();
    }
    // Three cases: with no insert, the entry's values become the record of a new one; a readable
    // insert supplies the values; an unreadable one is given the defaults.
    if (!found) {
        materialRecordFromEntry(global, global->record);
        strReplace(&global->record->name, global->name);
        strReplace(&global->record->note, msgGet(56, 12));
        materialObjectCreate(global);
    } else if (materialObjectRead(global->handle, &global->object, &global->record, nullptr) == 1) {
        strReplace(&global->record->name, global->name);
        materialEntryFromRecord(global->record, global);
    } else {
        msgPrint(56, 19, global->name);
        materialSetDefaults(global->record);
        materialRecordFromEntry(global, global->record);
        // The handle was set when the insert was found, so this rewrites that insert and makes no
        // second one.
        materialObjectStore(global);
    }
    tciBindMaterialByName(0, global->name);

    shaderBlockRefresh();
    msgPrint(47, 2);
    shaderInsertsConvertAll();
    msgPrint(47, 4);
    g.last = g.global;
    return 1;
}
