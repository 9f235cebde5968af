// The light table's records.
#include "pipeline/lighttable.h"

#include <cstring>

namespace {

constexpr std::int32_t defaultLightFlags = 672;

}  // namespace

int lightRecordDefault(LightTableEntry* e)
{
    std::memset(e, 0, sizeof *e);
    std::strcpy(e->type, "Parallel");
    e->position[2] = 1.0;
    e->reals[5] = 1.0;
    e->intensity = 1.0;
    e->colour[0] = e->colour[1] = e->colour[2] = 1.0;
    e->falloffHalfAngle = 10.0;
    e->flags = defaultLightFlags;
    e->falloffMode = 0;
    return 1;
}
