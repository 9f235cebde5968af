// Resolving an entity's material in the fixed order (attached, colour,
// layer, global, then the inserts around it), the layer cache, and
// attaching materials to entities and layers.
#include "drawingdata/attachment.h"

#include <cstring>

#include "drawingdata/mapping.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/viewrecords.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

// Finds the material that applies to an entity, and stores or removes the references behind it.
// materialEntryForEntity tries the sources one after another, each helper answering null when it
// has nothing, and if only the global material is left it asks the same question for the inserts
// around the entity. Layer references are read through a cache of two layers held in layerCache,
// which is in use between layerMaterialCacheOn and layerMaterialCacheClear. Attaching to or
// detaching from a layer clears it after storing, because its lists would otherwise show the old
// reference.
struct LayerCache {
    bool on = false;
    char* name[2] = {nullptr, nullptr};
    // A slot owns its name and its list. A name with a null list is a valid entry: it remembers
    // that the layer has no reference, or does not exist.
    tvResbuf* list[2] = {nullptr, nullptr};
} layerCache;

// The fallback through the containing inserts runs once at a time.
bool fallbackRunning = false;

void layerSlotRelease(int slot)
{
    rendFreeNull(&layerCache.name[slot]);
    tvutRelRb(layerCache.list[slot]);
    layerCache.list[slot] = nullptr;
}

const tvResbuf* finishApps()
{
    // Made once: a render reads every entity's reference through it.
    static const tvResbuf apps = [] {
        tvResbuf r{};
        r.code = TVT_STR;
        r.value.text = const_cast<char*>(finishApp);
        return r;
    }();
    return &apps;
}

// The layer record's entity name; false when there is no such layer.
bool layerRecord(const char* layer, tvdsName* record)
{
    return layer != nullptr && tvdbTblObjName("LAYER", layer, record) == TV_NORMAL;
}

// The reference (or the application alone, which removes it) stored on
// the entity.
bool storeReference(const tvdsName* entity, tvResbuf* xdata)
{
    // Takes over xdata and releases it on every path. Once it is linked behind the entity name,
    // releasing head frees both, so it must not be released again.
    tvResbuf* head = tvutBuildList(TVG_ENAME, entity, 0);
    if (head == nullptr || xdata == nullptr) {
        tvutRelRb(head);
        tvutRelRb(xdata);
        return false;
    }
    head->next = xdata;
    const bool ok = tvdbEntMod(head) == TV_NORMAL;
    tvutRelRb(head);
    return ok;
}

// The same on a table record, whose extended data the host takes through
// the record's object.
bool storeOnRecord(const tvdsName* record, tvResbuf* xdata)
{
    if (xdata == nullptr)
        return false;
    TvDbObject* object = nullptr;
    bool ok = tvdbOpenTvDbObject(&object, TvDbObjectId{{record->w[0], record->w[1]}}, tvdbForWrite) == tvdbOk;
    if (ok) {
        // setXData is given the list from the application name on, so a leading TVG_XDATA node is
        // skipped; the release below still starts from the true head.
        ok = object->setXData(xdata->code == TVG_XDATA ? xdata->next : xdata) == tvdbOk;
        object->close();
    }
    tvutRelRb(xdata);
    return ok;
}

tvResbuf* referenceOrDetach(const MaterialEntry* entry)
{
    if (entry != nullptr)
        return finishXdataBuild(entry);
    return tvutBuildList(TVG_XDATA, TVG_XD_APP, finishApp, 0);
}

}  // namespace

// ---- the layer cache ------------------------------------------------------------

void layerMaterialCacheOn() { layerCache.on = true; }

void layerMaterialCacheClear()
{
    // Clearing also switches the cache off, so layers are read afresh until layerMaterialCacheOn
    // is called again.
    layerCache.on = false;
    layerSlotRelease(0);
    layerSlotRelease(1);
}

// The caller releases the list only when *release is true. A cached list belongs to the cache and
// lasts only until its slot is reused or the cache is cleared, so it must not be kept across reads
// of other layers.
tvResbuf* layerReferenceRead(const char* layer, bool* release)
{
    *release = false;
    if (layer == nullptr)
        return nullptr;
    if (layerCache.on)
        for (int slot = 0; slot < 2; ++slot)
            if (layerCache.name[slot] != nullptr && std::strcmp(layerCache.name[slot], layer) == 0)
                return layerCache.list[slot];
    tvResbuf* list = nullptr;
    tvdsName record{};
    if (layerRecord(layer, &record)) {
        list = tvdbEntGetX(&record, finishApps());
    }
    if (layerCache.on) {
        // The older slot is emptied and takes over the pointers of slot 0, which is then
        // overwritten without a release. A hit does not reorder the slots: after reading A, B, A
        // and C it is A that has gone, while B and C remain.
        layerSlotRelease(1);
        layerCache.name[1] = layerCache.name[0];
        layerCache.list[1] = layerCache.list[0];
        layerCache.name[0] = rendStrDup(layer);
        layerCache.list[0] = list;
    } else {
        *release = list != nullptr;
    }
    return list;
}

// ---- resolution -------------------------------------------------------------------

MaterialEntry* globalMaterial() { return materialGlobals().global; }

// colour is read and written: colourByLayer is replaced by the layer's own colour, so the caller
// sees the index that was looked up. When null is returned, kind is foundGlobal.
MaterialEntry* materialByColour(int* colour, const char* layer, int* kind)
{
    if (kind != nullptr)
        *kind = foundGlobal;
    if (*colour == colourByLayer && layer != nullptr)
        if (tvResbuf* record = tvdbTblSearch("LAYER", layer, 0)) {
            for (const tvResbuf* item = record; item != nullptr; item = item->next)
                if (item->code == TVG_COLOR)
                    *colour = item->value.i16;
            tvutRelRb(record);
        }
    MaterialEntry* entry = materialBoundToColour(*colour);
    if (entry != nullptr && kind != nullptr)
        *kind = foundByColour;
    return entry;
}

MaterialEntry* materialByLayer(const char* layer, int* kind)
{
    if (kind != nullptr)
        *kind = foundGlobal;
    if (layer == nullptr)
        return nullptr;
    bool release = false;
    tvResbuf* list = layerReferenceRead(layer, &release);
    MaterialEntry* entry = materialOfReference(list);
    if (release)
        tvutRelRb(list);
    if (entry != nullptr && kind != nullptr)
        *kind = foundByLayer;
    return entry;
}

MaterialEntry* materialAttached(const tvdsName* entity, int* kind)
{
    if (kind != nullptr)
        *kind = foundGlobal;
    tvResbuf* list = tvdbEntGetX(entity, finishApps());
    MaterialEntry* entry = materialOfReference(list);
    tvutRelRb(list);
    if (entry != nullptr && kind != nullptr)
        *kind = foundAttached;
    return entry;
}

MaterialEntry* materialEntryForEntity(const tvdsName* entity, int* kind, int colour, const char* layer, int checkEntity)
{
    int found = foundGlobal;
    MaterialEntry* entry = nullptr;
    if (checkEntity != 0)
        entry = materialAttached(entity, &found);
    if (entry == nullptr)
        entry = materialByColour(&colour, layer, &found);
    if (entry == nullptr)
        entry = materialByLayer(layer, &found);
    if (entry == nullptr) {
        entry = globalMaterial();
        found = foundGlobal;
    }
    // The flag stops the call for an insert from starting a walk of its own, which would go
    // through the same inserts again without end. If the entity has nothing, insert 0 has nothing
    // and insert 1 has a layer material, the result is that material with foundByLayer. If no
    // insert has one, the global entry stands.
    if (found == foundGlobal && !fallbackRunning) {
        fallbackRunning = true;
        ScopeGuard done([] { fallbackRunning = false; });
        for (int n = 0;; ++n) {
            const CalloutViewRecord* container = viewRecordByIndex(n);
            if (container == nullptr)
                break;
            int containerFound = foundGlobal;
            MaterialEntry* e = materialEntryForEntity(
                &container->key, &containerFound, container->colour, container->layer, container->nested);
            if (containerFound != foundGlobal) {
                entry = e;
                found = containerFound;
                break;
            }
        }
    }
    if (kind != nullptr)
        *kind = found;
    return entry;
}

MaterialRecord* materialForEntity(const tvdsName* entity, int* kind, int colour, const char* layer, int checkEntity)
{
    MaterialEntry* entry = materialEntryForEntity(entity, kind, colour, layer, checkEntity);
    return entry != nullptr ? entry->record : nullptr;
}

// ---- attaching ------------------------------------------------------------------------

int materialAttachToEntity(const tvdsName* entity, const MappingRecord* mapping)
{
    // Without a material name the stored reference is left alone and only the mapping is written.
    if (mapping != nullptr && mapping->materialName != nullptr) {
        int index = 0;
        MaterialEntry* entry = materialIndexByName(mapping->materialName, &index, nullptr);
        if (entry == nullptr || !storeReference(entity, finishXdataBuild(entry)))
            return 3;
    }
    return entityMappingWrite(entity, mapping) == TV_NORMAL ? 1 : 3;
}

int materialAttachToLayer(const char* layer, const char* material)
{
    int index = 0;
    MaterialEntry* entry = materialIndexByName(material, &index, nullptr);
    tvdsName record{};
    if (entry == nullptr || !layerRecord(layer, &record))
        return 0;
    tvResbuf* reference = finishXdataBuild(entry);
    if (reference == nullptr)
        return 0;
    if (!storeOnRecord(&record, reference)) {
        // The layer keeps what it had: the caller hears of the failure.
        msgPrint(56, 25, layer);
        return 0;
    }
    layerMaterialCacheClear();
    return 1;
}

int materialDetachFromLayer(const char* layer)
{
    tvdsName record{};
    // The application has to be registered before its bare name can be stored, and storing that
    // name alone is what removes the reference.
    if (!layerRecord(layer, &record) || ensureRegApp(finishApp) == 0)
        return 0;
    const bool ok = storeOnRecord(&record, referenceOrDetach(nullptr));
    layerMaterialCacheClear();
    return ok ? 1 : 0;
}

tvResbuf* materialTcisOf(const char* material)
{
    int index = 0;
    MaterialEntry* entry = materialIndexByName(material, &index, nullptr);
    if (entry == nullptr)
        return nullptr;
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    // Entries are compared by address. Colours come out in ascending order; a node that cannot be
    // built is left out and the list stays properly ended.
    for (int c = 1; c < colourIndexCount; ++c)
        if (materialBoundToColour(c) == entry)
            if ((*tail = tvutBuildList(TVT_SHORT, c, 0)) != nullptr)
                tail = &(*tail)->next;
    return head;
}

tvResbuf* materialLayersOf(const char* material)
{
    int index = 0;
    MaterialEntry* entry = materialIndexByName(material, &index, nullptr);
    if (entry == nullptr)
        return nullptr;
    tvResbuf* head = nullptr;
    for (tvResbuf* layer = tvdbTblNext("LAYER", 1); layer != nullptr; layer = tvdbTblNext("LAYER", 0)) {
        const char* name = nullptr;
        for (const tvResbuf* item = layer; item != nullptr; item = item->next)
            if (item->code == TVG_NAME)
                name = item->value.text;
        if (name != nullptr && materialByLayer(name, nullptr) == entry)
            if (tvResbuf* item = tvutBuildList(TVT_STR, name, 0)) {
                // Each node goes in front, so the names come out in reverse table order: layers A,
                // B and C give C, B, A. name points into the layer record, which is why that is
                // released last.
                item->next = head;
                head = item;
            }
        tvutRelRb(layer);
    }
    return head;
}
