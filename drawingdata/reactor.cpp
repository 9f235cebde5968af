// Block tracking: one database reactor of the module, added to every
// drawing the module prepares, keeps the light, scene and material lists
// in step when the user copies, erases, undoes or edits the module's
// inserts with the host's own commands. It acts only while no module
// function runs (the entry points clear the reactor flag), so the
// module's own changes are never fed back to it. The host calls it
// between the module's calls: each notification runs under a recovery
// point of its own, so that an internal error ends only that reaction.
// The block scan at preparation lists the shader inserts nested in block
// definitions.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/materialstorage.h"
#include "drawingdata/materialxdata.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/settings.h"
#include "drawingdata/shaderinserts.h"
#include "pipeline/materialname.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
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

// Calls visit(tag, text) for each attribute of the insert, in order.
template <class F> void forEachAttribute(const tvdsName& insert, F&& visit)
{
    tvdsName at = insert;
    for (;;) {
        tvdsName next{};
        if (tvdbEntNext(&at, &next) != TV_NORMAL)
            return;
        tvResbuf* list = tvdbEntGet(&next);
        ScopeGuard release([&] { tvutRelRb(list); });
        if (std::strcmp(itemText(entityGroup(list, TVG_TYPE)), "ATTRIB") != 0)
            return;
        visit(itemText(entityGroup(list, TVG_NAME)), itemText(entityGroup(list, TVG_TEXT)));
        at = next;
    }
}

bool entityOf(const TvDbObject* object, tvdsName* entity)
{
    return tvdbGetAdsName(entity, object->objectId()) == tvdbOk;
}

// The text of the reference's attribute with the tag; empty when none.
std::string attributeByTag(const TvDbBlockReference* reference, const char* tag)
{
    tvdsName insert{};
    std::string text;
    bool found = false;
    if (entityOf(reference, &insert))
        forEachAttribute(insert, [&](const char* at, const char* value) {
            if (!found && std::strcmp(at, tag) == 0) {
                text = value;
                found = true;
            }
        });
    return text;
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

// The values a shader insert is converted from, read by tag: an insert
// may hold its attributes in another order than the block drawing's. TCI
// is the colour index of older inserts; TVRLCOLOR, where present, holds.
void shaderRefReadAttributes(const tvdsName& insert, ShaderInsertValues* values)
{
    *values = ShaderInsertValues{};
    struct Slot {
        const char* tag;
        char* text;
        std::size_t size;
    } const slots[] = {
        {"TCI", values->colourIndex, sizeof values->colourIndex},
        {"NAME", values->name, sizeof values->name},
        {"COLOR", values->colour, sizeof values->colour},
        {"SURFACE", values->surface, sizeof values->surface},
        {"TVRLCOLOR", values->colourIndex, sizeof values->colourIndex},
        {"SURF1", values->surf1, sizeof values->surf1},
        {"SURF2", values->surf2, sizeof values->surf2},
    };
    std::string texts[std::size(slots)];
    bool seen[std::size(slots)] = {};
    forEachAttribute(insert, [&](const char* tag, const char* text) {
        for (std::size_t i = 0; i < std::size(slots); ++i)
            if (!seen[i] && std::strcmp(tag, slots[i].tag) == 0) {
                texts[i] = text;
                seen[i] = true;
            }
    });
    for (std::size_t i = 0; i < std::size(slots); ++i)
        if (seen[i])
            std::snprintf(slots[i].text, slots[i].size, "%s", texts[i].c_str());
}

// A shader insert met outside the drawing's preparation becomes a material
// entry, unless its handle has one already.
void shaderRefConvert(const tvdsName& insert)
{
    ShaderInsertValues values;
    shaderRefReadAttributes(insert, &values);
    tvResbuf* apps = tvutBuildList(TVT_STR, materialApp, 0);
    tvResbuf* list = tvdbEntGetX(&insert, apps);
    tvutRelRb(apps);
    if (list == nullptr)
        return;
    ScopeGuard release([&] { tvutRelRb(list); });
    shaderInsertConvert(&insert, values, list);
}

void shaderRefConvert(const TvDbBlockReference* reference)
{
    tvdsName insert{};
    if (entityOf(reference, &insert))
        shaderRefConvert(insert);
}

void renderRefRenamed(const TvDbBlockReference* reference)
{
    const int block = blockOf(reference);
    const std::string handle = reference->handle();
    if (isLightBlock(block)) {
        std::string name;
        if (lightNameFromBlock(reference, &name))
            lightListRename(handle.c_str(), name.c_str());
    } else if (block == blockShader) {
        const std::string name = firstText(reference, materialApp);
        if (!name.empty())
            materialNameCompare(handle.c_str(), name.c_str());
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
    if (blockOf(reference) == blockShader)
        shaderRefConvert(reference);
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
    if (blockOf(reference) == blockShader) {
        // Erased: the entries whose inserts are gone leave the list.
        if (erased)
            materialListPurge();
        else
            shaderRefConvert(reference);
        return;
    }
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

// Calls visit(entity id) for each entity of the block table record.
template <class F> void forEachEntity(const TvDbObjectId& record, F&& visit)
{
    TvDbObject* object = nullptr;
    if (tvdbOpenTvDbObject(&object, record, tvdbForRead) != tvdbOk)
        return;
    TvDbBlockTableRecordIterator* entities = nullptr;
    if (object->isKindOf(TvDbBlockTableRecord::desc()))
        static_cast<TvDbBlockTableRecord*>(object)->newIterator(&entities);
    if (entities != nullptr) {
        for (entities->start(); !entities->done(); entities->step()) {
            TvDbObjectId id{};
            if (entities->getEntityId(&id) == tvdbOk)
                visit(id);
        }
        delete entities;
    }
    object->close();
}

}  // namespace

void renderBlocksScanAll()
{
    TvDbDatabase* database = workingDatabase();
    blockIdLookup(database);
    if (database == nullptr || renderBlockIds[blockShader].isNull())
        return;
    TvDbSymbolTable* blocks = nullptr;
    if (database->getBlockTable(&blocks, tvdbForRead) != tvdbOk)
        return;
    TvDbSymbolTableIterator* records = nullptr;
    blocks->newIterator(&records);
    // The model space's inserts are the preparation's own.
    const TvDbObjectId modelSpace = database->modelSpaceId();
    std::vector<tvdsName> inserts;
    if (records != nullptr) {
        for (records->start(); !records->done(); records->step()) {
            TvDbObjectId record{};
            if (records->getRecordId(&record) == tvdbOk && record != modelSpace)
                forEachEntity(record, [&](const TvDbObjectId& id) {
                    TvDbObject* entity = nullptr;
                    if (tvdbOpenTvDbObject(&entity, id, tvdbForRead) != tvdbOk)
                        return;
                    const TvDbBlockReference* reference = acting(entity);
                    tvdsName insert{};
                    if (reference != nullptr && blockOf(reference) == blockShader && entityOf(reference, &insert))
                        inserts.push_back(insert);
                    entity->close();
                });
        }
        delete records;
    }
    blocks->close();
    // Converted once every object is closed again: a conversion may write
    // to the insert.
    for (const tvdsName& insert : inserts)
        shaderRefConvert(insert);
}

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
