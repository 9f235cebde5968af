/*
 * Creates and frees mapping records in memory and stores them on drawing entities as extended
 * data. Writing and clearing share one path: the application name is registered first, a list of
 * extended data is built, and that list is joined to the entity's name and handed to the host. The
 * joining step takes over the list it is given and releases it whether or not the host accepts the
 * change.
 */
#include "pipeline/mappingrecord.h"

#include <cstring>

#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

// Stores the extended data that follow the list's (-3) marker on the
// entity.
int storeOnEntity(const tvdsName* entity, tvResbuf* xdata)
{
    tvResbuf* head = tvutBuildList(TVG_ENAME, entity, 0);
    if (head == nullptr) {
        tvutRelRb(xdata);
        return TV_ERROR;
    }
    // Once linked, the data belong to the head, so the single release after the modification frees
    // the whole chain.
    head->next = xdata;
    int status = tvdbEntMod(head);
    tvutRelRb(head);
    return status == TV_NORMAL ? TV_NORMAL : TV_ERROR;
}

void ensureMappingApp()
{
    if (ensureRegApp(mappingApp) == 0)
        abortToRecoveryPoint();
}

}  // namespace

MappingRecord* mappingRecordNew()
{
    // The permission to fail covers just this allocation, and the previous setting is put back
    // before the result is looked at.
    const bool before = mayFail();
    setMayFail(true);
    void* block = rendMalloc(sizeof(MappingRecord));
    setMayFail(before);
    if (block == nullptr)
        reportInternalError(msgGet(56, 20));
    std::memset(block, 0, sizeof(MappingRecord));
    return static_cast<MappingRecord*>(block);
}

int mappingRecordFree(MappingRecord** record)
{
    if (record == nullptr || *record == nullptr)
        return 1;
    MappingRecord* r = *record;
    *record = nullptr;
    // The next pointer is read before the node that holds it is freed.
    for (MappingPair* p = r->pairs; p != nullptr;) {
        MappingPair* next = p->next;
        rendFree(p);
        p = next;
    }
    for (Projector* p = r->projectors; p != nullptr;) {
        Projector* next = p->next;
        projectorFree(p);
        p = next;
    }
    rendFreeNull(&r->name);
    rendFreeNull(&r->materialName);
    materialAuxBlockFree(&r->options);
    rendFree(r);
    return 1;
}

int entityMappingClear(const tvdsName* entity)
{
    ensureMappingApp();
    // The application name with no data after it is what makes the host drop that application's
    // extended data.
    tvResbuf* xdata = tvutBuildList(TVG_XDATA, TVG_XD_APP, mappingApp, 0);
    return storeOnEntity(entity, xdata);
}

int entityMappingWrite(const tvdsName* entity, const MappingRecord* record)
{
    ensureMappingApp();
    tvResbuf* xdata = xdataWriteMapping(record);
    if (xdata == nullptr)
        return TV_ERROR;
    return storeOnEntity(entity, xdata);
}
