// The bounding objects of a light's shadow map: entity handles stored after
// the last "{"/"}" item of the light's extended data, turned back into a
// selection set for a render.
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "ui/scene/scene.h"

void selectShadowBoundingObjects(const tvResbuf* fromItem, tvdsName* selection)
{
    *selection = tvdsName{};
    const tvResbuf* lastBrace = nullptr;
    for (const tvResbuf* item = fromItem; item != nullptr; item = item->next)
        if (item->code == TVG_XD_CONTROL)
            lastBrace = item;
    if (lastBrace == nullptr)
        return;
    for (const tvResbuf* item = lastBrace->next; item != nullptr; item = item->next) {
        tvdsName entity{};
        if (item->code != TVG_XD_HANDLE || item->value.text == nullptr ||
            tvdbHandEnt(item->value.text, &entity) != TV_NORMAL)
            continue;
        tvdsName grown{};
        const tvdsName* set = selection->w[0] != 0 || selection->w[1] != 0 ? selection : nullptr;
        if (tvedSSAdd(&entity, set, &grown) == TV_NORMAL)
            *selection = grown;
    }
}
