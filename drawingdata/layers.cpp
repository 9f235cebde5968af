// The layer lock the dispatcher and the light routines use.
#include "drawingdata/renderdata.h"
#include "shell/report.h"
#include "tv/tvdb.h"

namespace {

// Null when the host has no services object or no working database; both callers test for it
// before use.
TvDbDatabase* workingDatabase()
{
    TvDbHostServices* services = tvdbHostServices();
    return services != nullptr ? services->workingDatabase() : nullptr;
}

void closeChecked(TvDbObject* object)
{
    if (object->close() != tvdbOk)
        reportInternalError("Failed TvDbObject::close()");
}

}  // namespace

// Answers 1 when the host took the change and also when no layer has that name; 0 when the
// database, table or record cannot be had, or the change is refused.
int setLayerLocked(const char* name, int lock)
{
    TvDbDatabase* database = workingDatabase();
    TvDbSymbolTable* layers = nullptr;
    if (database == nullptr || database->getLayerTable(&layers, tvdbForRead) != tvdbOk)
        return 0;
    TvDbObjectId id{};
    int status = layers->getAt(name, &id);
    // Closed before the status is examined, so no return below leaves the table open.
    closeChecked(layers);
    if (status == tvdbKeyNotFound)
        return 1;
    TvDbObject* object = nullptr;
    if (status != tvdbOk || tvdbOpenTvDbObject(&object, id, tvdbForWrite) != tvdbOk)
        return 0;
    int done = 0;
    // The kind check has to precede the cast; another kind of object leaves done at 0 and is still
    // closed.
    if (object->isKindOf(TvDbLayerTableRecord::desc()))
        done = static_cast<TvDbLayerTableRecord*>(object)->setIsLocked(lock != 0) == tvdbOk ? 1 : 0;
    closeChecked(object);
    return done;
}

// A failure to open the layer also reads as false, so false alone does not prove the layer
// unlocked.
bool isCurrentLayerLocked()
{
    TvDbDatabase* database = workingDatabase();
    TvDbObject* object = nullptr;
    if (database == nullptr || tvdbOpenTvDbObject(&object, database->clayer(), tvdbForRead) != tvdbOk)
        return false;
    bool locked =
        object->isKindOf(TvDbLayerTableRecord::desc()) && static_cast<TvDbLayerTableRecord*>(object)->isLocked();
    closeChecked(object);
    return locked;
}
