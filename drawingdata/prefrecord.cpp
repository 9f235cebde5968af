// The Pref record's layout, upgrade, read-out and setters.
#include "drawingdata/prefrecord.h"

#include <cstring>

#include "drawingdata/measure.h"
#include "drawingdata/prefcodes.h"
#include "drawingdata/renderdata.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "pipeline/prefaccess.h"
#include "pipeline/renderconfig.h"
#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "tv/tvcore.h"

namespace {

// Falloff codes of field 21 (characters) and the flags they set.
constexpr int falloffNone = '0';
constexpr int falloffLinear = '1';
constexpr int falloffSquare = '2';
// The flags are reals that prefLightIconMode sets to 0.0 or 1.0, so being on is tested against a
// small threshold instead of by equality.
constexpr double flagOn = 1e-6;

// Fields a stored version had (from 5 on): later ones get their defaults.
int keptFields(int version)
{
    // Each count is the last field of that version minus 4, since counting starts at field 5:
    // version 4 ended at field 26 and keeps 22, so fields 27 to 31 come from the defaults. A new
    // version needs its own case here, or its records fall to the default case.
    switch (version) {
    case 0: return 9;   // 5 to 13
    case 1: return 15;  // to 19
    case 2: return 17;  // to 21
    case 3: return 19;  // to 23
    case 4: return 22;  // to 26
    case 5: return 23;  // to 27
    case 6: return 25;  // to 29
    case 7: return prefFieldCount;
    // An unknown version is trusted no further than version 0: fields 5 to 13 are kept.
    default: return 9;
    }
}

// A missing field and one with another group code both read as 0, so a caller cannot tell them
// from a stored zero. prefReadOut relies on what its setters do with 0.
int intAt(const tvResbuf* list, int field)
{
    const tvResbuf* item = recordField(list, field);
    return item != nullptr && item->code == TVG_XD_INT16 ? item->value.i16 : 0;
}

double realAt(const tvResbuf* list, int field)
{
    const tvResbuf* item = recordField(list, field);
    return item != nullptr && item->code == TVG_XD_REAL ? item->value.real : 0.0;
}

void pointAt(const tvResbuf* list, int field, double out[3])
{
    const tvResbuf* item = recordField(list, field);
    for (int i = 0; i < 3; ++i)
        out[i] = item != nullptr && item->code == TVG_XD_POINT ? item->value.point[i] : 0.0;
}

// The destination a new record starts with: where output goes now.
int currentDestination()
{
    // The device flag is tested first: while it is 0 the file flag has no say, and the answer is
    // the viewport.
    if (outputData.outputToDevice == 0)
        return destinationViewport;
    return outputData.outputToFile != 0 ? destinationFile : destinationWindow;
}

}  // namespace

PrefSettings prefSettingsDefaults()
{
    // The braces clear whatever is not set below, so merge, shadow, dialog skipping, cropping and
    // the cache start off, and the square falloff flag stays 0, which makes linear the falloff in
    // force.
    PrefSettings p{};
    p.toggles[toggleSmooth] = 1;
    p.toggles[toggleFinish] = 1;
    p.iconScale = 1.0;
    p.falloffLinear = 1.0;
    p.ka = 0.7;
    p.kd = 1.0;
    p.ks = 0.0;
    p.roughness = 10.0;
    p.ambientIntensity = 0.3;
    p.ambientColor[0] = p.ambientColor[1] = p.ambientColor[2] = 1.0;
    p.smoothingAngle = 45.0;
    p.subSampling = 1;
    std::strcpy(p.northSystem, "WCS");
    p.previewMapScale = 10.0;
    return p;
}

// Fields are numbered from 1: the first four come from the header table, the rest from the value
// table. Field 13 is entry 13 - 5 = 8 there, a real.
int prefFieldCode(int field)
{
    static const short header[] = {TVG_XD_APP, TVG_XD_CONTROL, TVG_XD_INT16, TVG_XD_STRING};
    static const short codes[prefFieldCount] = {
        TVG_XD_INT16, TVG_XD_INT16, TVG_XD_INT16,  TVG_XD_INT16, TVG_XD_STRING, TVG_XD_INT16, TVG_XD_INT16,
        TVG_XD_INT16, TVG_XD_REAL,  TVG_XD_INT16,  TVG_XD_REAL,  TVG_XD_REAL,   TVG_XD_REAL,  TVG_XD_REAL,
        TVG_XD_POINT, TVG_XD_REAL,  TVG_XD_INT16,  TVG_XD_INT16, TVG_XD_INT16,  TVG_XD_POINT, TVG_XD_REAL,
        TVG_XD_INT16, TVG_XD_INT16, TVG_XD_STRING, TVG_XD_REAL,  TVG_XD_INT16,  TVG_XD_REAL,
    };
    if (field >= 1 && field < firstValueField)
        return header[field - 1];
    if (field >= firstValueField && field < firstValueField + prefFieldCount)
        return codes[field - firstValueField];
    return 0;
}

// An unknown kind gets 0 just as RMAN does; no field has that number, so 0 can be tested for.
int toggleField(int kind)
{
    switch (kind) {
    case toggleSmooth: return prefFieldSmooth;
    case toggleMerge: return prefFieldMerge;
    case toggleFinish: return prefFieldFinish;
    case toggleShadow: return prefFieldShadow;
    case toggleSkipDialog: return prefFieldSkipDialog;
    case toggleCropWindow: return prefFieldCropWindow;
    case toggleCache: return prefFieldCache;
    default: return 0;
    }
}

void prefDefaults(FieldDefault f[prefFieldCount])
{
    // An entry's place is its field number minus 5, so the order here is the stored format and
    // must agree with the types in prefFieldCode. An entry put in the middle would shift the
    // meaning of every later field in existing records.
    const FieldDefault values[prefFieldCount] = {
        intField(rendererBasic),            // 5
        intField(currentDestination()),     // 6
        intField(1),                        // 7 SMOOTH
        intField(0),                        // 8 MERGE
        textField("", 260),                 // 9 scene
        intField(selectionAll),             // 10
        intField(1),                        // 11 reserved
        intField(10),                       // 12 palette mode
        realField(measureScale()),          // 13
        intField(1),                        // 14 FINISH
        realField(0.7),                     // 15 Ka
        realField(1.0),                     // 16 Kd
        realField(0.0),                     // 17 Ks
        realField(10.0),                    // 18 roughness
        pointField(-1.0, -1.0, -1.0),       // 19 material colour
        realField(0.3),                     // 20 ambient
        intField(falloffLinear),            // 21
        intField(0),                        // 22 SHADOW
        intField(0),                        // 23 SKIPRDLG
        pointField(1.0, 1.0, 1.0),          // 24 ambient colour
        realField(45.0),                    // 25 smoothing angle
        intField(1),                        // 26 sub-sampling
        intField(0),                        // 27 CROPWINDOW
        textField("WCS", northSystemSize),  // 28
        realField(0.0),                     // 29 north angle
        intField(0),                        // 30 CACHE
        realField(10.0),                    // 31 preview map scale
    };
    std::memcpy(f, values, sizeof values);
}

bool prefUpgrade(tvResbuf* list)
{
    // Read before the repair, because the stored version decides how many fields survive. For
    // version 5 keptFields gives 23: fields 5 to 27 stay and 28 to 31 are taken from the layout.
    int version = recordVersion(list);
    FieldDefault layout[prefFieldCount];
    prefDefaults(layout);
    // A version the module never wrote: its later fields are unknown, and
    // the render cache is switched on.
    if (version < 0 || version > prefVersion)
        layout[prefFieldCache - firstValueField] = intField(1);
    bool changed = recordRepair(list, *recordKind(kindPref), layout, prefFieldCount, keptFields(version));
    // A new version number counts as a change by itself, so the caller writes the record back even
    // when the repair altered nothing.
    if (recordVersion(list) != prefVersion) {
        recordSetVersion(list, prefVersion);
        changed = true;
    }
    return changed;
}

// Gives 0, which is no renderer type, when field 5 is missing or is not an integer.
int prefStoredRenderer(const tvResbuf* list) { return intAt(list, prefFieldRenderer); }

void prefReadOut(const tvResbuf* list)
{
    PrefSettings& p = drawingData.prefs;
    // The setters are called with store 0, so that reading a record does not write to it. The
    // answer is ignored: a refused destination leaves the current output as it was, while a
    // missing field reads as 0 and selects the viewport.
    prefSetDestination(intAt(list, prefFieldDestination), 0);
    prefSetByKind(toggleSmooth, intAt(list, prefFieldSmooth), 0);
    prefSetByKind(toggleMerge, intAt(list, prefFieldMerge), 0);
    // The stored field 12 is not consulted; a fixed 0 is passed.
    prefSetPaletteMode(0, 0);
    prefSetIconScale(realAt(list, prefFieldIconScale), 0);
    prefSetByKind(toggleFinish, intAt(list, prefFieldFinish), 0);
    p.ka = realAt(list, prefFieldKa);
    p.kd = realAt(list, prefFieldKd);
    p.ks = realAt(list, prefFieldKs);
    p.roughness = realAt(list, prefFieldRoughness);
    p.ambientIntensity = realAt(list, prefFieldAmbient);
    // Field 21 holds a character code, so linear is stored as 49, the code of '1'. Any value other
    // than the three codes, including the 0 of a missing field, leaves both falloff flags as they
    // were.
    prefLightIconMode(intAt(list, prefFieldFalloff), 0);
    prefSetByKind(toggleShadow, intAt(list, prefFieldShadow), 0);
    prefSetByKind(toggleSkipDialog, intAt(list, prefFieldSkipDialog), 0);
    pointAt(list, prefFieldAmbientColor, p.ambientColor);
    p.smoothingAngle = realAt(list, prefFieldSmoothingAngle);
    // A factor outside 1 to 8 becomes 1; a missing field, read as 0, ends there too.
    int sub = intAt(list, prefFieldSubSampling);
    p.subSampling = static_cast<std::int16_t>(sub >= 1 && sub <= 8 ? sub : 1);
    p.toggles[toggleCropWindow] = intAt(list, prefFieldCropWindow);
    const tvResbuf* north = recordField(list, prefFieldNorthSystem);
    // The layout check keeps the text shorter than its buffer.
    const char* system =
        north != nullptr && north->code == TVG_XD_STRING && north->value.text != nullptr ? north->value.text : "";
    std::strncpy(p.northSystem, system, northSystemSize - 1);
    p.northSystem[northSystemSize - 1] = '\0';
    p.northAngle = static_cast<float>(realAt(list, prefFieldNorthAngle));
    prefSetByKind(toggleCache, intAt(list, prefFieldCache), 0);
    p.previewMapScale = realAt(list, prefFieldPreviewScale);
}

int prefSetDestination(int code, int store)
{
    int destination = 0;
    // Two numberings are accepted, 0 to 2 and the stored codes 20, 30 and 40, and both are brought
    // to the stored one. An unknown code changes nothing and still answers 1.
    switch (code) {
    case 0:
    case destinationViewport: destination = destinationViewport; break;
    case 1:
    case destinationWindow: destination = destinationWindow; break;
    case 2:
    case destinationFile: destination = destinationFile; break;
    default: return 1;
    }
    // Without a choice of destination nothing is switched or stored. The message and the answer 0
    // are for calls given arguments; others get 1, so an answer of 1 does not prove that the
    // destination changed.
    if (!destinationChoice()) {
        if (callContext().argsGiven) {
            msgPrint(64, 25);
            return 0;
        }
        return 1;
    }
    const OutputDriverState& s = outputDrivers();
    OutputDriverFn slot = destination == destinationViewport ? s.displayOutputDriver
                          : destination == destinationWindow ? s.windowOutputDriver
                                                             : s.fileOutputDriver;
    // The null driver marks a destination that has no driver. This is checked before anything is
    // switched, so a refusal keeps both the current output and the record.
    if (slot == nullRenderDriver) {
        msgPrint(64, destination == destinationViewport ? 27 : destination == destinationWindow ? 28 : 29);
        return 0;
    }
    if (destination == destinationViewport)
        resetOutputDriver();
    else if (destination == destinationWindow)
        selectWindowDestination();
    else
        selectFileDestination();
    // The normalised code is stored, so a caller's 1 is written as 30.
    if (store != 0)
        prefSetValue(prefFieldDestination, &destination);
    return 1;
}

int prefSetPaletteMode(int, int)
{
    // Only a render configuration with an 8-bit palette device takes a
    // mode; none is active before the RENDER road is built.
    return 1;
}

int prefSetIconScale(double scale, int store)
{
    drawingData.prefs.iconScale = scale;
    if (store != 0)
        prefSetValue(prefFieldIconScale, &scale);
    return 1;
}

int prefLightIconMode(int mode, int store)
{
    PrefSettings& p = drawingData.prefs;
    int answer = -1;
    switch (mode) {
    // Asking changes neither flag, and square wins should both be on. With store nonzero, the
    // answer found is also written to field 21.
    case -1:
        answer = p.falloffSquare > flagOn ? falloffSquare : p.falloffLinear > flagOn ? falloffLinear : falloffNone;
        break;
    // Each setting writes both flags, so that no earlier falloff stays on beside the new one.
    case falloffNone:
        p.falloffLinear = p.falloffSquare = 0.0;
        answer = mode;
        break;
    case falloffLinear:
        p.falloffLinear = 1.0;
        p.falloffSquare = 0.0;
        answer = mode;
        break;
    case falloffSquare:
        p.falloffSquare = 1.0;
        p.falloffLinear = 0.0;
        answer = mode;
        break;
    // Leaves before the store below, which keeps unknown codes out of the record.
    default: return -1;
    }
    if (store != 0)
        prefSetValue(prefFieldFalloff, &answer);
    return answer;
}

int prefSetSelectMode(int mode, int store)
{
    // The selection has no copy in PrefSettings, so with store 0 the call does nothing. Mode 0 is
    // stored as 10 and mode 1 as 20; other modes are ignored, and the answer is 1 regardless.
    if (store != 0 && (mode == 0 || mode == 1)) {
        int value = mode == 0 ? selectionAll : selectionAsk;
        prefSetValue(prefFieldSelection, &value);
    }
    return 1;
}

int prefSetRendererType(int index)
{
    // The index is a position in this table, not a stored code: index 2 stores 50, the scan-line
    // renderer. Reordering the entries would change what callers select. An index outside the
    // table stores nothing.
    static const int types[] = {
        rendererBasic, rendererQuick, rendererScanLine, rendererRayTracer, rendererThirdParty, rendererHostGraphics};
    if (index >= 0 && index < static_cast<int>(sizeof types / sizeof types[0]))
        prefSetValue(prefFieldRenderer, &types[index]);
    return 1;
}

int setSmoothingAngle(double degrees, int store)
{
    drawingData.prefs.smoothingAngle = degrees;
    if (store != 0)
        prefSetValue(prefFieldSmoothingAngle, &degrees);
    return 1;
}

void setSubSampling(int factor, int store)
{
    // The range 1 to 8 is applied by prefReadOut, not here, so it is the caller's to keep: a
    // stored 12 would be in force until the next read-out and then become 1.
    drawingData.prefs.subSampling = static_cast<std::int16_t>(factor);
    if (store != 0)
        prefSetValue(prefFieldSubSampling, &factor);
}
