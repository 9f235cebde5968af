// What the feeder asks of a material's bitmap maps: which channel (2
// diffuse, 8 opacity, 64 bump) is mapped, whether its map takes the
// world's own scale (the active map) or is laid by the dominant axis of
// the facet, and the map's tile sizes and offsets.
#pragma once

struct MaterialRecord;

// 0 for a null material or a selector of 2 or 3; else the first channel
// with an enabled bitmap map goes to channel, and 1 when one of its maps
// is a bitmap without the tile flag and with a U mode other than crop.
int materialActiveMap(const MaterialRecord* material, int selector, int* channel);
// With channel 0 the first channel with an enabled bitmap map is chosen
// and handed back; 1 when one of the channel's bitmap maps has the flag
// of mapping by the dominant axis.
int materialMapFlagged(const MaterialRecord* material, int* channel);
// The U and V offsets and tile sizes of the channel's first bitmap map:
// 1, or 0 with offsets 0 and tile sizes 1 when it has none.
int materialMapPlacement(const MaterialRecord* material, int channel, float* uOffset, float* vOffset, float* uTile,
                         float* vTile);
