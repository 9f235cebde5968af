// RPREF's argument form: one preference set without a dialog, or a
// settings record handed back as a list. Every refusal prints its message
// and answers nil with nothing written.
#include <cmath>
#include <cstring>

#include "drawingdata/prefcodes.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/rendereroptions.h"
#include "drawingdata/settings.h"
#include "pipeline/prefaccess.h"
#include "shell/argmessages.h"
#include "shell/arguments.h"
#include "shell/callcontext.h"
#include "shell/keywords.h"
#include "shell/msgprint.h"
#include "shell/scopeguard.h"
#include "shell/strings.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

enum FirstWord { wStype, wDest, wToggle, wSelect, wTvmap, wIcon, wRopt, wSmooth, wSubsample, wList, firstWords };

// The words stand in the order of FirstWord, because a word's position is compared with the
// enumerators directly.
constexpr const char* firstWordList = "STYPE DEST TOGGLE SELECT TVMAP ICON ROPT SMOOTH SUBSAMPLE LIST";
// "ZOREN" stands in the list but is never searched.
constexpr const char* stypeList = "LRENDER QUICK LSCAN LRAY 3PARTY ZOREN";
constexpr int stypeSearched = 5;
constexpr const char* destList = "FRAMEBUFFER HARDCOPY FILE";
// A word's position is handed to prefSetByKind as the kind, so reordering this list would switch
// the wrong preference.
constexpr const char* toggleList = "SMOOTH MERGE RMAN FINISH SHADOW SKIPRDLG CROPWINDOW CACHE";
constexpr const char* onOffList = "ON OFF";
constexpr const char* selectList = "ALL ASK";
constexpr const char* roptList = "LRENDER QUICK LSCAN LRAY 3PARTY";
constexpr int roptWords = 5;
constexpr const char* listList = "LRENDER LSCAN LRAY GLOBAL";
constexpr int listSearched = 5;

constexpr std::size_t wordSize = 133;  // 132 characters
constexpr std::size_t onOffSize = 6;   // 5 characters
// Serves twice: as the lowest value positiveReal accepts, and as the difference above which a new
// icon scale counts as a change.
constexpr double smallest = 1e-6;
// The position of 3PARTY in roptList. rendererByIndex ends just before it, so indices from here on
// are refused before the lookup.
constexpr int thirdPartyIndex = 4;

// Indexed by the position in stypeList and roptList, whose first four words agree: LSCAN is 2 in
// both and gives rendererScanLine.
const int rendererByIndex[] = {rendererBasic, rendererQuick, rendererScanLine, rendererRayTracer};
// Indexed by the position in listList: LRENDER, LSCAN, LRAY, GLOBAL.
const int listKinds[] = {kindFullOpt, kindScanlOpt, kindRaytrOpt, kindPref};

int answer(bool ok) { return ok ? TV_T : TV_NIL; }

// A nil among the option values keeps its place in the order but leaves that option as it is.
bool isNil(const tvResbuf* item) { return item != nullptr && item->code == TVT_NIL; }

// A positive finite real (ICON, SMOOTH); refused with 64/33.
bool positiveReal(const tvResbuf* item, double* value)
{
    if (argGetReal(item, value) == 0)
        return false;
    // The finiteness test comes on top of the bound because a NaN compares false with everything
    // and infinity is above the bound; both would pass otherwise. 1e-6 itself is accepted.
    if (!std::isfinite(*value) || *value < smallest) {
        msgPrint(64, 33);
        return false;
    }
    return true;
}

// The record of a kind handed back from its (1001 "LMV_RENDER") item on.
int listRecord(int kind)
{
    tvdsName entity{};
    tvResbuf* list = settingsRecordKept(kind, &entity);
    tvResbuf* from = recordField(list, 1);
    // The items are copied so that the whole record can be released at once; from here on only the
    // copy has to be given away or freed.
    tvResbuf* items = from != nullptr ? tvutCopyList(from) : nullptr;
    tvutRelRb(list);
    if (items == nullptr)
        return TV_NIL;
    // A programmatic caller takes over the copy, and the result it held before is released first.
    // Without a result slot the copy goes out through tvedRetList and is freed here.
    if (callContext().inApiCall && callContext().apiResult != nullptr) {
        tvutRelRb(*callContext().apiResult);
        *callContext().apiResult = items;
        return TV_NONE;
    }
    int status = tvedRetList(items);
    tvutRelRb(items);
    return status == TV_NORMAL ? TV_NONE : TV_NIL;
}

// One option value: a 16-bit integer (checked by kind and bounds when
// kind is not 0) or a real, written into the field and the module copy.
class OptionValues {
public:
    // Neither list is owned: list_ is edited in place, and item_ is only a cursor into the
    // caller's arguments.
    OptionValues(tvResbuf* list, const tvResbuf* values) : list_(list), item_(values) {}
    bool done() const { return item_ == nullptr; }
    // True also when the values have run out or the item is nil; field and module copy then stay
    // as they were. False means a refused value and stops the caller's chain.
    bool integer(int field, std::int32_t* copy, int kind = 0, long lo = 0, long hi = 0)
    {
        const tvResbuf* item = next();
        if (item == nullptr || isNil(item))
            return true;
        short v = 0;
        if (argGetShort(item, &v) == 0 || (kind != 0 && checkIntRange(v, lo, hi, kind) == 0))
            return false;
        int value = v;
        xdataFieldAccessAs(list_, field, TVG_XD_INT16, &value, 1);
        *copy = value;
        return true;
    }
    bool real(int field, float* copy, bool unitRange)
    {
        const tvResbuf* item = next();
        if (item == nullptr || isNil(item))
            return true;
        double v = 0.0;
        if (argGetReal(item, &v) == 0 || (unitRange && checkRealRange(v, 0.0, 1.0, rangeClosed) == 0))
            return false;
        // The record keeps the full double, while the module copy is narrowed to float.
        xdataFieldAccessAs(list_, field, TVG_XD_REAL, &v, 1);
        *copy = static_cast<float>(v);
        return true;
    }
    // The anti-aliasing mode: 1 or less becomes 2, above 5 becomes 5.
    bool antiAliasing(std::int32_t* copy)
    {
        const tvResbuf* item = next();
        if (item == nullptr || isNil(item))
            return true;
        short v = 0;
        // Numbers outside the range are adjusted, not refused, so only an item that gives no
        // 16-bit integer fails here.
        if (argGetShort(item, &v) == 0)
            return false;
        int value = v <= 1 ? 2 : v > 5 ? 5 : v;
        xdataFieldAccessAs(list_, optFieldAntiAliasing, TVG_XD_INT16, &value, 1);
        *copy = value;
        return true;
    }

private:
    // Hands out the current item and steps on. Once the end is reached it goes on giving null, so
    // a short argument list leaves the remaining options unchanged.
    const tvResbuf* next()
    {
        const tvResbuf* item = item_;
        if (item_ != nullptr)
            item_ = item_->next;
        return item;
    }
    tvResbuf* list_;
    const tvResbuf* item_;
};

// The order of the calls is the order of the arguments, and && stops at the first refusal. For
// LSCAN the values 3, nil, 0.5 set anti-aliasing to 3, keep texture sampling and set the minimum
// bias to 0.5. Values beyond the last one read are ignored.
bool takeOptions(int type, tvResbuf* list, const tvResbuf* values)
{
    // A reference to the module's options: values taken before a refusal have already changed
    // them, so the caller has to restore them on false.
    RendererOptions& o = drawingData.options;
    OptionValues v(list, values);
    if (type == rendererBasic)
        return v.integer(fullFieldQuality, &o.quality) && v.integer(fullFieldDiscardBackFaces, &o.discardBackFaces) &&
               v.integer(fullFieldNegNormal, &o.negNormal);
    if (type == rendererQuick)
        return true;
    int zero = 0;
    xdataFieldAccessAs(list, optFieldReserved, TVG_XD_INT16, &zero, 1);
    // An adaptive value of 2 is therefore accepted for the ray tracer and refused for the
    // scan-line renderer.
    long adaptiveTop = type == rendererScanLine ? 1 : 3;
    bool ok = v.antiAliasing(&o.antiAliasing) && v.integer(optFieldTextureSampling, &o.textureSampling) &&
              v.real(optFieldMinBias, &o.minBias, false) && v.real(optFieldMaxBias, &o.maxBias, false) &&
              v.integer(optFieldDiscardBackFaces, &o.discardBackFaces) && v.integer(optFieldNegNormal, &o.negNormal) &&
              v.integer(optFieldAdaptive, &o.adaptive, rangeClosed, 0, adaptiveTop) &&
              v.real(optFieldContrast, &o.contrastThreshold, true);
    // The ray tracer's ninth and tenth values; the first eight are shared with the scan-line
    // renderer.
    if (ok && type == rendererRayTracer)
        ok = v.integer(optFieldRayDepth, &o.rayDepth, rangeAtLeast, 0, 0) &&
             v.real(optFieldRayThreshold, &o.rayThreshold, true);
    return ok;
}

}  // namespace

// Gives 1 after a successful write and 0 on a refusal. Without values it touches nothing and gives
// TV_NORMAL.
int rendererOptionArgs(int index, const tvResbuf* values)
{
    if (values == nullptr)
        return TV_NORMAL;
    if (index < 0 || index >= thirdPartyIndex)
        return 0;
    int type = rendererByIndex[index];
    tvResbuf* list = nullptr;
    if (getRendererPrefList(type, &list) != TV_NORMAL)
        return 0;
    // A refused value leaves the drawing and the module's options as they
    // were, the values taken before it included.
    RendererOptions before = drawingData.options;
    // A range message may end the call: the list goes, the options come back.
    ScopeGuard onAbort([&] {
        drawingData.options = before;
        tvutRelRb(list);
    });
    bool ok = takeOptions(type, list, values);
    // Up to here only the list in memory was edited; this one call brings all its fields into the
    // drawing together.
    if (ok && tvdbEntMod(list) != TV_NORMAL) {
        msgPrint(64, 24);
        ok = false;
    }
    if (ok)
        prefApplyRenderer(type, list);
    else
        drawingData.options = before;
    // The guard has to be dismissed before the release below, or it would free the list a second
    // time and undo the options just accepted.
    onAbort.dismiss();
    tvutRelRb(list);
    return ok ? 1 : 0;
}

int rprefCommandLine(tvResbuf* args)
{
    if (args == nullptr || args->code != TVT_STR || args->value.text == nullptr) {
        msgPrint(64, 6);
        return TV_NIL;
    }
    char first[wordSize];
    // strncpy cuts at 132 characters and then writes no terminator, so the next statement sets it.
    std::strncpy(first, args->value.text, wordSize - 1);
    first[wordSize - 1] = '\0';
    strUpperMb(first);
    int what = keywordIndex(firstWordList, first, firstWords);
    if (what >= firstWords) {
        msgPrint(64, 7, first);
        return TV_NIL;
    }
    const tvResbuf* second = args->next;
    if (second == nullptr) {
        msgPrint(64, 8);
        return TV_NIL;
    }
    char word[wordSize] = "";
    // These three take a number as their second item and leave word empty; the others, TVMAP
    // included, need a text.
    if (what != wIcon && what != wSmooth && what != wSubsample) {
        if (argGetString(second, word, sizeof word) == 0)
            return TV_NIL;
        strUpperMb(word);
    }
    switch (what) {
    case wStype: {
        int at = keywordIndex(stypeList, word, stypeSearched);
        // LRENDER, LSCAN and LRAY. QUICK at 1 and 3PARTY at 4 are found in the list but refused
        // like an unknown word.
        if (at != 0 && at != 2 && at != 3) {
            msgPrint(64, 9, word);
            return TV_NIL;
        }
        prefSetRendererType(at);
        tvResbuf* list = nullptr;
        if (getRendererPrefList(rendererByIndex[at], &list) == TV_NORMAL) {
            prefApplyRenderer(rendererByIndex[at], list);
            tvutRelRb(list);
        }
        return TV_T;
    }
    case wDest: {
        int at = keywordIndex(destList, word, 3);
        if (at >= 3) {
            msgPrint(64, 10, word);
            return TV_NIL;
        }
        return answer(prefSetDestination(at, 1) == 1);
    }
    case wToggle: {
        int at = keywordIndex(toggleList, word, toggleCount);
        if (at >= toggleCount) {
            msgPrint(64, 11, word);
            return TV_NIL;
        }
        if (second->next == nullptr) {
            msgPrint(64, 12);
            return TV_NIL;
        }
        char onOff[onOffSize];
        if (argGetString(second->next, onOff, sizeof onOff) == 0)
            return TV_NIL;
        strUpperMb(onOff);
        int state = keywordIndex(onOffList, onOff, 2);
        if (state >= 2) {
            msgPrint(64, 13);
            return TV_NIL;
        }
        // The position is turned round: ON stands at 0 and is stored as 1, OFF at 1 and is stored
        // as 0.
        prefSetByKind(at, state == 0 ? 1 : 0, 1);
        return TV_T;
    }
    case wSelect: {
        int at = keywordIndex(selectList, word, 2);
        if (at >= 2) {
            msgPrint(64, 14, word);
            return TV_NIL;
        }
        prefSetSelectMode(at, 1);
        return TV_T;
    }
    // Accepted with a text after it, but changes nothing.
    case wTvmap: return TV_T;
    case wIcon: {
        double scale = 0.0;
        if (!positiveReal(second, &scale))
            return TV_NIL;
        if (prefWriteField(prefFieldIconScale, &scale) != TV_NORMAL)
            return TV_NIL;
        // Compared before the assignment below, which would make the difference 0. Going from 1.0
        // to 2.5 differs by 1.5 and rescales the inserts; giving the same scale again leaves them
        // alone.
        if (std::fabs(scale - drawingData.prefs.iconScale) > smallest)
            rescaleRenderBlocks(scale);
        drawingData.prefs.iconScale = scale;
        return TV_T;
    }
    case wRopt: {
        int at = keywordIndex(roptList, word, roptWords);
        if (at >= roptWords) {
            msgPrint(64, 45, word);
            return TV_NIL;
        }
        int done = rendererOptionArgs(at, second->next);
        return answer(done == 1);
    }
    case wSmooth: {
        double degrees = 0.0;
        if (!positiveReal(second, &degrees))
            return TV_NIL;
        if (prefWriteField(prefFieldSmoothingAngle, &degrees) != TV_NORMAL)
            return TV_NIL;
        drawingData.prefs.smoothingAngle = degrees;
        return TV_T;
    }
    case wSubsample: {
        short factor = 0;
        if (argGetShort(second, &factor) == 0 || checkIntRange(factor, 1, 8, rangeClosed) == 0)
            return TV_NIL;
        int value = factor;
        if (prefWriteField(prefFieldSubSampling, &value) != TV_NORMAL)
            return TV_NIL;
        drawingData.prefs.subSampling = factor;
        return TV_T;
    }
    case wList: {
        int at = keywordIndex(listList, word, listSearched);
        // listKinds has four entries, so a position above 3 must not reach the lookup.
        if (at > 3) {
            msgPrint(64, 50, word);
            return TV_NIL;
        }
        return listRecord(listKinds[at]);
    }
    default: return TV_NIL;
    }
}
