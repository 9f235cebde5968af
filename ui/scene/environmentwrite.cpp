// The BACKGROUND and FOG commands' writers: the module's background or fog
// record stored into its settings record, field by field in the record's
// order, and the entity modified. The mesh import stores what it reads
// through them too.
#include "drawingdata/environment.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

// The record's list, written back with the values: true when the host
// took it.
bool writeRecord(int kind, const FieldDefault* values, int count)
{
    const tvdsName* entity = settingsEntity(kind);
    tvResbuf* list = entity != nullptr ? settingsRecordRead(entity) : nullptr;
    if (list == nullptr)
        return false;
    recordOverwrite(list, *recordKind(kind), values, count);
    bool stored = tvdbEntMod(list) == TV_NORMAL;
    tvutRelRb(list);
    return stored;
}

FieldDefault point(const double c[3]) { return pointField(c[0], c[1], c[2]); }

}  // namespace

int bgRecordWrite()
{
    const BackgroundRecord& b = drawingData.background;
    const FieldDefault values[bgFieldCount] = {
        intField(b.kind),
        intField(b.useHostColour),
        point(b.solidColour),
        point(b.gradientColour1),
        point(b.gradientColour2),
        point(b.gradientColour3),
        realField(b.horizon),
        realField(b.height),
        realField(b.rotation),
        textField(b.imageName, imageNameSize),
        intField(b.lockEnvironment),
        textField(b.environmentName, imageNameSize),
        intField(b.fitToScreen),
        intField(b.tiling),
        realField(b.scaleX),
        realField(b.scaleY),
        realField(b.offsetX),
        realField(b.offsetY),
        intField(b.useImageAspect),
    };
    return writeRecord(kindBgOpt, values, bgFieldCount) ? TV_NORMAL : TV_NIL;
}

int fogRecordWrite()
{
    const FogRecord& f = drawingData.fog;
    const FieldDefault values[fogFieldCount] = {
        intField(f.enable),
        intField(f.fogBackground),
        realField(f.nearDistance),
        realField(f.farDistance),
        realField(f.nearPercentage),
        realField(f.farPercentage),
        point(f.colour),
    };
    return writeRecord(kindFogOpt, values, fogFieldCount) ? TV_T : TV_NIL;
}
