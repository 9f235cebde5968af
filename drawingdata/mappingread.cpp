// Reading an entity's mapping record, its own or the one of a containing
// insert that applies when the entity is rendered.
#include <cstring>

#include "drawingdata/mapping.h"
#include "drawingdata/materialxdata.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/viewrecords.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"
#include "shell/xdata.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

void* allocChecked(std::size_t size)
{
    const bool before = mayFail();
    setMayFail(true);
    void* block = rendMalloc(size);
    setMayFail(before);
    if (block == nullptr) {
        reportHostErrno();
        reportInternalError(msgGet(57, 1));
    }
    std::memset(block, 0, size);
    return block;
}

void inProjector(XdIn& in, Projector* p)
{
    xdInt32(in, &p->value);
    // Whatever material was read last: the flags are read when stored.
    xdInPlacementGroup(in, &p->u, &p->v, &p->rotation, &p->flags, placementFlagsIfStored);
    if (!xdOpen(in))
        return;
    for (float& e : p->matrix)
        xdReal(in, &e);
    std::int16_t kind = 0;
    if (xdInt16(in, &kind))
        p->mapKind = kind;
    if (xdOpen(in)) {
        if (!xdIsClose(in.item)) {
            p->procedural = static_cast<ProjectorProcedural*>(zeroAlloc(sizeof(ProjectorProcedural)));
            xdText(in, &p->procedural->className);
            xdInExtensionList(in, &p->procedural->extensions);
        }
        xdClose(in);
    }
    std::int16_t word = 0;
    if (xdInt16(in, &word))
        p->word = word;
    xdClose(in);
}

// Name, options, pairs and projectors; the walk then stands at the points.
void inMappingHead(XdIn& in, MappingRecord* r)
{
    xdText(in, &r->name);
    xdInOptionGroup(in, &r->options);
    if (xdOpen(in)) {
        MappingPair** tail = &r->pairs;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        while (xdOpen(in)) {
            auto* pair = static_cast<MappingPair*>(allocChecked(sizeof(MappingPair)));
            *tail = pair;
            tail = &pair->next;
            xdInt32(in, &pair->value);
            xdInt16(in, &pair->value2);
            xdClose(in);
        }
        xdClose(in);
    }
    if (xdOpen(in)) {
        Projector** tail = &r->projectors;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        while (xdOpen(in)) {
            Projector* p = projectorNew();
            *tail = p;
            tail = &p->next;
            inProjector(in, p);
            xdClose(in);
        }
        xdClose(in);
    }
}

// The entity's list with its mapping data; null when it has none.
tvResbuf* mappingDataOf(const tvdsName* entity)
{
    tvResbuf* apps = tvutBuildList(TVT_STR, mappingApp, 0);
    tvResbuf* list = tvdbEntGetX(entity, apps);
    tvutRelRb(apps);
    const tvResbuf* item = list;
    while (item != nullptr && item->code != TVG_XD_APP)
        item = item->next;
    if (item == nullptr) {
        tvutRelRb(list);
        return nullptr;
    }
    return list;
}

bool readFrom(const tvdsName* entity, MappingRecord* record)
{
    tvResbuf* list = mappingDataOf(entity);
    if (list == nullptr)
        return false;
    int status = mappingRead(list, record);
    tvutRelRb(list);
    return status == TV_NORMAL;
}

}  // namespace

Projector* projectorNew() { return static_cast<Projector*>(zeroAlloc(sizeof(Projector))); }

void projectorFree(Projector* p)
{
    if (p->procedural != nullptr) {
        rendFreeNull(&p->procedural->className);
        procExtListFree(&p->procedural->extensions);
        rendFreeNull(&p->procedural);
    }
    rendFree(p);
}

int mappingRead(const tvResbuf* list, MappingRecord* record)
{
    if (list == nullptr)
        return TV_ERROR;
    xdClearMissingCode();
    XdIn in;
    if (!xdInApplication(in, list, mappingApp))
        return TV_ERROR;
    inMappingHead(in, record);
    double points[4][3] = {};
    int pointsRead = 0;
    for (auto& p : points)
        pointsRead += xdPoint(in, TVG_XD_WORLD_POS, p) ? 1 : 0;
    xdClose(in);
    if (xdMissingCode() != 0)
        return TV_ERROR;
    // A form that ends before its points keeps the stored matrix.
    Projector* first = record->projectors;
    if (first != nullptr && pointsRead == 4) {
        for (int row = 0; row < 3; ++row) {
            for (int axis = 0; axis < 3; ++axis)
                first->matrix[4 * row + axis] = static_cast<float>(points[axis + 1][row] - points[0][row]);
            first->matrix[4 * row + 3] = static_cast<float>(points[0][row]);
        }
    }
    return TV_NORMAL;
}

MappingRecord* entityMappingReadXdata(const tvdsName* entity, int flag)
{
    if (flag == 0)
        return nullptr;
    tvResbuf* list = mappingDataOf(entity);
    if (list == nullptr)
        return nullptr;
    MappingRecord* record = mappingRecordNew();
    xdClearMissingCode();
    XdIn in;
    if (xdInApplication(in, list, mappingApp))
        inMappingHead(in, record);
    tvutRelRb(list);
    if (xdMissingCode() != 0)
        mappingRecordFree(&record);
    return record;
}

MappingRecord* entityMappingRead(const tvdsName* entity, int flag)
{
    MappingRecord* record = mappingRecordNew();
    int holder = -2;  // -1: the entity itself; n: the n-th container
    if (flag != 0 && readFrom(entity, record))
        holder = -1;
    for (int n = 0; holder == -2; ++n) {
        const CalloutViewRecord* container = viewRecordByIndex(n);
        if (container == nullptr)
            break;
        if (container->nested == 0)
            continue;
        // A failed read may leave parts behind: start the next one afresh.
        mappingRecordFree(&record);
        record = mappingRecordNew();
        if (readFrom(&container->key, record))
            holder = n;
    }
    if (holder == -2) {
        mappingRecordFree(&record);
        return nullptr;
    }
    // While a run's material is resolved the capture stands the entity in
    // for its own first container; the entity's own record then takes its
    // owner from the container after that stand-in.
    int ownerIndex = holder + 1;
    const CalloutViewRecord* head = viewRecordByIndex(0);
    if (holder == -1 && head != nullptr && head->key.w[0] == entity->w[0] && head->key.w[1] == entity->w[1])
        ownerIndex = 1;
    if (const CalloutViewRecord* owner = viewRecordByIndex(ownerIndex)) {
        std::memcpy(record->ownerTransform, owner->transform, sizeof record->ownerTransform);
        record->ownerTransform[3][3] = 1.0;
        record->ownerTransformTaken = 1;
    }
    return record;
}
