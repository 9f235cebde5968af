// The entries the landscape-object module calls by name (the current view,
// and a plant quad added to the scene of a running kit render) and the
// plant test of the module's own selections. No kit scene is built yet, so
// a plant has nowhere to go.
#include "pipeline/plants.h"

#include <vector>

#include "pipeline/view.h"
#include "shell/entityaccess.h"
#include "shell/lifecycle.h"
#include "tv/tvdb.h"
#include "tv/tved.h"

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

extern "C" TV_EXPORT void vxrAddPlant(const double (*)[3], const char*, const char*) {}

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
