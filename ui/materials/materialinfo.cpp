/*
 * Finds the material that applies to an entity in two stages: one walk over its list collects
 * colour, layer and name, then the lookups run in falling priority, each reached only when the one
 * before gave null. The record copies are plain forwards.
 */
#include "ui/materials/materialinfo.h"

#include <cstring>

#include "drawingdata/attachment.h"
#include "drawingdata/material.h"

MaterialEntry* entityMaterialInfo(const tvResbuf* entity, int* kind, int* colour, char* layer)
{
    *kind = foundNoEntity;
    if (layer != nullptr)
        layer[0] = '\0';
    if (entity == nullptr) {
        *colour = colourByLayer;
        return globalMaterial();
    }
    *colour = colourByLayer;
    const tvdsName* name = nullptr;
    // Extended data ends the walk, so its items cannot pass for the entity's own properties.
    for (const tvResbuf* item = entity; item != nullptr && item->code != TVG_XDATA; item = item->next) {
        if (item->code == TVG_COLOR)
            *colour = item->value.i16;
        else if (item->code == TVG_LAYER && layer != nullptr && item->value.text != nullptr) {
            // strncpy leaves a text that fills the count without a terminator, so the next line
            // sets one.
            std::strncpy(layer, item->value.text, layerNameSize - 1);
            layer[layerNameSize - 1] = '\0';
        } else if (item->code == TVG_ENAME)
            name = &item->value.name;
    }
    MaterialEntry* entry = nullptr;
    if (name != nullptr && (entry = materialAttached(name, kind)) != nullptr)
        return entry;
    // The colour goes in by pointer, so this lookup can replace the list's value for the caller.
    if ((entry = materialByColour(colour, layer, kind)) != nullptr)
        return entry;
    if ((entry = materialByLayer(layer, kind)) != nullptr)
        return entry;
    *kind = foundGlobal;
    return globalMaterial();
}

MaterialRecord* materialRecordClone(const MaterialRecord* record) { return materialRecordDup(record); }

int materialRecordDelete(MaterialRecord** record)
{
    materialRecordRelease(record);
    return 1;
}
