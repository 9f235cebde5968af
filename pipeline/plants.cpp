// The entries the landscape-object module calls by name: the current view,
// and a plant quad added to the scene of a running kit render. Until the
// pipeline keeps a view record the view is the default one; no kit scene is
// ever being built, so a plant has nowhere to go.
#include "tv/tvcore.h"

extern "C" TV_EXPORT void lmvGetView(double* eye, double* direction, int* perspective)
{
    for (int i = 0; i < 3; ++i) {
        if (eye != nullptr)
            eye[i] = -1.0;
        if (direction != nullptr)
            direction[i] = -1.0;
    }
    if (perspective != nullptr)
        *perspective = 0;
}

extern "C" TV_EXPORT void vxrAddPlant(const double (*)[3], const char*, const char*) {}
