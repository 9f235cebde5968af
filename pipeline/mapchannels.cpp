// A material's bitmap maps by channel, as the feeder queries them.
#include "pipeline/mapchannels.h"

#include "drawingdata/material.h"

namespace {

// Compared with the U mode alone in materialActiveMap; a map's V mode plays no part in that
// answer.
constexpr int cropMode = 3;
// The order settles which channel answers for a material with several mapped channels: with both a
// diffuse and a bump map, diffuse is reported.
constexpr int channelOrder[] = {channelDiffuse, channelOpacity, channelBump};

// The bitmap slots of the channel's two maps; null where there is none.
void bitmapSlots(const MaterialRecord* m, int channel, const BitmapSlot* out[2])
{
    const MapLayer* layers[2] = {nullptr, nullptr};
    if (channel == channelDiffuse) {
        layers[0] = m->diffuse.map1;
        layers[1] = m->diffuse.map2;
    } else if (channel == channelBump) {
        layers[0] = m->bump.map1;
        layers[1] = m->bump.map2;
    } else if (channel == channelOpacity) {
        // The opacity channel holds its maps in either the value layer or the colour layer, so the
        // kind must be tested before one is read. With a third kind both layers stay null and the
        // channel counts as unmapped.
        const ChannelValue& cv = m->opacity.value;
        if (cv.kind == channelKindValue) {
            layers[0] = cv.valueLayer.map1;
            layers[1] = cv.valueLayer.map2;
        } else if (cv.kind == channelKindColour) {
            layers[0] = cv.colourLayer.map1;
            layers[1] = cv.colourLayer.map2;
        }
    }
    for (int i = 0; i < 2; ++i)
        out[i] = layers[i] != nullptr && layers[i]->main.kind == mapSlotBitmap ? &layers[i]->main.bitmap : nullptr;
}

int firstMappedChannel(const MaterialRecord* m)
{
    // The 0 returned when nothing is mapped matches no channel in bitmapSlots, so passing it on
    // yields two null slots.
    for (int channel : channelOrder)
        if (materialHasBitmapMap(m, channel) != 0)
            return channel;
    return 0;
}

}  // namespace

int materialActiveMap(const MaterialRecord* material, int selector, int* channel)
{
    if (material == nullptr || selector == 2 || selector == 3)
        return 0;
    // The channel is written as soon as one is mapped, even if the answer is then 0 because its
    // maps are tiled or cropped. On the earlier returns the caller's value is left as it was.
    int c = firstMappedChannel(material);
    if (c == 0)
        return 0;
    *channel = c;
    const BitmapSlot* slots[2];
    bitmapSlots(material, c, slots);
    for (const BitmapSlot* s : slots)
        if (s != nullptr && (s->flags & mapFlagTile) == 0 && s->u.mode != cropMode)
            return 1;
    return 0;
}

int materialMapFlagged(const MaterialRecord* material, int* channel)
{
    if (material == nullptr)
        return 0;
    // The channel is read before it is written, so the caller must set it, to 0 when it wants one
    // chosen.
    if (*channel == 0)
        *channel = firstMappedChannel(material);
    const BitmapSlot* slots[2];
    bitmapSlots(material, *channel, slots);
    for (const BitmapSlot* s : slots)
        if (s != nullptr && (s->flags & mapFlagMirror) != 0)
            return 1;
    return 0;
}

int materialMapPlacement(const MaterialRecord* material, int channel, float* uOffset, float* vOffset, float* uTile,
                         float* vTile)
{
    *uOffset = *vOffset = 0.0f;
    *uTile = *vTile = 1.0f;
    if (material == nullptr)
        return 0;
    const BitmapSlot* slots[2];
    bitmapSlots(material, channel, slots);
    // The first map is preferred, and the second is used only when the first is missing or not a
    // bitmap.
    for (const BitmapSlot* s : slots)
        if (s != nullptr) {
            *uOffset = s->u.offset;
            *vOffset = s->v.offset;
            *uTile = s->u.tileSize;
            *vTile = s->v.tileSize;
            return 1;
        }
    return 0;
}
