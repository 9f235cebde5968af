// Material record getters, the kind of a record, and the flat colours that
// the basic renderer takes from a record.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "drawingdata/material.h"
#include "drawingdata/procparams.h"
#include "shell/strings.h"

namespace {

// Reads numbers, colours and map placements out of a material record and boils the record down to
// the ten floats of a plain shading. The channel getters return a stored number, or a fixed
// default where the channel's kind holds none. The map getters go through bitmapOf, so a null,
// empty or procedural slot gives the same defaults as one another. materialBasicColors ties the
// rest together: materialProcKind picks the pattern, materialProcExtFind fetches its parameter
// block, and materialColorResolve fills in colours left unset. The record is const throughout.
void colourOf(const ColourLayer& layer, double rgb[3])
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = layer.colour[i];
}

// Gate for the map getters below: the bitmap part of a slot is read only when the kind says
// bitmap, and null then stands for "use the default".
const BitmapSlot* bitmapOf(const MapSlot* slot)
{
    return slot != nullptr && slot->kind == mapSlotBitmap ? &slot->bitmap : nullptr;
}

// Looks at the layer's main slot only; a bitmap in the second slot does not count.
bool layerHasBitmap(const MapLayer* layer) { return layer != nullptr && layer->main.kind == mapSlotBitmap; }

double clamp01(double v)
{
    // Written as a negated comparison because a comparison with NaN is false, so NaN takes this
    // branch too.
    if (!(v >= 0.0))
        return 0.0;  // negative or not a number
    return v > 1.0 ? 1.0 : v;
}

}  // namespace

void materialAmbientColor(const MaterialRecord* record, double rgb[3]) { colourOf(record->ambient, rgb); }
void materialDiffuseColor(const MaterialRecord* record, double rgb[3]) { colourOf(record->diffuse, rgb); }
void materialSpecularColor(const MaterialRecord* record, double rgb[3]) { colourOf(record->specular, rgb); }
double materialAmbientFactor(const MaterialRecord* record) { return record->ambient.value; }
double materialDiffuseFactor(const MaterialRecord* record) { return record->diffuse.value; }
double materialSpecularFactor(const MaterialRecord* record) { return record->specular.value; }
double materialDiffuseBlend(const MaterialRecord* record) { return record->diffuse.blend1; }

double materialShininess(const MaterialRecord* record)
{
    // The stored value counts only together with its factor: 0.5 with factor 1 gives 0.5, and a
    // factor of 0 gives 0 whatever the value is. Setters therefore have to write both.
    return static_cast<double>(record->shininess.value) * record->shininess.factor;
}

double materialTransparency(const MaterialRecord* record)
{
    const ChannelValue& cv = record->opacity.value;
    // The record stores opacity, so an opacity of 0.25 reads as a transparency of 0.75. A channel
    // without a value layer counts as opacity 0 and gives 1.
    return 1.0 - (cv.kind == channelKindValue ? cv.valueLayer.value : 0.0);
}

double materialOpacityBlend(const MaterialRecord* record)
{
    // Both layer kinds carry a blend for their first map, so the kind decides which one is read.
    const ChannelValue& cv = record->opacity.value;
    if (cv.kind == channelKindValue)
        return cv.valueLayer.blend1;
    if (cv.kind == channelKindColour)
        return cv.colourLayer.blend1;
    return 0.0;
}

double materialRefractionValue(const MaterialRecord* record)
{
    const ChannelValue& cv = record->refraction.value;
    return cv.kind == channelKindValue ? cv.valueLayer.value : 0.0;
}

double materialReflectionBlend(const MaterialRecord* record) { return record->reflection.blend; }

int materialMirrorFlag(const MaterialRecord* record) { return (record->reflection.mode & reflectionMirrorBit) != 0; }

double materialBumpAmount(const MaterialRecord* record) { return record->bump.amount; }

// Gives the first map of whichever layer the channel holds. The pointer still belongs to the
// channel and is null when there is no map or no layer.
MapLayer* mapLayerBlend(const ChannelValue* channel)
{
    if (channel->kind == channelKindValue)
        return channel->valueLayer.map1;
    if (channel->kind == channelKindColour)
        return channel->colourLayer.map1;
    return nullptr;
}

// Returns the record's own string, not a copy; it lasts until the slot is released or set again.
// Null means no bitmap or no file name, which mapLayerBitmapName turns into an empty string.
const char* mapLayerBitmapRecord(const MapSlot* slot)
{
    const BitmapSlot* b = bitmapOf(slot);
    return b != nullptr ? b->fileName : nullptr;
}

const char* mapLayerBitmapName(const MapSlot* slot)
{
    const char* name = mapLayerBitmapRecord(slot);
    return name != nullptr ? name : "";
}

void mapLayerScale(const MapSlot* slot, double scale[2])
{
    // The defaults are written first, so the caller gets a usable pair even without a bitmap. The
    // scale is the reciprocal of the tile size: a tile size of 4 gives 0.25.
    scale[0] = scale[1] = 1.0;
    if (const BitmapSlot* b = bitmapOf(slot)) {
        // A tile size of 0 stored in a drawing scales as 1.
        if (b->u.tileSize != 0.0f)
            scale[0] = 1.0 / b->u.tileSize;
        if (b->v.tileSize != 0.0f)
            scale[1] = 1.0 / b->v.tileSize;
    }
}

void mapLayerOffset(const MapSlot* slot, double offset[2])
{
    offset[0] = offset[1] = 0.0;
    if (const BitmapSlot* b = bitmapOf(slot)) {
        offset[0] = b->u.offset;
        offset[1] = b->v.offset;
    }
}

double mapLayerRotation(const MapSlot* slot)
{
    const BitmapSlot* b = bitmapOf(slot);
    return b != nullptr ? b->rotation : 0.0;
}

int mapLayerTileFlag(const MapSlot* slot)
{
    const BitmapSlot* b = bitmapOf(slot);
    return b != nullptr && (b->flags & mapFlagTile) != 0;
}

int mapLayerMirrorFlag(const MapSlot* slot)
{
    const BitmapSlot* b = bitmapOf(slot);
    return b != nullptr && (b->flags & mapFlagMirror) != 0;
}

int mapLayerIsDecal(const MapSlot* slot)
{
    const BitmapSlot* b = bitmapOf(slot);
    // Both axes must have mode 1. A slot freshly made by mapLayerSet meets this, since it sets
    // both modes to 1.
    return b != nullptr && b->u.mode == 1 && b->v.mode == 1;
}

int materialHasBitmapMap(const MaterialRecord* record, int channelBit)
{
    // A channel that is switched off reports no map, even if its layers still hold one.
    if ((record->flags & channelBit) == 0)
        return 0;
    switch (channelBit) {
    case channelDiffuse: return layerHasBitmap(record->diffuse.map1) || layerHasBitmap(record->diffuse.map2);
    case channelOpacity: {
        const ChannelValue& cv = record->opacity.value;
        if (cv.kind == channelKindValue)
            return layerHasBitmap(cv.valueLayer.map1) || layerHasBitmap(cv.valueLayer.map2);
        if (cv.kind == channelKindColour)
            return layerHasBitmap(cv.colourLayer.map1) || layerHasBitmap(cv.colourLayer.map2);
        return 0;
    }
    case channelBump: return layerHasBitmap(record->bump.map1) || layerHasBitmap(record->bump.map2);
    default: return 0;
    }
}

// Exact comparison is fine here because -1 is represented exactly in a float. All three components
// must be -1; a colour with just one of them counts as set.
int isColorUnset(const float colour[3]) { return colour[0] == -1.0f && colour[1] == -1.0f && colour[2] == -1.0f; }

// Returns 0 to 3 for the four names, 4 for another name and -1 for null. The argument is not const
// because the caller's string is upper-cased in place, an effect the record reader uses while
// ignoring the index.
int materialKindIndex(char* kind)
{
    if (kind == nullptr)
        return -1;
    strUpperMb(kind);
    static const char* const names[] = {"STANDARD", "GRANITE", "MARBLE", "WOOD"};
    // The limit of 32 is longer than each name, so the terminator takes part in the comparison and
    // WOODEN does not match WOOD.
    for (int i = 0; i < 4; ++i)
        if (std::strncmp(kind, names[i], 32) == 0)
            return i;
    return 4;
}

// Finds the first extension entry of that kind, but only in a procedural slot of the given class.
// Both comparisons are case-sensitive. The entry stays owned by the slot.
ProcExtEntry* materialProcExtFind(const MapSlot* slot, const char* className, const char* kindName)
{
    if (slot == nullptr || slot->kind != mapSlotProcedural || slot->procedural.className == nullptr ||
        std::strcmp(slot->procedural.className, className) != 0)
        return nullptr;
    for (ProcExtEntry* e = slot->procedural.extensions; e != nullptr; e = e->next)
        if (e->kindName != nullptr && std::strcmp(e->kindName, kindName) == 0)
            return e;
    return nullptr;
}

int materialProcKind(const MaterialRecord* record)
{
    const MapLayer* map = record->diffuse.map1;
    if (map == nullptr)
        return procStandard;
    // Kinds are tried in this order, so a slot holding both a granite and a wood entry counts as
    // granite. Only the main slot of the first diffuse map is looked at.
    for (int kind : {procGranite, procMarble, procWood})
        if (materialProcExtFind(&map->main, builtinTextureClass, procKindName(kind)) != nullptr)
            return kind;
    return procStandard;
}

// Scales a colour by its value and clamps it to 0..1. An unset colour is replaced by the fallback,
// usually the entity's colour: value 0.7 with fallback (1, 0.5, 0) gives (0.7, 0.35, 0).
void materialColorResolve(double out[3], const float colour[3], double value, const double fallback[3],
                          std::int32_t* usage)
{
    if (!isColorUnset(colour)) {
        for (int i = 0; i < 3; ++i)
            out[i] = value * colour[i];
    } else {
        // Tells the caller that the result depends on the fallback. The array needs at least four
        // elements; null skips the note.
        if (usage != nullptr)
            usage[3] |= 1;
        // A single component of -1 is enough to reject the fallback, and the fixed shade is then
        // used.
        bool fallbackSet = fallback[0] != -1.0 && fallback[1] != -1.0 && fallback[2] != -1.0;
        static const double unsetShade[3] = {0.13, 0.7, 0.1};
        for (int i = 0; i < 3; ++i)
            out[i] = value * (fallbackSet ? fallback[i] : unsetShade[i]);
    }
    for (int i = 0; i < 3; ++i)
        out[i] = clamp01(out[i]);
}

int materialBasicColors(const MaterialRecord* record, double r, double g, double b, float out[10])
{
    if (record == nullptr)
        return -1;
    const double entity[3] = {r, g, b};
    double diffuse[3] = {0.0, 0.0, 0.0};
    const int kind = materialProcKind(record);
    const ProcExtEntry* block = nullptr;
    // The pattern's block is needed for decoding. The first map cannot be null here, since
    // materialProcKind returns procStandard for a null one.
    if (kind != procStandard &&
        (block = materialProcExtFind(&record->diffuse.map1->main, builtinTextureClass, procKindName(kind))) == nullptr)
        return -1;
    switch (kind) {
    case procGranite: {
        const GraniteParams p = graniteDecode(block->block, block->size);
        // The diffuse colour is the mean of the four colours weighted by their amounts. With
        // amounts 1, 1, 0, 2 and red parts 1, 0, 0.5, 0.5 the sum is 4, the weighted sum 2 and the
        // red 0.5.
        double sum = p.amounts[0] + p.amounts[1] + p.amounts[2] + p.amounts[3];
        // All amounts 0: black.
        for (int c = 0; c < 3; ++c) {
            double weighted = 0.0;
            for (int k = 0; k < 4; ++k)
                weighted += p.colours[k][c] * p.amounts[k];
            diffuse[c] = sum != 0.0 ? clamp01(weighted / sum) : 0.0;
        }
        break;
    }
    case procMarble: {
        const MarbleParams p = marbleDecode(block->block, block->size);
        for (int c = 0; c < 3; ++c)
            diffuse[c] = clamp01((p.stone[c] + p.vein[c]) * 0.5);
        break;
    }
    case procWood: {
        const WoodParams p = woodDecode(block->block, block->size);
        // Linear mix by the ratio: ratio 0.25, dark 0.2 and light 0.6 give 0.15 + 0.15 = 0.3.
        for (int c = 0; c < 3; ++c)
            diffuse[c] = clamp01((1.0 - p.ratio) * p.dark[c] + p.ratio * p.light[c]);
        break;
    }
    default:
        // Only the plain kind asks for the diffuse flag and uses the stored diffuse colour;
        // without the flag the diffuse stays black.
        if ((record->flags & channelDiffuse) != 0)
            materialColorResolve(diffuse, record->diffuse.colour, record->diffuse.value, entity, nullptr);
        break;
    }
    double ambient[3] = {0.0, 0.0, 0.0};
    double specular[3] = {0.0, 0.0, 0.0};
    if ((record->flags & channelAmbient) != 0)
        materialColorResolve(ambient, record->ambient.colour, record->ambient.value, entity, nullptr);
    if ((record->flags & channelSpecular) != 0)
        materialColorResolve(specular, record->specular.colour, record->specular.value, entity, nullptr);
    // Layout of the result: 0 to 2 ambient, 3 to 5 diffuse, 6 to 8 specular, 9 shininess. It is
    // written only on success, so a return of -1 leaves the caller's array untouched.
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<float>(ambient[c]);
        out[3 + c] = static_cast<float>(diffuse[c]);
        out[6 + c] = static_cast<float>(specular[c]);
    }
    out[9] = (record->flags & channelShininess) != 0 ? static_cast<float>(materialShininess(record)) : 0.0f;
    return 0;
}
