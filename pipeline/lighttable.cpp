// The light table. The drawing's light list (name and handle pairs, in
// name order) and the light objects give the lights; the scene data say
// which a render takes. The table, the scene light record and the render
// view record are freed together.
#include "pipeline/lighttable.h"

#include <cstdio>
#include <cstring>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "pipeline/view.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

constexpr std::int32_t defaultLightFlags = 672;

// Both are set by buildLightTable and cleared by lightTableFree. The count is 16 bits wide, as are
// the indexes of the scene light record.
LightTableEntry* table = nullptr;
std::int16_t count = 0;

// The lights a render takes, as positions in the table. The name has room for 9 characters and the
// terminator.
struct SceneLightRecord {
    char sceneName[10];
    std::uint16_t word;
    std::int16_t count;
    std::int16_t* indexes;
};
SceneLightRecord* sceneLights = nullptr;

const tvResbuf* lightList() { return drawingData.lightList; }

bool drawingHasLights() { return lightList() != nullptr; }

// The pair of the light list with exactly that handle: its name item.
const tvResbuf* pairOfHandle(const char* handle)
{
    // The list alternates names and values, so the walk advances by two items, and a last name
    // without a value is left out. A null handle matches nothing.
    for (const tvResbuf* name = lightList(); name != nullptr && name->next != nullptr; name = name->next->next) {
        const tvResbuf* value = name->next;
        if (value->value.text != nullptr && handle != nullptr && std::strcmp(value->value.text, handle) == 0)
            return name;
    }
    return nullptr;
}

bool allocate(int n)
{
    // Even for no lights one entry is allocated, so an empty table still differs from one that was
    // never built. The pointer is overwritten, so an earlier table must have gone through
    // lightTableFree.
    table =
        static_cast<LightTableEntry*>(rendMalloc(sizeof(LightTableEntry) * static_cast<std::size_t>(n > 0 ? n : 1)));
    for (int i = 0; i < n; ++i)
        lightRecordDefault(&table[i]);
    count = static_cast<std::int16_t>(n);
    return true;
}

void makeSceneLightRecord(int n)
{
    sceneLights = static_cast<SceneLightRecord*>(rendMalloc(sizeof(SceneLightRecord)));
    std::memset(sceneLights, 0, sizeof *sceneLights);
    sceneLights->count = static_cast<std::int16_t>(n);
    sceneLights->indexes =
        static_cast<std::int16_t*>(rendMalloc(sizeof(std::int16_t) * static_cast<std::size_t>(n > 0 ? n : 1)));
    // The indexes start as 0, 1, 2 and so on, which means all lights in table order.
    for (int i = 0; i < n; ++i)
        sceneLights->indexes[i] = static_cast<std::int16_t>(i);
}

int countPairs()
{
    int n = 0;
    // The same walk as the filling loop in buildLightTable, so the index there cannot run past the
    // allocated entries.
    for (const tvResbuf* name = lightList(); name != nullptr && name->next != nullptr; name = name->next->next)
        ++n;
    return n;
}

}  // namespace

int lightRecordDefault(LightTableEntry* e)
{
    // Zeroing also empties boundingObjects, by which lightTableFree knows that there is no
    // selection set to free.
    std::memset(e, 0, sizeof *e);
    std::strcpy(e->type, "Parallel");
    e->position[2] = 1.0;
    e->reals[5] = 1.0;
    e->intensity = 1.0;
    e->colour[0] = e->colour[1] = e->colour[2] = 1.0;
    e->falloffHalfAngle = 10.0;
    e->flags = defaultLightFlags;
    e->falloffMode = 0;
    return 1;
}

int lightEntryFromBlock(int index, const char* lightName)
{
    LightTableEntry* e = &table[index];
    lightRecordDefault(e);
    // The light stays dark until its data have been read. A light that is not found or has no data
    // answers 1 and keeps its entry without shining; the answer 0, for a block of unknown kind,
    // stops the whole build.
    e->intensity = 0.0;
    if (lightSelectByName(lightName, 0) == 0) {
        msgPrint(85, 10, lightName != nullptr ? lightName : "");
        return 1;
    }
    const tvResbuf* list = drawingData.currentLightData;
    const char* blockName = itemText(entityGroup(list, TVG_NAME));
    switch (lightKindOf(blockName)) {
    case 'D': std::strcpy(e->type, "DIRECTED"); break;
    case 'O': e->type[0] = '\0'; break;
    case 'S': std::strcpy(e->type, "SPOT"); break;
    default: msgPrint(85, 7, blockName); return 0;
    }
    const tvResbuf* point = entityGroup(list, TVG_POINT);
    const tvResbuf* ename = entityGroup(list, TVG_ENAME);
    // The insertion point is in the entity's own coordinates, and the entity's name is needed to
    // convert it. When either is absent the position stays at the default 0,0,1.
    if (point != nullptr && ename != nullptr)
        entityPointToWorld(&ename->value.name, point->value.point, e->position);
    const tvResbuf* app = renderDataOf(list);
    LightData light;
    // The type and position are already filled, so the message can tell the user which light lacks
    // its data.
    if (app == nullptr || !lightDataRead(list, &light)) {
        msgPrint(85, 8, e->type, e->position[0], e->position[1], e->position[2]);
        return 1;
    }
    std::snprintf(e->name, sizeof e->name, "%.8s", light.name.c_str());
    std::memcpy(e->target, light.target, sizeof e->target);
    e->intensity = light.intensity;
    std::memcpy(e->colour, light.colour, sizeof e->colour);
    e->flags = static_cast<std::int16_t>(light.flags);
    // The shift binds before the mask, so this takes two bits of the flags and gives 0 to 3.
    e->falloffMode = e->flags >> lightFalloffShift & 3;
    e->shadowMapSize = light.shadowMapSize;
    e->falloffHalfAngle = light.coneHalfAngle;
    e->coneDifference = light.coneDelta;
    e->shadowSoftness = light.shadowSoftness;
    // The entry owns this selection set from here on, and lightTableFree gives it back.
    selectShadowBoundingObjects(app, &e->boundingObjects);
    return 1;
}

int buildLightTable()
{
    count = 0;
    const tvResbuf* data = currentSceneData();
    const tvResbuf* modeItem = sceneDataLightMode(data);
    // Scene data without a mode take all lights, an unknown mode takes none, and so does "all" in
    // a drawing without lights.
    int mode = modeItem != nullptr ? static_cast<int>(modeItem->value.i16) : static_cast<int>(lightsAll);
    if (mode != lightsListed && mode != lightsAll)
        mode = lightsNone;
    if (mode == lightsAll && !drawingHasLights())
        mode = lightsNone;

    // Without lights the render still gets one: a directed light from the eye to the target, with
    // intensity 1 from the defaults. With no view record it stays at 0,0,1 and points at the
    // origin.
    if (mode == lightsNone) {
        allocate(1);
        LightTableEntry* e = &table[0];
        std::strcpy(e->type, "DIRECTED");
        if (const RenderViewRecord* view = renderViewRecord()) {
            std::memcpy(e->target, view->target, sizeof e->target);
            std::memcpy(e->position, view->eye, sizeof e->position);
        }
        makeSceneLightRecord(1);
        return TV_NORMAL;
    }
    int n = 0;
    const tvResbuf* firstHandle = modeItem != nullptr ? modeItem->next : nullptr;
    if (mode == lightsListed) {
        // The handles follow the mode item up to the next control item. This count and the loop
        // below skip the same items, so both reach the same number.
        for (const tvResbuf* h = firstHandle; h != nullptr && h->code != TVG_XD_CONTROL; h = h->next)
            if (h->code == TVG_XD_HANDLE)
                ++n;
        if (n > 0 && !drawingHasLights()) {
            msgPrint(85, 5);
            return TV_ERROR;
        }
        allocate(n);
        int index = 0;
        for (const tvResbuf* h = firstHandle; h != nullptr && h->code != TVG_XD_CONTROL; h = h->next) {
            if (h->code != TVG_XD_HANDLE)
                continue;
            const tvResbuf* pair = pairOfHandle(h->value.text);
            // A listed light that has left the drawing keeps its place as a dark entry, so the
            // following lights stay in step with the scene's list.
            if (pair == nullptr) {
                msgPrint(85, 6, h->value.text != nullptr ? h->value.text : "");
                table[index].intensity = 0.0;
            } else if (lightEntryFromBlock(index, pair->value.text) == 0) {
                tvutPrintf("put_light_in_lightab() failed");
                return TV_ERROR;
            }
            ++index;
        }
    } else {
        n = countPairs();
        allocate(n);
        int index = 0;
        for (const tvResbuf* name = lightList(); name != nullptr && name->next != nullptr; name = name->next->next) {
            if (lightEntryFromBlock(index, name->value.text) == 0) {
                tvutPrintf("put_light_in_lightab() failed");
                return TV_ERROR;
            }
            ++index;
        }
    }
    // Reached on success alone: after a failed build sceneLightRecordExists() answers false,
    // although the table is there and still has to be freed.
    makeSceneLightRecord(n);
    return TV_NORMAL;
}

void lightTableFree()
{
    renderViewFree();
    // The selection sets are freed while the table and its count are still valid, because the
    // entries hold the last reference to them.
    if (table != nullptr) {
        for (int i = 0; i < count; ++i) {
            tvdsName& set = table[i].boundingObjects;
            if (set.w[0] != 0 || set.w[1] != 0)
                tvedSSFree(&set);
        }
    }
    rendFreeNull(&table);
    count = 0;
    // The index array goes before the record that holds its pointer.
    if (sceneLights != nullptr)
        rendFreeNull(&sceneLights->indexes);
    rendFreeNull(&sceneLights);
}

int lightTableCount() { return table != nullptr ? count : 0; }

const LightTableEntry* lightTableEntry(int index)
{
    // An index out of range or a missing table gives null, so callers can test the result instead
    // of the index.
    return table != nullptr && index >= 0 && index < count ? &table[index] : nullptr;
}

bool sceneLightRecordExists() { return sceneLights != nullptr; }

const char* sceneLightName() { return sceneLights != nullptr ? sceneLights->sceneName : ""; }

void setSceneLightName(const char* name)
{
    // Longer names are cut to 9 characters and null empties the name. Without a record the call
    // does nothing.
    if (sceneLights != nullptr)
        std::snprintf(sceneLights->sceneName, sizeof sceneLights->sceneName, "%.9s", name != nullptr ? name : "");
}

int sceneLightIndex(int i)
{
    // -1 stands for no light, as 0 is a valid table index.
    return sceneLights != nullptr && i >= 0 && i < sceneLights->count ? sceneLights->indexes[i] : -1;
}
