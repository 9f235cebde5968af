// Material records: making, defaults, deep copies, releasing, and the
// setters that other subsystems call. A channel value or map slot of a
// kind the module does not make is a fault of the module (the reader
// never leaves one): handling it ends the call.
#include <cstring>

#include "drawingdata/material.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"

namespace {

// Builds, copies, resets and frees material records, and changes single channels of them. A record
// owns its strings, maps and extension lists, so copies are deep and each release function frees
// what its part holds and then zeroes it, which leaves the part ready for use again. Copy
// functions overwrite their target without releasing it, so they need a fresh one. Setters release
// a part before filling it and mostly raise the channel's flag. Kinds are checked before a slot or
// channel is released or copied, since the kind decides which pointers are followed.
bool knownSlotKind(std::int32_t kind)
{
    return kind == mapSlotEmpty || kind == mapSlotBitmap || kind == mapSlotProcedural;
}

bool knownChannelKind(std::int32_t kind)
{
    return kind == channelKindNone || kind == channelKindValue || kind == channelKindColour;
}

// Does not return, and callers rely on that: they go on to use the kind without another test. The
// message number and the code tell the places apart.
[[noreturn]] void unknownKind(int message, std::int32_t kind, const char* code)
{
    msgPrint(55, message, int(kind));
    reportInternalError(code);
}

// Null stays null, so a text that was never set remains different from an empty one.
char* dupText(const char* text) { return text != nullptr ? rendStrDup(text) : nullptr; }

void freeText(char** text) { rendFreeNull(text); }

// The value that isColorUnset tests for; such a colour is later replaced by the entity's colour or
// a fixed shade.
const float unsetColour[3] = {-1.0f, -1.0f, -1.0f};

void bitmapSlotRelease(BitmapSlot* b)
{
    freeText(&b->fileName);
    rendFreeNull(&b->info);
    procExtListFree(&b->extensions);
    std::memset(b, 0, sizeof *b);
}

void mapSlotCopy(MapSlot* to, const MapSlot* from)
{
    // Zeroed before the kind is checked: if the check ends the call, the guard in mapLayerDup
    // releases this slot and must find it empty. The old contents are not freed, so the target has
    // to be fresh.
    std::memset(to, 0, sizeof *to);
    if (!knownSlotKind(from->kind))
        unknownKind(3, from->kind, "1011");
    to->kind = from->kind;
    if (from->kind == mapSlotBitmap) {
        const BitmapSlot& f = from->bitmap;
        BitmapSlot& t = to->bitmap;
        // The assignment brings the plain fields over but also the source's pointers. They are
        // cleared before the first allocation, because releasing a half-made copy would otherwise
        // free memory the source still owns.
        t = f;
        t.fileName = nullptr;
        t.info = nullptr;
        t.extensions = nullptr;
        t.fileName = dupText(f.fileName);
        if (f.info != nullptr) {
            t.info = static_cast<BitmapInfo*>(zeroAlloc(sizeof(BitmapInfo)));
            *t.info = *f.info;
            // The copy starts with this field at 0 whatever the source holds.
            t.info->unstored = 0;
        }
        t.extensions = procExtListDup(f.extensions);
    } else if (from->kind == mapSlotProcedural) {
        to->procedural.className = dupText(from->procedural.className);
        to->procedural.extensions = procExtListDup(from->procedural.extensions);
    }
}

void colourLayerCopy(ColourLayer* to, const ColourLayer* from)
{
    *to = *from;
    // The three pointers still belong to the source after the assignment. They are nulled first
    // and duplicated afterwards, so an ended call never leaves shared ones behind.
    to->name = nullptr;
    to->map1 = to->map2 = nullptr;
    to->name = dupText(from->name);
    to->map1 = mapLayerDup(from->map1);
    to->map2 = mapLayerDup(from->map2);
}

void valueLayerCopy(ValueLayer* to, const ValueLayer* from)
{
    *to = *from;
    // Same order as in colourLayerCopy, for the same reason.
    to->name = nullptr;
    to->map1 = to->map2 = nullptr;
    to->name = dupText(from->name);
    to->map1 = mapLayerDup(from->map1);
    to->map2 = mapLayerDup(from->map2);
}

// Sets a colour layer anew: colour, value (a negative one stays 0), no
// name, no maps.
void colourLayerSet(ColourLayer* layer, const float colour[3], float value)
{
    // The release zeroes the layer before the colour is copied, so the colour passed in must not
    // be the layer's own.
    colourLayerRelease(layer);
    vec3Copy(layer->colour, colour);
    if (value >= 0.0f)
        layer->value = value;
}

void valueLayerSet(ValueLayer* layer, float value)
{
    valueLayerRelease(layer);
    layer->value = value;
    // The factor multiplies the value in materialShininess, so leaving it at 0 would wipe out the
    // value.
    layer->factor = 1.0f;
}

// A channel value made a value layer (another kind released first).
ValueLayer* channelAsValue(ChannelValue* channel)
{
    if (!knownChannelKind(channel->kind))
        unknownKind(6, channel->kind, "1014");
    // A channel that already holds a value layer keeps it, with its maps and blends. One converted
    // from another kind starts as all zeros, factor included, so callers set the factor
    // themselves.
    if (channel->kind != channelKindValue) {
        channelValueRelease(channel);
        channel->kind = channelKindValue;
    }
    return &channel->valueLayer;
}

void opacityChannelRelease(OpacityChannel* c)
{
    // The channel value is released before the memset, which would otherwise lose its pointers.
    // The other channel releases below follow the same order.
    channelValueRelease(&c->value);
    std::memset(c, 0, sizeof *c);
}

void reflectionRelease(ReflectionChannel* c)
{
    channelValueRelease(&c->value);
    matFreeHandle(&c->map);
    std::memset(c, 0, sizeof *c);
}

void refractionRelease(RefractionChannel* c)
{
    channelValueRelease(&c->value);
    matFreeHandle(&c->map);
    std::memset(c, 0, sizeof *c);
}

void bumpRelease(BumpChannel* c)
{
    matFreeHandle(&c->map1);
    matFreeHandle(&c->map2);
    std::memset(c, 0, sizeof *c);
}

// The slot of a new or reused map layer made a bitmap of the file.
MapLayer* bitmapLayerInto(MapLayer** layer, const char* fileName)
{
    // An existing layer is emptied and used again, so its address stays the same; its second slot
    // is freed as well.
    if (*layer == nullptr)
        *layer = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
    else
        mapLayerRelease(*layer);
    mapLayerSet(&(*layer)->main, fileName, 0, 3, 0);
    return *layer;
}

}  // namespace

// Zero filling is what lets the rest of the module work on fresh memory: pointers start as null,
// and a new slot or layer can go straight to a release function.
void* zeroAlloc(std::size_t size)
{
    void* block = rendMalloc(size);
    std::memset(block, 0, size);
    return block;
}

// The record is all zeros, not a usable default material; materialSetDefaults supplies that.
MaterialRecord* materialRecordNew() { return static_cast<MaterialRecord*>(zeroAlloc(sizeof(MaterialRecord))); }

void vec3Copy(float to[3], const float from[3]) { std::memcpy(to, from, 3 * sizeof(float)); }

void vec3FromDoubles(float to[3], double x, double y, double z)
{
    to[0] = static_cast<float>(x);
    to[1] = static_cast<float>(y);
    to[2] = static_cast<float>(z);
}

// ---- parts ------------------------------------------------------------------

void procExtListFree(ProcExtEntry** list)
{
    // The list is detached from its owner before it is freed, and an empty list is fine.
    ProcExtEntry* e = *list;
    *list = nullptr;
    while (e != nullptr) {
        // Taken before the entry is freed, since the entry cannot be read afterwards.
        ProcExtEntry* next = e->next;
        rendFreeNull(&e->kindName);
        rendFreeNull(&e->block);
        rendFree(e);
        e = next;
    }
}

// Copies both the name and the block. A size of 0 or less gives an entry without a block, and a
// null block with a positive size gives a zero-filled one. The caller owns the entry.
ProcExtEntry* procExtEntryNew(const char* kindName, int size, const void* block)
{
    auto* e = static_cast<ProcExtEntry*>(zeroAlloc(sizeof(ProcExtEntry)));
    e->kindName = dupText(kindName);
    e->size = static_cast<std::int16_t>(size > 0 ? size : 0);
    if (e->size > 0) {
        e->block = static_cast<unsigned char*>(zeroAlloc(static_cast<std::size_t>(e->size)));
        if (block != nullptr)
            std::memcpy(e->block, block, static_cast<std::size_t>(e->size));
    }
    return e;
}

ProcExtEntry* procExtListDup(const ProcExtEntry* list)
{
    ProcExtEntry* head = nullptr;
    // Points at the link to fill next, first the head and then each new entry's next, so the order
    // is kept and the first entry needs no special case.
    ProcExtEntry** tail = &head;
    for (const ProcExtEntry* e = list; e != nullptr; e = e->next) {
        *tail = procExtEntryNew(e->kindName, e->size, e->block);
        tail = &(*tail)->next;
    }
    return head;
}

// Frees what the slot holds, not the slot itself, and leaves it zeroed. An unknown kind ends the
// call before anything is freed.
void mapSlotRelease(MapSlot* slot)
{
    if (!knownSlotKind(slot->kind))
        unknownKind(2, slot->kind, "1010");
    if (slot->kind == mapSlotBitmap)
        bitmapSlotRelease(&slot->bitmap);
    else if (slot->kind == mapSlotProcedural) {
        rendFreeNull(&slot->procedural.className);
        procExtListFree(&slot->procedural.extensions);
    }
    std::memset(slot, 0, sizeof *slot);
}

// The layer itself stays allocated: bitmapLayerInto fills it again, while matFreeHandle goes on to
// free it. Null is accepted.
void mapLayerRelease(MapLayer* layer)
{
    if (layer == nullptr)
        return;
    mapSlotRelease(&layer->main);
    // The second slot is a separate allocation, unlike the main one, so it is emptied and then
    // freed.
    if (layer->second != nullptr) {
        mapSlotRelease(layer->second);
        rendFreeNull(&layer->second);
    }
}

// Frees the layer along with its contents and clears the owner's pointer. A null pointer or an
// already empty handle does nothing, so channel releases call it without a test.
void matFreeHandle(MapLayer** layer)
{
    if (layer == nullptr || *layer == nullptr)
        return;
    mapLayerRelease(*layer);
    rendFreeNull(layer);
}

MapLayer* mapLayerDup(const MapLayer* layer)
{
    if (layer == nullptr)
        return nullptr;
    auto* copy = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
    // A copy that ends the call half-made is released, not left behind.
    ScopeGuard partial([&] { matFreeHandle(&copy); });
    mapSlotCopy(&copy->main, &layer->main);
    if (layer->second != nullptr) {
        copy->second = static_cast<MapSlot*>(zeroAlloc(sizeof(MapSlot)));
        mapSlotCopy(copy->second, layer->second);
    }
    // Only now is the copy complete; from here on the caller owns it.
    partial.dismiss();
    return copy;
}

void colourLayerRelease(ColourLayer* layer)
{
    freeText(&layer->name);
    matFreeHandle(&layer->map1);
    matFreeHandle(&layer->map2);
    std::memset(layer, 0, sizeof *layer);
}

void valueLayerRelease(ValueLayer* layer)
{
    freeText(&layer->name);
    matFreeHandle(&layer->map1);
    matFreeHandle(&layer->map2);
    std::memset(layer, 0, sizeof *layer);
}

// Frees the layer that the kind names, then zeroes the whole channel including the kind. Code that
// wants a particular kind afterwards has to set it again.
void channelValueRelease(ChannelValue* value)
{
    if (!knownChannelKind(value->kind))
        unknownKind(4, value->kind, "1012");
    if (value->kind == channelKindValue)
        valueLayerRelease(&value->valueLayer);
    else if (value->kind == channelKindColour)
        colourLayerRelease(&value->colourLayer);
    std::memset(value, 0, sizeof *value);
}

void channelValueCopy(ChannelValue* to, const ChannelValue* from)
{
    // The target is wiped, not released. materialRecordDup depends on this: its target holds
    // pointers just copied from the source, and releasing them would damage the source record.
    std::memset(to, 0, sizeof *to);
    if (!knownChannelKind(from->kind))
        unknownKind(5, from->kind, "1013");
    to->kind = from->kind;
    if (from->kind == channelKindValue)
        valueLayerCopy(&to->valueLayer, &from->valueLayer);
    else if (from->kind == channelKindColour)
        colourLayerCopy(&to->colourLayer, &from->colourLayer);
}

void optionBlockDefaults(OptionBlock* options)
{
    // The extensions are freed first, because the assignment below overwrites the only pointer to
    // them.
    materialAuxBlockFree(options);
    *options = OptionBlock{};
    options->wordA = 3;
    options->quad[0] = 2;
    options->wordD = 2;
}

void optionBlockCopy(OptionBlock* to, const OptionBlock* from)
{
    *to = *from;
    to->extensions = nullptr;
    // Duplicated after the shared pointer has been dropped, so the two blocks never own the same
    // list.
    to->extensions = procExtListDup(from->extensions);
}

// Frees only the extension list; the plain fields keep their values and the block itself belongs
// to the record.
void materialAuxBlockFree(OptionBlock* options) { procExtListFree(&options->extensions); }

// ---- record life ---------------------------------------------------------------

void materialBodyClear(MaterialRecord* record)
{
    // Empties the channels and the record's extension list. The name, version, note, options and
    // extra values are not touched, so a full release has to free the texts and the options' list
    // separately.
    record->flags = 0;
    colourLayerRelease(&record->ambient);
    colourLayerRelease(&record->diffuse);
    colourLayerRelease(&record->specular);
    opacityChannelRelease(&record->opacity);
    valueLayerRelease(&record->general);
    valueLayerRelease(&record->shininess);
    bumpRelease(&record->bump);
    record->extraColour.value = 0.0f;
    colourLayerRelease(&record->extraColour.layer);
    reflectionRelease(&record->reflection);
    refractionRelease(&record->refraction);
    procExtListFree(&record->extensions);
}

// Turns a new or used record into the default material while keeping its name and note. The steps
// depend on each other: the body is cleared before the channels are set, and the locks come last.
MaterialRecord* materialSetDefaults(MaterialRecord* record)
{
    strReplace(&record->version, materialStorageForm);
    materialBodyClear(record);
    // With these values and an entity colour component of 0.5, materialBasicColors gives 0.35
    // ambient, 0.5 diffuse and 0.1 specular.
    materialSetAmbient(record, unsetColour, 0.7f);
    materialSetDiffuse(record, unsetColour, 1.0f);
    materialSetSpecular(record, unsetColour, 0.2f);
    materialSetOpacity(record, 1.0f);
    materialSetGeneral(record, 1.0f);
    materialSetShininess(record, 0.5f);

    // From here the channels are filled directly. Bump, the extra colour, reflection and
    // refraction get starting values, but no channel flag is raised for them.
    BumpChannel& bump = record->bump;
    bump.blend1 = 1.0f;

    const float black[3] = {0.0f, 0.0f, 0.0f};
    colourLayerSet(&record->extraColour.layer, black, 1.0f);

    ReflectionChannel& refl = record->reflection;
    channelAsValue(&refl.value)->factor = 1.0f;
    // Only the diagonal needs writing, since materialBodyClear has zeroed the matrix.
    for (int i = 0; i < 3; ++i)
        refl.matrix[i][i] = 1.0f;

    RefractionChannel& refr = record->refraction;
    refr.values[0] = refr.values[1] = 1.0f;
    ValueLayer* ior = channelAsValue(&refr.value);
    ior->value = 1.0f;
    ior->factor = 1.0f;

    optionBlockDefaults(&record->options);
    static const float extras[materialExtraValueCount] = {
        8030.0f, 190.3f, 0.305f, 228.0f, 545.0f, 14.0f, 17.4f, 0.456f};
    std::memcpy(record->extraValues, extras, sizeof extras);

    // Has to follow optionBlockDefaults, which resets the option flags holding the lock bits, and
    // materialSetDiffuse, whose colour the locks copy.
    materialLockAmbient(record, 1);
    materialLockSpecular(record, 1);
    return record;
}

// Makes a deep copy that shares no string, map or list with the source; the caller frees it with
// materialRecordRelease. Null gives null.
MaterialRecord* materialRecordDup(const MaterialRecord* record)
{
    if (record == nullptr)
        return nullptr;
    MaterialRecord* copy = materialRecordNew();
    // If a copy step ends the call, the part-built record is released. Each step below therefore
    // drops the source's pointers before it allocates anything.
    ScopeGuard partial([&] { materialRecordRelease(&copy); });
    copy->name = dupText(record->name);
    copy->version = dupText(record->version);
    copy->note = dupText(record->note);
    copy->reserved = 0;
    copy->flags = record->flags;
    colourLayerCopy(&copy->ambient, &record->ambient);
    colourLayerCopy(&copy->diffuse, &record->diffuse);
    colourLayerCopy(&copy->specular, &record->specular);
    // The assignment is for the mode and the values; channelValueCopy then wipes the channel value
    // it brought along and builds a separate one.
    copy->opacity = record->opacity;
    channelValueCopy(&copy->opacity.value, &record->opacity.value);
    valueLayerCopy(&copy->general, &record->general);
    valueLayerCopy(&copy->shininess, &record->shininess);
    copy->bump = record->bump;
    copy->bump.map1 = copy->bump.map2 = nullptr;
    copy->bump.map1 = mapLayerDup(record->bump.map1);
    copy->bump.map2 = mapLayerDup(record->bump.map2);
    copy->extraColour.value = record->extraColour.value;
    colourLayerCopy(&copy->extraColour.layer, &record->extraColour.layer);
    copy->reflection = record->reflection;
    // The map is nulled before channelValueCopy runs, because that call can end with the map not
    // yet duplicated.
    copy->reflection.map = nullptr;
    channelValueCopy(&copy->reflection.value, &record->reflection.value);
    copy->reflection.map = mapLayerDup(record->reflection.map);
    copy->refraction = record->refraction;
    copy->refraction.map = nullptr;
    channelValueCopy(&copy->refraction.value, &record->refraction.value);
    copy->refraction.map = mapLayerDup(record->refraction.map);
    copy->extensions = procExtListDup(record->extensions);
    optionBlockCopy(&copy->options, &record->options);
    std::memcpy(copy->extraValues, record->extraValues, sizeof copy->extraValues);
    partial.dismiss();
    return copy;
}

// Takes the address of the pointer and clears it before freeing, so the caller's variable does not
// keep a freed record. Null and an already cleared pointer are accepted.
void materialRecordRelease(MaterialRecord** record)
{
    if (record == nullptr || *record == nullptr)
        return;
    MaterialRecord* r = *record;
    *record = nullptr;
    freeText(&r->name);
    freeText(&r->version);
    freeText(&r->note);
    materialBodyClear(r);
    materialAuxBlockFree(&r->options);
    rendFree(r);
}

// Marks the record with the current storage form, as materialSetDefaults does, and changes nothing
// else.
void matSetTag2(MaterialRecord* record) { strReplace(&record->version, materialStorageForm); }

// ---- setters ---------------------------------------------------------------------

void materialSetAmbient(MaterialRecord* record, const float colour[3], float value)
{
    // Replaces the whole layer, so its name and maps are dropped too. The ambient lock is not
    // consulted.
    colourLayerSet(&record->ambient, colour, value);
    record->flags |= channelAmbient;
}

void materialSetDiffuse(MaterialRecord* record, const float colour[3], float value)
{
    // Ambient and specular colours that were locked earlier do not follow this change; the lock
    // functions copy the colour at the moment they are called.
    colourLayerSet(&record->diffuse, colour, value);
    record->flags |= channelDiffuse;
}

void materialSetSpecular(MaterialRecord* record, const float colour[3], float value)
{
    colourLayerSet(&record->specular, colour, value);
    record->flags |= channelSpecular;
}

// Sets the opacity channel anew, which drops its maps, unlike materialSetTransparency.
void materialSetOpacity(MaterialRecord* record, float opacity)
{
    OpacityChannel& o = record->opacity;
    o.mode = 0;
    channelValueRelease(&o.value);
    ValueLayer* v = channelAsValue(&o.value);
    v->value = opacity;
    v->factor = 1.0f;
    o.values[0] = 1.0f;
    o.values[1] = 0.0f;
    o.values[2] = 0.0f;
    record->flags |= channelOpacity;
}

// Stores the complement: a transparency of 0.25 becomes a value of 0.75, which
// materialTransparency turns back into 0.25. Maps of an existing value layer stay, and the
// record's flags are not changed.
void materialSetTransparency(float transparency, MaterialRecord* record)
{
    ValueLayer* v = channelAsValue(&record->opacity.value);
    v->value = 1.0f - transparency;
    v->factor = 1.0f;
}

void materialSetGeneral(MaterialRecord* record, float value)
{
    valueLayerSet(&record->general, value);
    record->flags |= channelGeneral;
}

void materialSetShininess(MaterialRecord* record, float value)
{
    valueLayerSet(&record->shininess, value);
    record->flags |= channelShininess;
}

void materialSetRefraction(MaterialRecord* record, float index)
{
    // An index below this limit, including 0 and negative ones, is ignored and the record stays as
    // it was.
    if (index < 1e-6f)
        return;
    RefractionChannel& r = record->refraction;
    refractionRelease(&r);
    // An index of exactly 1 switches refraction off: mode 0 and the flag cleared, though the value
    // is still stored. An index of 1.5 sets both. The reader derives the mode from the flag in the
    // same way, so the two must agree.
    r.mode = index != 1.0f ? refractionModeOn : 0;
    r.values[0] = r.values[1] = 1.0f;
    ValueLayer* v = channelAsValue(&r.value);
    v->value = index;
    v->factor = 1.0f;
    if (index != 1.0f)
        record->flags |= channelRefraction;
    else
        record->flags &= ~channelRefraction;
}

// Replaces only the first map and its blend; the colour, the value and the second map are kept.
void materialSetDiffuseMap(MaterialRecord* record, const char* fileName, float blend)
{
    bitmapLayerInto(&record->diffuse.map1, fileName);
    record->diffuse.blend1 = blend;
    record->flags |= channelDiffuse;
}

void materialSetOpacityMap(MaterialRecord* record, const char* fileName, float blend)
{
    ChannelValue& cv = record->opacity.value;
    if (cv.kind == 2)
        unknownKind(7, cv.kind, "1015");
    // A channel with no layer gets a value layer with factor 1; its value stays 0 until a setter
    // writes it.
    if (cv.kind == channelKindNone)
        channelAsValue(&cv)->factor = 1.0f;
    // A colour layer keeps its kind and takes the map itself; going through channelAsValue here
    // would release the colour.
    if (cv.kind == channelKindColour) {
        bitmapLayerInto(&cv.colourLayer.map1, fileName);
        cv.colourLayer.blend1 = blend;
    } else {
        ValueLayer* v = channelAsValue(&cv);
        bitmapLayerInto(&v->map1, fileName);
        v->blend1 = blend;
    }
    record->flags |= channelOpacity;
}

// Switching on copies the diffuse colour once and sets the bit, so the diffuse colour has to be
// set beforehand. Switching off only clears the bit; the ambient colour stays as copied.
void materialLockAmbient(MaterialRecord* record, int on)
{
    if (on != 0) {
        vec3Copy(record->ambient.colour, record->diffuse.colour);
        record->options.flags |= lockAmbient;
    } else {
        record->options.flags &= ~lockAmbient;
    }
}

void materialLockSpecular(MaterialRecord* record, int on)
{
    if (on != 0) {
        vec3Copy(record->specular.colour, record->diffuse.colour);
        record->options.flags |= lockSpecular;
    } else {
        record->options.flags &= ~lockSpecular;
    }
}

void mapLayerSet(MapSlot* slot, const char* fileName, std::int32_t infoWord, int modeA, int modeB)
{
    // The old file name is freed here, before the new one is duplicated, so the argument must not
    // be the slot's own string.
    mapSlotRelease(slot);
    slot->kind = mapSlotBitmap;
    BitmapSlot& b = slot->bitmap;
    b.fileName = dupText(fileName);
    b.infoWord = infoWord;
    b.modeA = static_cast<std::uint8_t>(modeA);
    b.modeB = static_cast<std::uint8_t>(modeB);
    // Tile size 1 and offset 0 are the neutral placement: mapLayerScale gives 1 and mapLayerOffset
    // gives 0 on both axes.
    layerElementSet(&b.u, 1.0f, 0.0f, 1);
    layerElementSet(&b.v, 1.0f, 0.0f, 1);
    b.rotation = 0.0f;
    b.flags = mapFlagMirror;
}

// Replaces the slot's contents with the given entry list; it does not append. The slot takes over
// the entry and frees it later, while the class name is copied. The entry must not already belong
// to this slot, as the release would free it.
void procExtListAdd(MapSlot* slot, const char* className, ProcExtEntry* entry)
{
    mapSlotRelease(slot);
    slot->kind = mapSlotProcedural;
    slot->procedural.className = dupText(className);
    slot->procedural.extensions = entry;
}

void layerElementSet(AxisPlacement* placement, float tileSize, float offset, std::int32_t mode)
{
    placement->tileSize = tileSize;
    placement->offset = offset;
    placement->mode = mode;
}

// Sets the channel's plain value with factor 1. A value layer already there keeps its maps.
void mapLayerSetBitmap(float value, ChannelValue* channel)
{
    ValueLayer* v = channelAsValue(channel);
    v->value = value;
    v->factor = 1.0f;
}

// Hands the layer over to the channel, which frees it from then on; null just removes the present
// map. The layer must not belong to a colour layer of the same channel, because the conversion to
// a value layer would free it first.
void mapLayerSetUv(MapLayer* layer, float blend, ChannelValue* channel)
{
    ValueLayer* v = channelAsValue(channel);
    // Passing the layer that is already in place changes only the blend; without this test it
    // would be freed and then stored again.
    if (v->map1 != layer)
        matFreeHandle(&v->map1);
    v->map1 = layer;
    v->blend1 = blend;
}
