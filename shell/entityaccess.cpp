/*
 * Turns entity names into open database objects in two steps, name to object id and id to object,
 * and builds small edits on that. One opener reports a failure with a message; the other stays
 * silent, so a mere test for writability prints nothing. openObjectByName hands an open object to
 * its caller, while the functions that open one for their own use close it before they return.
 * Replacing a text goes another way, through the entity's result buffer list.
 */
#include "shell/entityaccess.h"

#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// The open object, or null with the status.
TvDbObject* openQuietly(const tvdsName* entity, int mode, int* status)
{
    TvDbObjectId id{};
    *status = tvdbGetObjectId(&id, entity);
    if (*status != tvdbOk)
        return nullptr;
    TvDbObject* object = nullptr;
    *status = tvdbOpenTvDbObject(&object, id, mode);
    return *status == tvdbOk ? object : nullptr;
}

}  // namespace

TvDbEntity* openObjectByName(const tvdsName* entity, bool forWrite)
{
    TvDbObjectId id{};
    int status = tvdbGetObjectId(&id, entity);
    if (status != tvdbOk) {
        msgPrint(18, 5, tvdbStatusText(status));
        return nullptr;
    }
    TvDbObject* object = nullptr;
    status = tvdbOpenTvDbObject(&object, id, forWrite ? tvdbForWrite : tvdbForRead);
    if (status != tvdbOk) {
        msgPrint(18, 4, tvdbStatusText(status));
        return nullptr;
    }
    // The cast below holds only for entities, so the kind is tested first. Another kind is closed
    // here, because the caller gets null and has nothing left to close.
    if (!object->isKindOf(TvDbEntity::desc())) {
        object->close();
        msgPrint(18, 4, tvdbStatusText(tvdbNotAnEntity));
        return nullptr;
    }
    return static_cast<TvDbEntity*>(object);
}

bool isEntityWritable(const tvdsName* entity)
{
    int status = 0;
    TvDbObject* object = openQuietly(entity, tvdbForWrite, &status);
    if (object == nullptr)
        return false;
    object->close();
    return true;
}

int dropUnwritableEntities(const tvdsName* set)
{
    int32_t length = 0;
    int status = tvedSSLength(set, &length);
    if (status != TV_NORMAL)
        return status;
    int32_t index = 0;
    // The index moves on only past entities that stay, and left shrinks with each removal. With
    // three entities and the second unwritable, index 1 is removed, left drops to 2, and the
    // former third is tested at index 1.
    int32_t left = length;
    while (index < left) {
        tvdsName entity{};
        if (tvedSSName(set, index, &entity) != TV_NORMAL)
            break;
        if (isEntityWritable(&entity)) {
            ++index;
            continue;
        }
        // The entity that followed now stands at this index.
        if (tvedSSDel(&entity, set) != TV_NORMAL)
            ++index;
        else
            --left;
    }
    return length;
}

int setEntityXData(const tvResbuf* entityList)
{
    const tvResbuf* name = entityList;
    while (name != nullptr && name->code != TVG_ENAME)
        name = name->next;
    // The search starts at the name item, so the marker has to follow it. Without a name the
    // marker is null too, and one test covers both.
    const tvResbuf* marker = name;
    while (marker != nullptr && marker->code != TVG_XDATA)
        marker = marker->next;
    if (marker == nullptr)
        return TV_ERROR;
    TvDbEntity* entity = openObjectByName(&name->value.name, true);
    if (entity == nullptr)
        return TV_ERROR;
    int status = entity->setXData(marker->next);
    entity->close();
    return status == tvdbOk ? TV_NORMAL : TV_ERROR;
}

int entitySetText(tvdsName* entity, const char* text)
{
    int answer = 1;
    tvResbuf* list = tvdbEntGet(entity);
    if (list == nullptr) {
        answer = 0;
    } else if (tvResbuf** link = rbFindCodeRef(1, &list)) {
        if (rbReplaceNext(link, 1, text != nullptr ? text : "") == nullptr)
            answer = 0;
        else if (rcCheck(tvdbEntMod(list)) == 0)
            answer = 0;
    }
    tvutRelRb(list);
    // The name moves on even when the write failed, so a caller's walk can continue; after the
    // last entity it is all zeros.
    tvdsName next{};
    if (tvdbEntNext(entity, &next) == TV_NORMAL)
        *entity = next;
    else
        *entity = tvdsName{};
    return answer;
}
