// The option records' layouts, upgrades and application.
#include "drawingdata/rendereroptions.h"

#include "drawingdata/prefcodes.h"
#include "drawingdata/renderdata.h"
#include "shell/drawingtables.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace {

// Fields 5 to 9 of the basic and quick renderers' records are reserved.
#define RESERVED_FIVE intField(0), intField(1), intField(1), intField(1), intField(0)

// The first entry of each layout is field 5, so field f is at index f - 5: quality, field 10, is
// at index 5. Inserting an entry shifts every later field and must be matched in the OptionField
// numbers.
const FieldDefault fullLayout[] = {
    RESERVED_FIVE,
    intField(0),  // 10 quality
    intField(0),  // 11 discard_bf
    intField(1),  // 12 neg_normal
    intField(1),  // 13 reserved
    realField(0.0001),
    realField(0.0001),
};

const FieldDefault quickLayout[] = {
    RESERVED_FIVE,
    intField(0),  // 10 discard_bf
    intField(1),  // 11 neg_normal
};

#undef RESERVED_FIVE

const FieldDefault scanLayout[] = {
    intField(2),      // 5 anti-aliasing
    intField(0),      // 6 reserved
    intField(2),      // 7 texture sampling
    realField(2.0),   // 8 minbias
    realField(4.0),   // 9 maxbias
    intField(0),      // 10 discard_bf
    intField(1),      // 11 neg_normal
    intField(0),      // 12 adaptive
    realField(0.03),  // 13 contrast threshold
};

// Fields 5 to 13 follow scanLayout except that adaptive starts at 1; fields 14 and 15 exist only
// here.
const FieldDefault rayLayout[] = {
    intField(2),
    intField(0),
    intField(2),
    realField(2.0),
    realField(4.0),
    intField(0),
    intField(1),
    intField(1),  // 12 adaptive
    realField(0.03),
    intField(3),      // 14 ray depth
    realField(0.03),  // 15 ray threshold
};

template <std::size_t N> int layout(const FieldDefault (&fields)[N], const FieldDefault** out)
{
    *out = fields;
    // The count comes from the array's own type, so it follows when a field is added to a layout.
    return static_cast<int>(N);
}

// The fields every version before the current one had, from 5 on.
constexpr int fieldsBeforeAdaptive = 7;  // 5 to 11
constexpr int minimumAntiAliasing = 2;

// A field that is missing or of another type leaves out as it was, so a short record keeps the
// option's earlier value instead of turning it into 0.
void takeInt(const tvResbuf* list, int field, std::int32_t& out)
{
    const tvResbuf* item = recordField(list, field);
    if (item != nullptr && item->code == TVG_XD_INT16)
        out = item->value.i16;
}

void takeFloat(const tvResbuf* list, int field, float& out)
{
    const tvResbuf* item = recordField(list, field);
    if (item != nullptr && item->code == TVG_XD_REAL)
        out = static_cast<float>(item->value.real);
}

}  // namespace

// These values are written apart from the layout tables, so a changed default has to be changed in
// both. Adaptive stays 0 from the zeroing, while rayLayout has 1; the ray tracer's mode arrives
// when its record is applied.
RendererOptions rendererOptionsDefaults()
{
    RendererOptions o{};
    o.negNormal = 1;
    o.antiAliasing = 2;
    o.textureSampling = 2;
    o.minBias = 2.0f;
    o.maxBias = 4.0f;
    o.contrastThreshold = 0.03f;
    o.rayDepth = 3;
    o.rayThreshold = 0.03f;
    return o;
}

int optionKindOf(int rendererType)
{
    switch (rendererType) {
    case rendererBasic: return kindFullOpt;
    case rendererQuick: return kindQuickOpt;
    case rendererScanLine: return kindScanlOpt;
    case rendererRayTracer: return kindRaytrOpt;
    default: return 0;
    }
}

int optionLayout(int kind, const FieldDefault** fields)
{
    switch (kind) {
    case kindFullOpt: return layout(fullLayout, fields);
    case kindQuickOpt: return layout(quickLayout, fields);
    case kindScanlOpt: return layout(scanLayout, fields);
    case kindRaytrOpt: return layout(rayLayout, fields);
    default: *fields = nullptr; return 0;
    }
}

// Only scan-line and ray tracer records are converted from older versions. Basic and quick
// records, current ones and those with a negative version are just repaired against the full
// layout. The kind must be one that recordKind knows, since its answer is dereferenced at once.
bool optionUpgrade(int kind, tvResbuf* list)
{
    const RecordKind& k = *recordKind(kind);
    const FieldDefault* fields = nullptr;
    int count = optionLayout(kind, &fields);
    int version = recordVersion(list);
    bool older = version >= 0 && version < k.version && (kind == kindScanlOpt || kind == kindRaytrOpt);
    if (!older)
        return recordRepair(list, k, fields, count, count);
    // Version 1 of the ray tracer's record kept its ray depth in field 12,
    // where the adaptive mode is now.
    int storedDepth = -1;
    // Read before the repair below, which works on the same list and treats field 12 as the
    // adaptive mode.
    if (kind == kindRaytrOpt && version == 1)
        if (const tvResbuf* f = recordField(list, optFieldAdaptive); f != nullptr && f->code == TVG_XD_INT16)
            storedDepth = f->value.i16;
    recordRepair(list, k, fields, count, fieldsBeforeAdaptive);
    // Without the new number a second pass would take field 12, by now the adaptive mode, for a
    // version 1 ray depth.
    recordSetVersion(list, k.version);
    if (kind == kindRaytrOpt) {
        // A version 1 record with 5 in field 12 gets 5 in field 14. A stored 0 is kept too, as
        // only -1 means none was found; then the layout's default of 3 is used.
        int depth = storedDepth >= 0 ? storedDepth : 3;
        xdataFieldAccess(list, optFieldRayDepth, &depth, 1);
        int aa = 0;
        // The last argument is 0 to read and 1 to write. A ray tracer value of 0 or 1 is raised to
        // 2; higher ones stay, and so does a field that cannot be read.
        if (xdataFieldAccess(list, optFieldAntiAliasing, &aa, 0) == TV_NORMAL && aa < minimumAntiAliasing) {
            aa = minimumAntiAliasing;
            xdataFieldAccess(list, optFieldAntiAliasing, &aa, 1);
        }
    }
    return true;
}

// The options are shared by all renderers, and each case overwrites only what its record holds.
// Applying a quick record after a scan-line one leaves the biases and the contrast threshold of
// the scan-line record in place. An unknown type changes nothing and still answers TV_NORMAL.
int prefApplyRenderer(int rendererType, const tvResbuf* list)
{
    RendererOptions& o = drawingData.options;
    switch (rendererType) {
    case rendererBasic:
        // The basic record needs its own field numbers: 10 is quality here but discardBackFaces in
        // the other three, which moves the next two fields up by one.
        takeInt(list, fullFieldQuality, o.quality);
        takeInt(list, fullFieldDiscardBackFaces, o.discardBackFaces);
        takeInt(list, fullFieldNegNormal, o.negNormal);
        break;
    case rendererQuick:
        takeInt(list, quickFieldDiscardBackFaces, o.discardBackFaces);
        takeInt(list, quickFieldNegNormal, o.negNormal);
        break;
    case rendererScanLine:
    case rendererRayTracer:
        takeInt(list, optFieldAntiAliasing, o.antiAliasing);
        takeInt(list, optFieldTextureSampling, o.textureSampling);
        takeFloat(list, optFieldMinBias, o.minBias);
        takeFloat(list, optFieldMaxBias, o.maxBias);
        takeInt(list, optFieldDiscardBackFaces, o.discardBackFaces);
        takeInt(list, optFieldNegNormal, o.negNormal);
        takeInt(list, optFieldAdaptive, o.adaptive);
        takeFloat(list, optFieldContrast, o.contrastThreshold);
        if (rendererType == rendererRayTracer) {
            takeInt(list, optFieldRayDepth, o.rayDepth);
            takeFloat(list, optFieldRayThreshold, o.rayThreshold);
        }
        break;
    default: break;
    }
    return TV_NORMAL;
}

int getRendererPrefList(int rendererType, tvResbuf** list)
{
    *list = nullptr;
    int kind = optionKindOf(rendererType);
    const tvdsName* entity = kind != 0 ? settingsEntity(kind) : nullptr;
    // Reached for a type without a record kind, whose kind 0 is never looked up, and for a kind
    // that has no entity. The list is already null by then.
    if (entity == nullptr)
        return TV_ERROR;
    *list = settingsRecordRead(entity);
    if (*list == nullptr && tableHasEntry("BLOCK", renderApp)) {
        // Erased by the user: the host's delete brings it back.
        tvdbEntDel(entity);
        *list = settingsRecordRead(entity);
    }
    if (*list == nullptr) {
        reportHostErrno();
        reportInternalError(msgGet(64, 26));
    }
    return TV_NORMAL;
}

int storeRendererPrefList(int rendererType, const tvResbuf* list)
{
    // A refused write is reported; the options in force follow the list
    // all the same, as the dialogs that call this expect.
    if (tvdbEntMod(list) != TV_NORMAL)
        msgPrint(64, 24);
    // The answer is that of applying the list, not of the write, so a caller learns of a refused
    // write only from the message.
    return prefApplyRenderer(rendererType, list);
}
