// Block tracking: one database reactor of the module, added to every
// drawing the module prepares, keeps the light, scene and material lists
// in step when the user copies, erases, undoes or edits the module's
// inserts with the host's own commands. It acts only while no module
// function runs (the entry points clear the reactor flag), so the
// module's own changes are never fed back to it. The host calls it
// between the module's calls: each notification runs under a recovery
// point of its own, so that an internal error ends only that reaction.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/settings.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

constexpr const char* placeholderFormat = "- Redone light #%d";
constexpr const char* nameTag = "SNAME";

// The blocks the reactor follows, by the slot of their ids.
enum RenderBlock { blockRender, blockShader, blockDirect, blockOverhead, blockSpot, renderBlockCount };
constexpr const char* renderBlockNames[renderBlockCount] = {"LMV_RENDER", "RM_SDB", "DIRECT", "OVERHEAD", "SH_SPOT"};

// Looked up again before every reaction: a block may be defined or
// purged at any time.
TvDbObjectId renderBlockIds[renderBlockCount];
// Numbers the lights found without a name (module-wide).
int placeholderCounter = 0;

void blockIdLookup(TvDbDatabase* database)
{
    for (TvDbObjectId& id : renderBlockIds)
        id = TvDbObjectId{};
    TvDbSymbolTable* blocks = nullptr;
    if (database == nullptr || database->getBlockTable(&blocks, tvdbForRead) != tvdbOk)
        return;
    for (int i = 0; i < renderBlockCount; ++i)
        if (blocks->getAt(renderBlockNames[i], &renderBlockIds[i]) != tvdbOk)
            renderBlockIds[i] = TvDbObjectId{};
    blocks->close();
}

// The slot of the block the reference inserts; renderBlockCount for
// another block.
int blockOf(const TvDbBlockReference* reference)
{
    const TvDbObjectId block = reference->blockTableRecord();
    for (int i = 0; i < renderBlockCount; ++i)
        if (!renderBlockIds[i].isNull() && renderBlockIds[i] == block)
            return i;
    return renderBlockCount;
}

bool isLightBlock(int block) { return block == blockDirect || block == blockOverhead || block == blockSpot; }

// The object as a block reference, when the reactor may act on it.
const TvDbBlockReference* acting(const TvDbObject* object)
{
    if (object == nullptr || !object->isKindOf(TvDbBlockReference::desc()))
        return nullptr;
    return static_cast<const TvDbBlockReference*>(object);
}

bool inModelSpace(const TvDbBlockReference* reference)
{
    TvDbDatabase* database = reference->database();
    return database != nullptr && reference->blockId() == database->modelSpaceId();
}

// The first text (1000) of the reference's extended data of the
// application; empty when it has none.
std::string firstText(const TvDbObject* object, const char* application)
{
    tvResbuf* xdata = object->xData(application);
    std::string text;
    for (const tvResbuf* item = xdata; item != nullptr; item = item->next)
        if (item->code == TVG_XD_STRING) {
            text = itemText(item);
            break;
        }
    tvutRelRb(xdata);
    return text;
}

bool hasXdata(const TvDbObject* object, const char* application)
{
    tvResbuf* xdata = object->xData(application);
    bool has = xdata != nullptr;
    tvutRelRb(xdata);
    return has;
}

// The text of the reference's attribute with the tag; empty when none.
std::string attributeByTag(const TvDbBlockReference* reference, const char* tag)
{
    tvdsName at{};
    if (tvdbGetAdsName(&at, reference->objectId()) != tvdbOk)
        return "";
    for (;;) {
        tvdsName next{};
        if (tvdbEntNext(&at, &next) != TV_NORMAL)
            return "";
        tvResbuf* list = tvdbEntGet(&next);
        bool attribute = std::strcmp(itemText(entityGroup(list, TVG_TYPE)), "ATTRIB") == 0;
        bool found = attribute && std::strcmp(itemText(entityGroup(list, TVG_NAME)), tag) == 0;
        std::string text = found ? itemText(entityGroup(list, TVG_TEXT)) : "";
        tvutRelRb(list);
        if (!attribute || found)
            return text;
        at = next;
    }
}

// The light's name: the first text of its LMV_RENDER data, else its
// "SNAME" attribute. False when it has neither.
bool lightNameFromBlock(const TvDbBlockReference* reference, std::string* name)
{
    *name = hasXdata(reference, renderApp) ? firstText(reference, renderApp) : attributeByTag(reference, nameTag);
    return !name->empty();
}

void lightRefSync(const TvDbBlockReference* reference, bool erased)
{
    if (!isLightBlock(blockOf(reference)))
        return;
    const std::string handle = reference->handle();
    if (erased) {
        lightListRemove(handle.c_str());
        return;
    }
    std::string name;
    if (!lightNameFromBlock(reference, &name)) {
        char placeholder[32];
        std::snprintf(placeholder, sizeof placeholder, placeholderFormat, ++placeholderCounter);
        name = placeholder;
    }
    lightListAdd(name.c_str(), handle.c_str());
}

void renderRefRenamed(const TvDbBlockReference* reference)
{
    const int block = blockOf(reference);
    const std::string handle = reference->handle();
    if (isLightBlock(block)) {
        std::string name;
        if (lightNameFromBlock(reference, &name))
            lightListRename(handle.c_str(), name.c_str());
    } else if (block == blockRender && reference->colorIndex() == kindScene) {
        sceneListRename(handle.c_str(), firstText(reference, renderApp).c_str());
    }
}

void onRenderBlockAppended(const TvDbObject* object)
{
    const TvDbBlockReference* reference = acting(object);
    if (reference == nullptr)
        return;
    blockIdLookup(reference->database());
    if (inModelSpace(reference))
        lightRefSync(reference, false);
}

void onRenderBlockModified(const TvDbObject* object)
{
    const TvDbBlockReference* reference = acting(object);
    if (reference == nullptr || !inModelSpace(reference))
        return;
    blockIdLookup(reference->database());
    renderRefRenamed(reference);
}

void onRenderBlockErased(const TvDbObject* object, bool erased)
{
    const TvDbBlockReference* reference = acting(object);
    if (reference == nullptr || !inModelSpace(reference))
        return;
    blockIdLookup(reference->database());
    lightRefSync(reference, erased);
}

// A reaction is the module's own work: what it changes in the drawing is
// not heard again, and an internal error ends only the reaction.
template <class F> void react(F&& work)
{
    if (reactorFlag() == 0)
        return;
    setReactorFlag(0);
    runAtRecoveryPoint(std::forward<F>(work));
    setReactorFlag(1);
}

class RenderBlockReactor : public TvDbDatabaseReactor {
public:
    void objectAppended(const TvDbDatabase*, const TvDbObject* object) override
    {
        react([object] { onRenderBlockAppended(object); });
    }
    void objectModified(const TvDbDatabase*, const TvDbObject* object) override
    {
        react([object] { onRenderBlockModified(object); });
    }
    void objectErased(const TvDbDatabase*, const TvDbObject* object, bool erased) override
    {
        react([object, erased] { onRenderBlockErased(object, erased); });
    }
};

TvDbDatabase* workingDatabase()
{
    TvDbHostServices* services = tvdbHostServices();
    return services != nullptr ? services->workingDatabase() : nullptr;
}

}  // namespace

void renderReactorAttach()
{
    TvDbDatabase* database = workingDatabase();
    if (database == nullptr)
        return;
    if (databaseReactor == nullptr)
        databaseReactor = new RenderBlockReactor;
    // Adding it again to a drawing prepared again adds it once.
    database->addReactor(databaseReactor);
}

void renderReactorDetach()
{
    if (databaseReactor == nullptr)
        return;
    // Every drawing the module prepared holds it: none may call it once the
    // module is gone.
    if (TvApDocManager* documents = tvapDocManager())
        for (int i = 0; i < documents->documentCount(); ++i)
            if (TvApDocument* document = documents->documentAt(i))
                if (TvDbDatabase* database = document->database())
                    database->removeReactor(databaseReactor);
    if (TvDbDatabase* database = workingDatabase())
        database->removeReactor(databaseReactor);
    delete databaseReactor;
    databaseReactor = nullptr;
}
