// Material translation into the kit's descriptors.
#include "pipeline/materialtranslate.h"

#include <array>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "drawingdata/attachment.h"
#include "drawingdata/material.h"
#include "drawingdata/procparams.h"
#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "kit/tables/context.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"
#include "pipeline/feeder.h"
#include "pipeline/mapsearch.h"
#include "shell/msgformat.h"
#include "ui/materials/mapcoords.h"

namespace {

// The order is binding: translatedDescriptors lists a node's slots in this order, while
// materialTranslate numbers descriptors in the order it stores them. A new slot must take the same
// place in both, or the @ references point at the wrong descriptor.
enum Slot { slotMap, slotOpacity, slotEnvironment, slotBump, slotMaterial, slotCount };

// Node flags: a bitmap map descriptor was made.
constexpr int nodeBitmapMap = 2;

// The descriptors made for one translation. An unfilled slot takes no number, and the parameters
// stay zero unless a bitmap map was made.
struct TranslatedMaterial {
    std::array<std::string, slotCount> slots;
    std::array<bool, slotCount> filled{};
    int flags = 0;
    Placement params{};
};

// A translation is the same only for the same material, colour index and
// map parameters of the run (the placement of its maps depends on them).
using CacheKey = std::tuple<const MaterialRecord*, unsigned, std::array<std::int32_t, 9>>;

// The key holds the eight words of the placement and, as the ninth, the active map flag. The
// floats are compared as bit patterns, so 0.0 and -0.0 make different keys.
CacheKey keyOf(const MaterialRecord* material, unsigned colourIndex)
{
    const TexturingState& t = texturingState();
    std::array<std::int32_t, 9> words{};
    static_assert(sizeof(Placement) == 8 * sizeof(std::int32_t));
    std::memcpy(words.data(), &t.params, sizeof t.params);
    words[8] = t.activeMap;
    return {material, colourIndex, words};
}

// The counter equals the number of filled slots in all the nodes and is the number the next
// descriptor gets. The cache holds such numbers, so it must not outlive the nodes.
struct TranslationState {
    // Newest first, as the nodes are made; handed over oldest first.
    std::list<TranslatedMaterial> nodes;
    int counter = 0;
    // Every translation of the pass by material and colour index: a scene
    // whose entities alternate among a few colours translates each pair
    // once.
    std::map<CacheKey, int> cache;
};
TranslationState translation;
// Both stay null until setDecalTables is called; until then makeDecalTable fails and maps that do
// not repeat use their plain bitmap.
VlContext* decalContext = nullptr;
TableCache* decalCache = nullptr;

constexpr float defaultShininess = 0.32f;
constexpr int diffuseCode = 4, opacityCode = 12, bumpCode = 24;
constexpr int tileMode = 1;
constexpr int sphericalEnvironment = 1;
constexpr const char* decalSuffix = "___Decal";
// Texels equal to the first become transparent black.
constexpr const char* decalOperation = "operation=2";

// The path of a map's bitmap that the map search finds, or empty (the
// search has then said so).
std::string foundBitmap(const MapLayer* layer)
{
    if (layer == nullptr || layer->main.kind != mapSlotBitmap || layer->main.bitmap.fileName == nullptr ||
        layer->main.bitmap.fileName[0] == '\0')
        return {};
    // The path is copied into a string at once because the next map search overwrites the buffer
    // it lies in.
    const char* found = mapFindFile(layer->main.bitmap.fileName);
    return found != nullptr ? std::string(found) : std::string();
}

// The scale and offset a map descriptor takes from its channel's placement:
// a map laid in the world's scale (the active map) has its placement in
// its coordinates already.
struct MapScale {
    double scale[2], offset[2];
    int repeat;
};

// Gives the identity scale and offset when a map is active, else the channel's placement. Repeat
// is decided by the U mode alone, in both cases.
MapScale mapScaleOf(const MaterialRecord* material, int code)
{
    const TexturingState& t = texturingState();
    Placement p{};
    getMapTransform(&p, &t.params, material, code);
    MapScale m{{1.0, 1.0}, {0.0, 0.0}, p.uMode == tileMode ? 1 : 0};
    if (t.activeMap == 0) {
        m.scale[0] = p.uScale;
        m.scale[1] = p.vScale;
        // The term 0.5 - scale * 0.5 keeps the middle of the map in place when u becomes scale * u
        // + offset. With scale 2 and offset 0 the result is -0.5, and u = 0.5 stays at 0.5.
        m.offset[0] = 0.5 - p.uScale * 0.5 + p.uOffset;
        m.offset[1] = 0.5 - p.vScale * 0.5 + p.vOffset;
    }
    return m;
}

// The procedural texture's descriptor of a solid material; false when its
// parameters cannot be had.
bool solidDescriptor(MaterialRecord* material, int kind, std::string* out)
{
    if (kind == procGranite) {
        GraniteParams g{};
        if (!materialGraniteParams(material, &g))
            return false;
        // Four colours, each with its amount, then the noise's shape.
        std::string d = "granite ";
        // Colours and amounts are numbered from 1 in the descriptor, so k = 0 writes color1 and
        // amount1. The blank at the end of each piece separates it from the next.
        for (int k = 0; k < 4; ++k) {
            const double* c = g.colours[k];
            d += formatText("color%d=%f,%f,%f,%f amount%d=%f ", k + 1, c[0], c[1], c[2], c[3], k + 1, g.amounts[k]);
        }
        d +=
            formatText("scale=%f,%f,%f sharpness=%f seed=%d ", g.scale[0], g.scale[1], g.scale[2], g.sharpness, g.seed);
        *out = std::move(d);
        return true;
    }
    if (kind == procMarble) {
        MarbleParams m{};
        if (!materialMarbleParams(material, &m))
            return false;
        *out = formatText("%s scale=%f,%f,%f sharpness=%f stoneColor=%f,%f,%f,%f veinColor=%f,%f,%f,%f  "
                          "turbulence=%d, sharpness=%f, seed=%d",
                          "marble",
                          m.scale[0],
                          m.scale[1],
                          m.scale[2],
                          m.sharpness,
                          m.stone[0],
                          m.stone[1],
                          m.stone[2],
                          m.stone[3],
                          m.vein[0],
                          m.vein[1],
                          m.vein[2],
                          m.vein[3],
                          m.turbulence,
                          m.sharpness,
                          m.seed);
        return true;
    }
    // Whatever is neither granite nor marble is read as wood; the standard kind must be kept out
    // by the caller.
    WoodParams w{};
    if (!materialWoodParams(material, &w))
        return false;
    *out = formatText("%s scale=%f,%f,%f lightColor=%f,%f,%f,%f darkColor=%f,%f,%f,%f lightDarkRatio=%f "
                      "ringDensity=%f ringWidthVariation=%f ringShapeVariation=%f grain=%d center=%f,%f,%f seed=%d",
                      "wood",
                      w.scale[0],
                      w.scale[1],
                      w.scale[2],
                      w.light[0],
                      w.light[1],
                      w.light[2],
                      w.light[3],
                      w.dark[0],
                      w.dark[1],
                      w.dark[2],
                      w.dark[3],
                      w.ratio,
                      w.density,
                      w.widthVariation,
                      w.shapeVariation,
                      w.grain,
                      w.centre[0],
                      w.centre[1],
                      w.centre[2],
                      w.seed);
    return true;
}

// A channel that is switched off gives black, not the fallback. The fallback, which is the facet's
// colour in materialTranslate, is only passed on for channels that are on.
void resolvedColour(const ColourLayer& layer, bool on, const double fallback[3], double out[3])
{
    if (!on) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    std::int32_t usage[4] = {0, 0, 0, 0};
    materialColorResolve(out, layer.colour, layer.value, fallback, usage);
}

}  // namespace

// Finds an earlier translation made under the current texturing state. The index is written only
// when the answer is 1.
int translatedMaterialCacheLookup(const MaterialRecord* material, unsigned colourIndex, int* index)
{
    // Asking for an index from plantColourIndex upwards empties the whole cache, so ordinary
    // materials looked up afterwards are translated again. The nodes and their numbers remain
    // valid.
    if (colourIndex >= plantColourIndex) {
        translation.cache.clear();
        return 0;
    }
    if (translation.counter == 0)
        return 0;
    auto found = translation.cache.find(keyOf(material, colourIndex));
    if (found == translation.cache.end())
        return 0;
    *index = found->second;
    return 1;
}

// Translates a material into up to five descriptors and returns the number of the last, the
// surface itself, or -1 for a null material or a solid texture without parameters. The maps are
// stored first because the surface descriptor refers to them by number. The texturing state must
// already be set for the current run, as it enters both the map scales and the cache key.
int materialTranslate(unsigned colourIndex, MaterialRecord* material, float red, float green, float blue)
{
    if (material == nullptr)
        return -1;
    int cached = -1;
    if (translatedMaterialCacheLookup(material, colourIndex, &cached) != 0)
        return cached;
    const double facet[3] = {red, green, blue};
    double transparency = 0.0, shininess = defaultShininess, ior = 1.0, reflBlend = 0.0, transBlend = 0.0;
    double ambient[3], diffuse[3], specular[3];
    std::string texClause, opacClause, envClause, bumpClause;
    int kind = materialProcKind(material);
    const std::int32_t flags = material->flags;
    const int sampling = drawingData.options.textureSampling;
    TranslatedMaterial node;
    // Numbers are drawn from a local copy, so a translation given up half way leaves the shared
    // counter unchanged.
    int counter = translation.counter;
    // Files a descriptor in its slot and returns the number it got. With the counter at 7, a
    // diffuse map gets 7, an opacity map 8 and the surface 9, and the surface text then holds
    // txtColor@7 and opacValue@8.
    auto store = [&](Slot slot, std::string descriptor, bool bitmap) {
        node.slots[slot] = std::move(descriptor);
        node.filled[slot] = true;
        if (bitmap)
            node.flags |= nodeBitmapMap;
        return counter++;
    };
    if (kind == procStandard) {
        resolvedColour(material->diffuse, (flags & channelDiffuse) != 0, facet, diffuse);
        // Only the first map of the channel is translated. A missing file leaves the name empty,
        // and the material then goes on without a texture clause.
        std::string found = (flags & channelDiffuse) != 0 ? foundBitmap(material->diffuse.map1) : std::string();
        if (!found.empty()) {
            MapScale m = mapScaleOf(material, diffuseCode);
            std::string name = found;
            // A map that does not repeat is replaced by its decal copy. If that cannot be made,
            // the bitmap itself is used, and the clause below still says decal=1.
            if (m.repeat == 0 && makeDecalTable(found.c_str(), &name) != 0)
                name = found;
            int index = store(slotMap,
                              formatText("%s name=\"%s\" blend=0 repeat=%d scale=%f,%f offset=%f,%f sampletype=%d",
                                         "texture",
                                         name.c_str(),
                                         m.repeat,
                                         m.scale[0],
                                         m.scale[1],
                                         m.offset[0],
                                         m.offset[1],
                                         sampling),
                              true);
            texClause = formatText("txtColor@%d txtBlend=%f %s",
                                   index,
                                   static_cast<double>(material->diffuse.blend1),
                                   m.repeat == 0 ? "decal=1" : "");
        }
    } else {
        std::string descriptor;
        if (!solidDescriptor(material, kind, &descriptor))
            return -1;
        // The solid textures colour the surface themselves.
        diffuse[0] = diffuse[1] = diffuse[2] = 1.0;
        // Passing false keeps the bitmap flag clear, so the run's map parameters are not recorded
        // for a solid texture.
        int index = store(slotMap, std::move(descriptor), false);
        texClause = formatText("txtColor@%d txtBlend=%f ", index, 1.0);
    }
    resolvedColour(material->ambient, (flags & channelAmbient) != 0, facet, ambient);
    resolvedColour(material->specular, (flags & channelSpecular) != 0, facet, specular);
    // Opacity is translated only when it is held as a value; a colour in this channel leaves the
    // surface opaque.
    if ((flags & channelOpacity) != 0 && material->opacity.value.kind == channelKindValue) {
        const ValueLayer& layer = material->opacity.value.valueLayer;
        // Opacity is turned round into transparency: a value of 0.25 gives 0.75.
        transparency = 1.0 - layer.value;
        std::string found = foundBitmap(layer.map1);
        if (!found.empty()) {
            MapScale m = mapScaleOf(material, opacityCode);
            int index = store(slotOpacity,
                              formatText("%s name=\"%s\" repeat=%d scale=%f,%f offset=%f,%f sampletype=%d",
                                         "opacity",
                                         found.c_str(),
                                         m.repeat,
                                         m.scale[0],
                                         m.scale[1],
                                         m.offset[0],
                                         m.offset[1],
                                         sampling),
                              true);
            opacClause = formatText("opacValue@%d opacBlend=%f ", index, static_cast<double>(layer.blend1));
        }
    }
    // The stored product is inverted: a value of 0.5 with a factor of 0.4 gives 0.8. This must
    // come before the reflection step, which writes the shininess into the environment descriptor.
    if ((flags & channelShininess) != 0)
        shininess = 1.0 - material->shininess.value * material->shininess.factor;
    if ((flags & channelReflection) != 0) {
        // The mirror blend needs both the mirror bit and a plain value. It does not depend on the
        // environment map, which has a blend of its own below.
        reflBlend = (material->reflection.mode & reflectionMirrorBit) != 0 &&
                            material->reflection.value.kind == channelKindValue
                        ? material->reflection.value.valueLayer.value
                        : 0.0;
        std::string found = foundBitmap(material->reflection.map);
        if (!found.empty()) {
            int index = store(slotEnvironment,
                              formatText("%s name=\"%s\" shininess=%f type=%d",
                                         "environment",
                                         found.c_str(),
                                         shininess,
                                         sphericalEnvironment),
                              true);
            envClause = formatText("envColor@%d envBlend=%f ", index, static_cast<double>(material->reflection.blend));
        }
    }
    if ((flags & channelRefraction) != 0 && material->refraction.value.kind == channelKindValue) {
        ior = material->refraction.value.valueLayer.value;
        // An index of refraction of exactly 1.0 bends nothing, so the blend is off; another value,
        // such as 1.5, turns it fully on.
        transBlend = ior == 1.0 ? 0.0 : 1.0;
    }
    if ((flags & channelBump) != 0) {
        std::string found = foundBitmap(material->bump.map1);
        if (!found.empty()) {
            MapScale m = mapScaleOf(material, bumpCode);
            int index = store(slotBump,
                              formatText("%s name=\"%s\" amp=%f repeat=%d scale=%f,%f offset=%f,%f sampletype=%d",
                                         "bumpmap",
                                         found.c_str(),
                                         static_cast<double>(material->bump.amount),
                                         m.repeat,
                                         m.scale[0],
                                         m.scale[1],
                                         m.offset[0],
                                         m.offset[1],
                                         sampling),
                              true);
            // The bump map's number goes into a before@ clause at the head of the surface
            // descriptor, unlike the other maps, whose clauses follow the shininess.
            bumpClause = formatText("before@%d ", index);
        }
    }
    // Surfaces are two-sided unless back faces are discarded.
    int twosided = drawingData.options.discardBackFaces != 0 ? 0 : 1;
    // Highlights keep full opacity on a partly transparent surface and lose it only when the
    // transparency reaches 1.
    double specularOpacity = transparency < 1.0 ? 1.0 : 0.0;
    // Stored last, when the numbers of all its maps are known. The clause of an absent map is
    // empty and leaves nothing but extra blanks.
    int index = store(slotMaterial,
                      formatText("%s %s ambColor=%f,%f,%f diffColor=%f,%f,%f specColor=%f,%f,%f transparency=%f "
                                 "shininess=%f %s %s %s reflBlend=%f transBlend=%f ior=%f twosided=%d "
                                 "specularOpacity=%f",
                                 "ADS",
                                 bumpClause.c_str(),
                                 ambient[0],
                                 ambient[1],
                                 ambient[2],
                                 diffuse[0],
                                 diffuse[1],
                                 diffuse[2],
                                 specular[0],
                                 specular[1],
                                 specular[2],
                                 transparency,
                                 shininess,
                                 texClause.c_str(),
                                 opacClause.c_str(),
                                 envClause.c_str(),
                                 reflBlend,
                                 transBlend,
                                 ior,
                                 twosided,
                                 specularOpacity),
                      false);
    if ((node.flags & nodeBitmapMap) != 0)
        node.params = texturingState().params;
    // Only a whole translation is kept: the node, the counter and the
    // cache entry together.
    translation.nodes.push_front(std::move(node));
    translation.counter = counter;
    // Plant colour indices are never entered, in keeping with the lookup, which refuses them. The
    // key is the same as at the lookup as long as the texturing state has not changed in between.
    if (colourIndex < plantColourIndex)
        translation.cache[keyOf(material, colourIndex)] = index;
    return index;
}

// The pointers are stored without taking a reference here, so both objects must stay alive as long
// as materials are translated, or be replaced by null.
void setDecalTables(VlContext* context, TableCache* cache)
{
    decalContext = context;
    decalCache = cache;
}

// Makes, or finds in the cache, the decal copy of a bitmap. The answer is 0 or the status of the
// first step that failed, and the name is written only on success.
int makeDecalTable(const char* file, std::string* name)
{
    VlContext* ctx = decalContext;
    TableCache* cache = decalCache;
    if (ctx == nullptr || cache == nullptr)
        return kTblMissingArg;
    // The suffix keeps the copy apart from the plain bitmap in the same cache: oak.tga is held as
    // oak.tga___Decal.
    std::string decal = std::string(file) + decalSuffix;
    if (lookupTableCache(cache, decal.c_str(), nullptr) != nullptr) {
        *name = decal;
        return 0;
    }
    // A bitmap already in the cache is used as the source; otherwise it is loaded for this call
    // only. The made pointer marks the second case, so that a table belonging to the cache is not
    // released below.
    Table* source = lookupTableCache(cache, file, nullptr);
    Table* made = nullptr;
    int32_t status = 0;
    if (source == nullptr) {
        status = newTable(&made, ctx, kTblMemory);
        if (status == 0)
            status = createTableFromFile(made, kTblTypeRGBA8, file, ctx->searchPath, file, nullptr);
        source = made;
    }
    Table* table = nullptr;
    if (status == 0)
        status = newTable(&table, ctx, kTblMemory);
    // The copy takes the source's sizes. Each step runs only while the status is 0, so source is
    // not null here.
    if (status == 0)
        status = createTable(table, kTblTypeRGBA8, source->sizes, kTblLayout2D, decal.c_str(), 0, nullptr);
    if (status == 0)
        status = processImageTables(source, table, decalOperation);
    if (status == 0)
        status = insertTableCache(cache, decal.c_str(), nullptr, table);
    // The cache holds its own reference.
    if (table != nullptr)
        releaseTable(table);
    // The source loaded here was not put into the cache, so this releases the reference taken when
    // it was made.
    if (made != nullptr)
        releaseTable(made);
    if (status == 0)
        *name = decal;
    return status;
}

// Translates the global material with white as the facet colour. Both a missing material and a
// failed translation answer 0.
int globalMaterialIndex()
{
    MaterialEntry* g = globalMaterial();
    int index = g != nullptr ? materialTranslate(0, g->record, 1.0f, 1.0f, 1.0f) : -1;
    return index >= 0 ? index : 0;
}

// Lists the descriptors so that each one's position equals its number. The nodes are walked
// backwards because new ones are put at the front. The pointers lead into the nodes' own strings
// and are valid until freeTranslatedMaterials is called.
std::vector<const char*> translatedDescriptors()
{
    std::vector<const char*> out;
    for (auto it = translation.nodes.rbegin(); it != translation.nodes.rend(); ++it)
        for (int s = 0; s < slotCount; ++s)
            if (it->filled[static_cast<std::size_t>(s)])
                out.push_back(it->slots[static_cast<std::size_t>(s)].c_str());
    return out;
}

// Equals the length of the list that translatedDescriptors returns.
int translatedDescriptorCount() { return translation.counter; }

// The nodes, counter and cache are reset together, since a cached number left behind would refer
// to a descriptor that is gone. Numbers handed out earlier are void after this.
int freeTranslatedMaterials()
{
    translation.nodes.clear();
    translation.counter = 0;
    translation.cache.clear();
    return 5100;
}
