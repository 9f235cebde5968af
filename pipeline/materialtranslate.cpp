// Material translation into the kit's descriptors.
#include "pipeline/materialtranslate.h"

#include <array>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "drawingdata/attachment.h"
#include "drawingdata/material.h"
#include "drawingdata/renderdata.h"
#include "shell/msgformat.h"

namespace {

enum Slot { slotMap, slotOpacity, slotEnvironment, slotBump, slotMaterial, slotCount };

struct TranslatedMaterial {
    std::array<std::string, slotCount> slots;
    std::array<bool, slotCount> filled{};
};

struct TranslationState {
    // Newest first, as the nodes are made; handed over oldest first.
    std::list<TranslatedMaterial> nodes;
    int counter = 0;
    // Every translation of the pass by material and colour index: a scene
    // whose entities alternate among a few colours translates each pair
    // once.
    std::map<std::pair<const MaterialRecord*, unsigned>, int> cache;
};
TranslationState translation;

constexpr float defaultShininess = 0.32f;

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

int translatedMaterialCacheLookup(const MaterialRecord* material, unsigned colourIndex, int* index)
{
    if (colourIndex >= plantColourIndex) {
        translation.cache.clear();
        return 0;
    }
    if (translation.counter == 0)
        return 0;
    auto found = translation.cache.find({material, colourIndex});
    if (found == translation.cache.end())
        return 0;
    *index = found->second;
    return 1;
}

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
    translation.nodes.emplace_front();
    TranslatedMaterial& node = translation.nodes.front();
    if (kind == 0) {
        resolvedColour(material->diffuse, (flags & channelDiffuse) != 0, facet, diffuse);
    } else {
        // The solid textures colour the surface themselves.
        diffuse[0] = diffuse[1] = diffuse[2] = 1.0;
    }
    resolvedColour(material->ambient, (flags & channelAmbient) != 0, facet, ambient);
    resolvedColour(material->specular, (flags & channelSpecular) != 0, facet, specular);
    if ((flags & channelOpacity) != 0 && material->opacity.value.kind == channelKindValue)
        transparency = 1.0 - material->opacity.value.valueLayer.value;
    if ((flags & channelShininess) != 0)
        shininess = 1.0 - material->shininess.value * material->shininess.factor;
    if ((flags & channelReflection) != 0)
        reflBlend = (material->reflection.mode & reflectionMirrorBit) != 0 &&
                            material->reflection.value.kind == channelKindValue
                        ? material->reflection.value.valueLayer.value
                        : 0.0;
    if ((flags & channelRefraction) != 0 && material->refraction.value.kind == channelKindValue) {
        ior = material->refraction.value.valueLayer.value;
        transBlend = ior == 1.0 ? 0.0 : 1.0;
    }
    int twosided = drawingData.options.discardBackFaces != 0 ? 0 : 1;
    double specularOpacity = transparency < 1.0 ? 1.0 : 0.0;
    node.slots[slotMaterial] = formatText(
        "%s %s ambColor=%f,%f,%f diffColor=%f,%f,%f specColor=%f,%f,%f transparency=%f shininess=%f %s %s %s "
        "reflBlend=%f transBlend=%f ior=%f twosided=%d specularOpacity=%f",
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
        specularOpacity);
    node.filled[slotMaterial] = true;
    int index = translation.counter++;
    // The cache takes the material only now that it is translated.
    if (colourIndex < plantColourIndex)
        translation.cache[{material, colourIndex}] = index;
    return index;
}

int globalMaterialIndex()
{
    MaterialEntry* g = globalMaterial();
    int index = g != nullptr ? materialTranslate(0, g->record, 1.0f, 1.0f, 1.0f) : -1;
    return index >= 0 ? index : 0;
}

std::vector<const char*> translatedDescriptors()
{
    std::vector<const char*> out;
    for (auto it = translation.nodes.rbegin(); it != translation.nodes.rend(); ++it)
        for (int s = 0; s < slotCount; ++s)
            if (it->filled[static_cast<std::size_t>(s)])
                out.push_back(it->slots[static_cast<std::size_t>(s)].c_str());
    return out;
}

int translatedDescriptorCount() { return translation.counter; }

int freeTranslatedMaterials()
{
    translation.nodes.clear();
    translation.counter = 0;
    translation.cache.clear();
    return 5100;
}
