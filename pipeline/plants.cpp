// The entries the landscape-object module calls by name (the current view,
// and a plant quad added to the scene of a running kit render), the
// plant's request to render itself, and the plant test of the module's
// own selections.
#include "pipeline/plants.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "drawingdata/material.h"
#include "kit/kit.h"
#include "pipeline/feeder.h"
#include "pipeline/kitpass.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/view.h"
#include "pipeline/viewrecords.h"
#include "shell/entityaccess.h"
#include "shell/lifecycle.h"
#include "shell/memory.h"
#include "tv/tvdb.h"
#include "tv/tved.h"

namespace {

constexpr int plantCorners = 4;
constexpr int plantFloats = 5;  // x, y, z, u, v
constexpr float plantTexture[plantCorners][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr const char* plantMaterialName = "2";
constexpr int plantRepeat = 1;  // the placement's repeating mode

// An abort of the module's call inside vxrAddPlant must not unwind
// through the landscape module's frames: it waits here until the plant's
// render has returned to renderLandscapePlant, which raises it again.
std::exception_ptr plantAbort;

// The plant's material: its image on diffuse and its opacity image on a
// zero opacity, both fully blended, lit white.
MaterialRecord* plantMaterial(const char* image, const char* opacity)
{
    MaterialRecord* m = materialSetDefaults(materialRecordNew());
    m->name = rendStrDup(plantMaterialName);
    if (image != nullptr)
        materialSetDiffuseMap(m, image, 1.0f);
    if (opacity != nullptr) {
        materialSetOpacity(m, 0.0f);
        materialSetOpacityMap(m, opacity, 1.0f);
    }
    const float white[3] = {1.0f, 1.0f, 1.0f};
    materialSetAmbient(m, white, 1.0f);
    return m;
}

void addPlantQuad(const double (*corners)[3], const char* image, const char* opacity)
{
    // Only a kit render that is building its scene can take a plant.
    PassState& pass = passState();
    if (pass.context == nullptr || pass.renderer == nullptr || corners == nullptr)
        return;
    MaterialRecord* m = plantMaterial(image, opacity);
    // The images span the quad once: the default placement, repeating.
    setRunTexturing(0, 0, Placement{1.0f, 0.0f, plantRepeat, 1.0f, 0.0f, plantRepeat, 0.0f, 0});
    int index = materialTranslate(plantColourIndex, m, 1.0f, 1.0f, 1.0f);
    materialRecordRelease(&m);
    if (index < 0)
        index = globalMaterialIndex();
    const std::uint16_t shape[2] = {plantCorners, plantFloats};
    void* data = nullptr;
    if (primNewData(pass.context, kClassPolygon, const_cast<std::uint16_t*>(shape), &data) != 0)
        return;
    auto* pd = static_cast<VlPolyData*>(data);
    pd->format = kVtxTexture;
    pd->attribute = static_cast<int16_t>(index);
    // Inside a block insert the corners are in the block's coordinates.
    const CalloutViewRecord* insert = viewRecordByIndex(0);
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < plantCorners; ++k) {
        double p[3] = {corners[k][0], corners[k][1], corners[k][2]};
        if (insert != nullptr) {
            double w[3];
            for (int r = 0; r < 3; ++r)
                w[r] = insert->transform[r][0] * p[0] + insert->transform[r][1] * p[1] +
                       insert->transform[r][2] * p[2] + insert->transform[r][3];
            std::copy(w, w + 3, p);
        }
        float* out = pd->vertices + static_cast<std::size_t>(k) * plantFloats;
        out[0] = static_cast<float>(p[0]);
        out[1] = static_cast<float>(p[1]);
        out[2] = static_cast<float>(-p[2]);
        out[3] = plantTexture[k][0];
        out[4] = plantTexture[k][1];
        for (int a = 0; a < 3; ++a) {
            box[a] = k == 0 ? out[a] : std::min(box[a], out[a]);
            box[3 + a] = k == 0 ? out[a] : std::max(box[3 + a], out[a]);
        }
    }
    VlPrim* prim = nullptr;
    if (primCreate(pass.context, &prim, data, kClassPolygon) != 0) {
        classFreeData(pass.context, kClassPolygon, data);
        return;
    }
    prim->flags |= kPrimKitMade;
    addFacetPrimitive(prim, box, true);
}

}  // namespace

extern "C" TV_EXPORT void vxrAddPlant(const double (*corners)[3], const char* image, const char* opacity)
{
    try {
        addPlantQuad(corners, image, opacity);
    } catch (...) {
        if (plantAbort == nullptr)
            plantAbort = std::current_exception();
    }
}

// The eye, the direction eye - target and 1 for a perspective view, from
// the view record of the render.
extern "C" TV_EXPORT void lmvGetView(double* eye, double* direction, int* perspective)
{
    const CurrentViewRecord* view = currentViewRecord();
    for (int i = 0; i < 3; ++i) {
        if (eye != nullptr)
            eye[i] = view->eye[i];
        if (direction != nullptr)
            direction[i] = view->eye[i] - view->target[i];
    }
    if (perspective != nullptr)
        *perspective = view->perspective != 0 ? 1 : 0;
}

void renderLandscapePlant(const tvdsName* entity)
{
    LandscapePlantRender render = landscapePlantRender();
    if (render == nullptr)
        return;
    TvDbEntity* object = openObjectByName(entity, false);
    if (object == nullptr)
        return;
    plantAbort = nullptr;
    render(object);
    object->close();
    if (plantAbort != nullptr)
        std::rethrow_exception(std::exchange(plantAbort, nullptr));
}

int isLandscapePlant(const tvdsName* entity)
{
    LandscapePlantTest test = landscapeObjectIsAPlant();
    if (test == nullptr)
        return 0;
    TvDbEntity* object = openObjectByName(entity, false);
    if (object == nullptr)
        return 0;
    int answer = test(object);
    object->close();
    return answer;
}

void removePlantsFromSelection(const tvdsName* set)
{
    std::int32_t length = 0;
    if (tvedSSLength(set, &length) != TV_NORMAL)
        return;
    // The plants are found first and deleted after, so that a deletion
    // never moves an entity past the walk.
    std::vector<tvdsName> plants;
    for (std::int32_t i = 0; i < length; ++i) {
        tvdsName entity{};
        if (tvedSSName(set, i, &entity) == TV_NORMAL && isLandscapePlant(&entity) != 0)
            plants.push_back(entity);
    }
    for (const tvdsName& plant : plants)
        tvedSSDel(&plant, set);
}
