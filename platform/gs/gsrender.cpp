// libtvgs.so, the host's graphics library that the render module loads by
// name ("tvgs.dll") for the host's frame renderer.
#include "tv/tvgs.h"

extern "C" TV_EXPORT int GsRenderFrame(TvGsView* view, void* pixels, int width, int height)
{
    return tvgsRenderBasePicture(view, pixels, width, height);
}
