/*
 * Reads a preference from its stored record and sets the live toggles in the shared drawing data,
 * with an optional write back to the record.
 */
#include "pipeline/prefaccess.h"

#include <cstdint>

#include "drawingdata/prefcodes.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "tv/tvut.h"

namespace {

// SMOOTH and MERGE act on the current output device's pixel rows.
bool deviceHasPixelRows()
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    return d != nullptr && (d->flags & devicePixelFormat) != 0;
}

}  // namespace

int prefReadField(int field, void* value)
{
    tvResbuf* list = nullptr;
    if (prefRecordGet(&list) != TV_NORMAL)
        return TV_ERROR;
    // The list is released straight after the read, on success and failure alike.
    int status = xdataFieldAccessAs(list, field, prefFieldCode(field), value, 0);
    tvutRelRb(list);
    // The status is tested first because value holds a number to look at only after a successful
    // read.
    if (status == TV_NORMAL && field == prefFieldRenderer && *static_cast<int*>(value) == rendererQuick)
        *static_cast<int*>(value) = rendererBasic;
    return status;
}

int prefSetByKind(int kind, int value, int store)
{
    // A kind out of range and RMAN change nothing and still return 1.
    if (kind < 0 || kind >= toggleCount || kind == toggleRman)
        return 1;
    PrefSettings& p = drawingData.prefs;
    // Without pixel rows the live toggle keeps its value, while store still writes the new one to
    // the record.
    if (kind == toggleSmooth || kind == toggleMerge) {
        if (deviceHasPixelRows())
            p.toggles[kind] = value;
    } else if (kind == toggleFinish) {
        p.toggles[kind] = static_cast<std::int16_t>(value);
    } else {
        p.toggles[kind] = value;
    }
    if (store != 0)
        prefSetValue(toggleField(kind), &value);
    return 1;
}
