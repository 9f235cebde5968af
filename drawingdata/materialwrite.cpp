// Writing a material record as its LMV_MATERIAL extended data.
#include <initializer_list>

#include "drawingdata/materialxdata.h"
#include "shell/msgprint.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"

namespace {

// Turns a material record into a chain of extended data items, built through one XdOut that the
// helpers append to in turn. xdataWriteMaterial writes the header, the texts, the body and the
// options, and outBody goes down through channels and layers to map slots, placements and
// extension lists. The layout is positional: items carry no field names, so order and nesting
// alone tell a reader what each one is. That is why absent parts still leave a group behind, and
// why every group opened must be closed in the same function.
void outMapLayer(XdOut& out, const MapLayer* layer);
void outColourLayer(XdOut& out, const ColourLayer& layer);
void outValueLayer(XdOut& out, const ValueLayer& layer);

// A missing info leaves an empty group, so the items after it keep their place.
void outBitmapInfo(XdOut& out, const BitmapInfo* info)
{
    xdOutOpen(out);
    if (info != nullptr) {
        // Its two 32-bit words go as 16-bit items, as they always have.
        xdOutInt16(out, info->word1);
        xdOutInt16(out, info->word2);
        xdOutInt16(out, info->short1);
        xdOutInt16(out, info->short2);
        xdOutInt16(out, info->short3);
        xdOutReal(out, info->value);
    }
    xdOutClose(out);
}

// Writes the kind, then a group that depends on it; an empty slot holds the kind alone. A missing
// slot, or one of unknown kind, becomes an empty group without even a kind.
void outMapSlot(XdOut& out, const MapSlot* slot)
{
    if (slot == nullptr) {
        xdOutEmptyGroup(out);
        return;
    }
    if (slot->kind != mapSlotEmpty && slot->kind != mapSlotBitmap && slot->kind != mapSlotProcedural) {
        msgPrint(58, 8, slot->kind);
        xdOutEmptyGroup(out);
        return;
    }
    xdOutOpen(out);
    xdOutInt16(out, slot->kind);
    if (slot->kind == mapSlotBitmap) {
        const BitmapSlot& b = slot->bitmap;
        // Two groups open here. The inner one holds the file name, info, modes and extensions; the
        // outer one adds the placement, giving { kind { { file data } { placement } } }.
        xdOutOpen(out);
        xdOutOpen(out);
        xdOutText(out, b.fileName);
        outBitmapInfo(out, b.info);
        xdOutInt16(out, b.modeA);
        xdOutInt16(out, b.modeB);
        xdOutExtensionList(out, b.extensions);
        xdOutClose(out);
        xdOutPlacementGroup(out, b.u, b.v, b.rotation, b.flags);
        xdOutClose(out);
    } else if (slot->kind == mapSlotProcedural) {
        xdOutOpen(out);
        xdOutText(out, slot->procedural.className);
        xdOutExtensionList(out, slot->procedural.extensions);
        xdOutClose(out);
    }
    xdOutClose(out);
}

// A layer that exists always gives two slot groups, the second one empty when there is no second
// slot. A missing layer gives an empty group with no slots in it.
void outMapLayer(XdOut& out, const MapLayer* layer)
{
    xdOutOpen(out);
    if (layer != nullptr) {
        outMapSlot(out, &layer->main);
        outMapSlot(out, layer->second);
    }
    xdOutClose(out);
}

void outColourLayer(XdOut& out, const ColourLayer& layer)
{
    xdOutOpen(out);
    // The colour has a group of its own inside the layer's group, apart from the numbers that
    // follow.
    xdOutOpen(out);
    const double colour[3] = {layer.colour[0], layer.colour[1], layer.colour[2]};
    xdOutPoint(out, TVG_XD_POINT, colour);
    xdOutClose(out);
    xdOutReal(out, layer.value);
    xdOutText(out, layer.name);
    xdOutReal(out, layer.nameWeight);
    outMapLayer(out, layer.map1);
    xdOutReal(out, layer.blend1);
    outMapLayer(out, layer.map2);
    xdOutReal(out, layer.blend2);
    xdOutClose(out);
}

void outValueLayer(XdOut& out, const ValueLayer& layer)
{
    xdOutOpen(out);
    xdOutReal(out, layer.value);
    xdOutReal(out, layer.factor);
    xdOutText(out, layer.name);
    xdOutReal(out, layer.nameWeight);
    outMapLayer(out, layer.map1);
    xdOutReal(out, layer.blend1);
    outMapLayer(out, layer.map2);
    xdOutReal(out, layer.blend2);
    xdOutClose(out);
}

// The kind comes first, because it tells which layer form follows. channelKindNone leaves a group
// with only the kind, while an unknown kind is reported and leaves an empty group.
void outChannelValue(XdOut& out, const ChannelValue& cv)
{
    if (cv.kind != channelKindNone && cv.kind != channelKindValue && cv.kind != channelKindColour) {
        msgPrint(58, 7, cv.kind);
        xdOutEmptyGroup(out);
        return;
    }
    xdOutOpen(out);
    xdOutInt16(out, cv.kind);
    if (cv.kind == channelKindValue)
        outValueLayer(out, cv.valueLayer);
    else if (cv.kind == channelKindColour)
        outColourLayer(out, cv.colourLayer);
    xdOutClose(out);
}

// Writes the record's parts in their stored order. Moving, adding or dropping an item here shifts
// everything behind it for a reader.
void outBody(XdOut& out, const MaterialRecord& r)
{
    xdOutOpen(out);
    xdOutInt16(out, r.flags);
    outColourLayer(out, r.ambient);
    outColourLayer(out, r.diffuse);
    outColourLayer(out, r.specular);

    xdOutOpen(out);
    xdOutInt16(out, r.opacity.mode);
    outChannelValue(out, r.opacity.value);
    // No count is written, so the number of items is fixed by the size of the array.
    for (float v : r.opacity.values)
        xdOutReal(out, v);
    xdOutClose(out);

    outValueLayer(out, r.general);
    outValueLayer(out, r.shininess);

    xdOutOpen(out);
    xdOutInt16(out, r.bump.mode);
    xdOutReal(out, r.bump.amount);
    outMapLayer(out, r.bump.map1);
    xdOutReal(out, r.bump.blend1);
    outMapLayer(out, r.bump.map2);
    xdOutReal(out, r.bump.blend2);
    xdOutClose(out);

    xdOutOpen(out);
    xdOutReal(out, r.extraColour.value);
    outColourLayer(out, r.extraColour.layer);
    xdOutClose(out);

    xdOutOpen(out);
    outChannelValue(out, r.reflection.value);
    xdOutReal(out, r.reflection.blend);
    outMapLayer(out, r.reflection.map);
    // Each matrix row goes out as one point made of its first three numbers.
    for (const auto& row : r.reflection.matrix) {
        const double p[3] = {row[0], row[1], row[2]};
        xdOutPoint(out, TVG_XD_POINT, p);
    }
    xdOutInt16(out, r.reflection.mode);
    xdOutClose(out);

    xdOutOpen(out);
    // The two values and the channel sit in an inner group; the word, the second value and the map
    // follow in the outer one.
    xdOutOpen(out);
    xdOutReal(out, r.refraction.values[0]);
    xdOutReal(out, r.refraction.values[1]);
    outChannelValue(out, r.refraction.value);
    xdOutClose(out);
    xdOutInt16(out, r.refraction.word);
    xdOutReal(out, r.refraction.value2);
    outMapLayer(out, r.refraction.map);
    xdOutClose(out);

    xdOutExtensionList(out, r.extensions);
    xdOutClose(out);
}

}  // namespace

void xdOutPlacementGroup(XdOut& out, const AxisPlacement& u, const AxisPlacement& v, float rotation, std::int32_t flags)
{
    xdOutOpen(out);
    // u goes before v, each in its own group, so the order of this list is part of the stored
    // form.
    for (const AxisPlacement* a : {&u, &v}) {
        xdOutOpen(out);
        xdOutReal(out, a->tileSize);
        xdOutReal(out, a->offset);
        xdOutInt16(out, a->mode);
        xdOutClose(out);
    }
    xdOutReal(out, rotation);
    xdOutInt16(out, flags);
    xdOutClose(out);
}

// Writes the rest of the list inside the group before the entry itself, so the last entry lies
// deepest. For A followed by B the result is { { { } B } A }, and a null list gives { }. The
// recursion goes one level deeper for each entry.
void xdOutExtensionList(XdOut& out, const ProcExtEntry* list)
{
    xdOutOpen(out);
    if (list != nullptr) {
        xdOutExtensionList(out, list->next);
        xdOutText(out, list->kindName);
        xdOutInt16(out, list->size);
        // A null block is written with length 0, although the size item before it still holds the
        // entry's size.
        xdOutBinary(out, list->block, list->block != nullptr ? list->size : 0);
    }
    xdOutClose(out);
}

void xdOutOptionGroup(XdOut& out, const OptionBlock& o)
{
    xdOutOpen(out);
    // The flags take a 32-bit item, unlike the words after them, which are 16-bit.
    xdOutInt32(out, o.flags);
    xdOutInt16(out, o.wordA);
    xdOutInt16(out, o.wordB);
    xdOutOpen(out);
    for (std::int16_t w : o.quad)
        xdOutInt16(out, w);
    xdOutReal(out, o.quadValue);
    xdOutClose(out);
    xdOutInt16(out, o.wordC);
    xdOutInt16(out, o.wordD);
    xdOutExtensionList(out, o.extensions);
    xdOutClose(out);
}

tvResbuf* xdataWriteMaterial(const MaterialRecord* record)
{
    if (record == nullptr)
        return nullptr;
    XdOut out;
    // Until it is dismissed, this releases the partly built chain if the function is left early.
    ScopeGuard release([&] { tvutRelRb(out.head); });
    // The marker and the application name must come first: materialObjectRead looks for the marker
    // to find where the data starts.
    xdOutItem(out, tvutBuildList(TVG_XDATA, 0), 5);
    xdOutItem(out, tvutBuildList(TVG_XD_APP, materialApp, 0), 2);
    xdOutOpen(out);
    xdOutText(out, record->name);
    xdOutText(out, record->version);
    xdOutText(out, record->note);
    // This empty group has a fixed place between the note and the body and is written for every
    // record.
    xdOutEmptyGroup(out);
    outBody(out, *record);
    xdOutOptionGroup(out, record->options);
    xdOutOpen(out);
    for (float v : record->extraValues)
        xdOutReal(out, v);
    xdOutClose(out);
    xdOutClose(out);
    // From here the chain belongs to the caller, who joins it to an entity list and releases it
    // with that list.
    release.dismiss();
    return out.head;
}
