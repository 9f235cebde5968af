// Material translation: a material becomes the kit's descriptors, one for
// each map object it uses and one for the "ADS" shader that names them by
// their place in the pass's list. The descriptors of a pass are collected
// and handed to the renderer in one array when the scene is complete; the
// shader descriptor's place is the kit material index of every polygon of
// the material.
#pragma once

#include <string>
#include <vector>

struct MaterialRecord;
struct TableCache;
struct VlContext;

inline constexpr unsigned previewColourIndex = 0xFFFF;
inline constexpr unsigned plantColourIndex = 0xFFFE;

// The kit material index, or -1 when the material is null or cannot be
// translated (nothing is cached then: the next facet tries again).
int materialTranslate(unsigned colourIndex, MaterialRecord* material, float red, float green, float blue);
// 1 with the index of the pass's translation of the material with that
// colour index; the preview's and the plants' colour indexes empty the
// cache and miss.
int translatedMaterialCacheLookup(const MaterialRecord* material, unsigned colourIndex, int* index);
// The index of the global material's translation, translated on demand
// (with white); 0 when even that fails.
int globalMaterialIndex();
// The pass's descriptors in hand-over order: oldest material first, each
// material's map, opacity, environment and bump descriptors, then its
// shader.
std::vector<const char*> translatedDescriptors();
int translatedDescriptorCount();
int freeTranslatedMaterials();
// The kit context and the application's table cache in which decal
// tables are made and kept (the pass's); null outside a pass.
void setDecalTables(VlContext* context, TableCache* cache);
// The decal form of a bitmap (texels equal to its first made transparent),
// kept in the pass's table cache as the file name followed by "___Decal":
// 0 with its name, or the kit's status.
int makeDecalTable(const char* file, std::string* name);
