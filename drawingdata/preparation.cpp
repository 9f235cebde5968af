// Drawing preparation (internal function 120): handles on, the module's
// applications and block, the text style UMBRIX, the settings records
// loaded, the older shading product's lights converted, its cameras made
// into views, its clappers erased and its shots made into scenes, the
// light, scene and material lists built, the database reactor attached.
// Also the per-drawing start and reset routines.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/lights.h"
#include "drawingdata/materialstorage.h"
#include "drawingdata/olderblocks.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/settings.h"
#include "drawingdata/shaderinserts.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/bracket.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/strings.h"
#include "shell/sysvars.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

constexpr double sameSpot = 1e-6;
constexpr std::size_t cameraNameSize = olderNameSize;

struct CameraRecord {
    char name[cameraNameSize];
    double target[3];
    double position[3];
    double lens;
    double twist;
};

CameraRecord cameraRecordDefault()
{
    CameraRecord c{};
    std::strcpy(c.name, "NAME__ME");
    c.position[2] = 1.0;
    c.lens = 50.0;
    return c;
}

// The camera insert's data: position, then the attributes in their order.
CameraRecord readCamera(const tvdsName* insert)
{
    CameraRecord c = cameraRecordDefault();
    tvResbuf* list = tvdbEntGet(insert);
    ScopeGuard release([&list] { tvutRelRb(list); });
    insertPointInWorld(insert, list, c.position);
    release.run();
    tvdsName at{};
    if (tvdbEntNext(insert, &at) != TV_NORMAL)
        return c;
    double* targets[3] = {&c.target[0], &c.target[1], &c.target[2]};
    for (int n = 1; n <= 5 && isAttribute(&at); ++n) {
        const char* text = attribTextNext(&at);
        if (n == 1)
            olderNameCopy(c.name, text);
        else if (n >= 3)
            readFiniteReal(text, targets[n - 3]);
    }
    // Further attributes: 6 the lens, 9 the twist; 7, 8, 10 and 11 are
    // read by the older product only.
    for (int n = 6; n <= 11 && isAttribute(&at); ++n) {
        const char* text = attribTextNext(&at);
        if (n == 6)
            readFiniteReal(text, &c.lens);
        else if (n == 9)
            readFiniteReal(text, &c.twist);
    }
    return c;
}

// A view name that the drawing does not use, for the user's view while
// the cameras become views.
std::string unusedViewName()
{
    std::string name = "TEMPVIEW";
    for (int n = 1; tableHasEntry("VIEW", name.c_str()); ++n)
        name = "TEMPVIEW" + std::to_string(n);
    return name;
}

void cameraViewMake(const CameraRecord& c)
{
    const tvdsName* pref = settingsEntity(kindPref);
    tvdsName selection = pref != nullptr ? *pref : tvdsName{};
    int status = tvedCommand(TVT_STR,
                             "_.DVIEW",
                             TVT_ENAME,
                             &selection,
                             TVT_STR,
                             "",
                             TVT_STR,
                             "_OFF",
                             TVT_STR,
                             "_PO",
                             TVT_POINT3D,
                             c.target,
                             TVT_POINT3D,
                             c.position,
                             TVT_STR,
                             "_TW",
                             TVT_REAL,
                             c.twist,
                             TVT_STR,
                             "_DI",
                             TVT_STR,
                             "",
                             TVT_STR,
                             "_ZO",
                             TVT_REAL,
                             c.lens,
                             TVT_STR,
                             "",
                             0);
    if (status == TV_NORMAL)
        status = tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_SA", TVT_STR, c.name, 0);
    if (status != TV_NORMAL)
        reportInternalError(msgGet(89, 17));
}

// Every CAMERA insert becomes a named perspective view. The view is made
// before its insert is erased, so that a failure loses no camera; the
// user's current view is kept under a name not in use and given back.
void umbrixCamerasConvert(const tvdsName* cameras)
{
    std::string keep = unusedViewName();
    tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_SAVE", TVT_STR, keep.c_str(), 0);
    // The user's view comes back also when a camera ends the call.
    ScopeGuard restoreView([&keep] {
        tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_RESTORE", TVT_STR, keep.c_str(), 0);
        tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_DELETE", TVT_STR, keep.c_str(), 0);
    });
    std::int32_t length = 0;
    tvedSSLength(cameras, &length);
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName insert{};
        if (tvedSSName(cameras, i, &insert) != TV_NORMAL)
            continue;
        CameraRecord c = readCamera(&insert);
        double d[3] = {c.target[0] - c.position[0], c.target[1] - c.position[1], c.target[2] - c.position[2]};
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < sameSpot) {
            msgPrint(89, 14, c.name);
            std::memcpy(c.target, c.position, sizeof c.target);
            c.target[2] -= 1.0;
        }
        cameraViewMake(c);
        if (tvdbEntDel(&insert) != TV_NORMAL) {
            reportHostErrno();
            reportInternalError(msgGet(89, 16));
        }
    }
    restoreView.run();
}

void clappersErase()
{
    tvdsName set{};
    if (ssgetBlocks("CLAPPER", &set) == 0)
        return;
    std::int32_t length = 0;
    tvedSSLength(&set, &length);
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName insert{};
        if (tvedSSName(&set, i, &insert) == TV_NORMAL && tvdbEntDel(&insert) != TV_NORMAL) {
            tvedSSFree(&set);
            reportInternalError("1017");
        }
    }
    tvedSSFree(&set);
}

std::string foundFont(const char* file)
{
    char path[4096];
    return tvedFindFile(file, path, sizeof path) == TV_NORMAL ? std::string(path) : std::string();
}

// The font of the text style UMBRIX, by the code page's class; empty with
// no style to take one from.
bool chooseFont(std::string* font)
{
    int cls = codePageClass();
    bool txt = !foundFont("txt.shx").empty();
    struct BigFont {
        const char* file;
        const char* name;
        bool classMatches;
    };
    const BigFont bigFonts[] = {
        {"bigfont.shx", "bigfont", cls == 1},
        {"chineset.shx", "chineset", cls == 2},
        {"whgtxt.shx", "whgtxt", cls == 3 || cls == 4},
    };
    // A big font goes with "txt"; without it the next rule is tried.
    for (const BigFont& b : bigFonts)
        if (b.classMatches && txt && !foundFont(b.file).empty()) {
            *font = std::string("txt,") + b.name;
            return true;
        }
    if (!foundFont("simplex.shx").empty()) {
        *font = "simplex";
        return true;
    }
    if (txt) {
        *font = "txt";
        return true;
    }
    tvResbuf* first = tvdbTblNext("STYLE", 1);
    if (first == nullptr) {
        msgPrint(89, 18);
        return false;
    }
    const char* file = nullptr;
    for (const tvResbuf* item = first; item != nullptr; item = item->next)
        if (item->code == TVG_TEXT2)
            file = item->value.text;
    if (file != nullptr && !foundFont(file).empty()) {
        *font = file;
    } else {
        char* alt = nullptr;
        tvResbuf value{};
        if (tvedGetVar("FONTALT", &value) == TV_NORMAL && value.code == TVT_STR)
            alt = value.value.text;
        *font = alt != nullptr ? alt : "";
        tvrl_free(alt);
    }
    tvutRelRb(first);
    return true;
}

int umbrixTextStyleEnsure()
{
    if (tableHasEntry("STYLE", renderLayer))
        return 1;
    std::string font;
    if (!chooseFont(&font))
        return 0;
    tvResbuf textStyle{};
    bool haveStyle = tvedGetVar("TEXTSTYLE", &textStyle) == TV_NORMAL && textStyle.code == TVT_STR;
    int status = tvedCommand(TVT_STR,
                             "_.STYLE",
                             TVT_STR,
                             renderLayer,
                             TVT_STR,
                             font.c_str(),
                             TVT_REAL,
                             0.2,
                             TVT_REAL,
                             1.0,
                             TVT_REAL,
                             0.0,
                             TVT_STR,
                             "_NO",
                             TVT_STR,
                             "_NO",
                             0);
    // A font that can be written vertically asks once more.
    if (status == TV_NORMAL && (sysvarShort("CMDACTIVE", 0) & TV_CMDACTIVE_COMMAND) != 0)
        status = tvedCommand(TVT_STR, "_NO", 0);
    if (haveStyle) {
        tvedSetVar("TEXTSTYLE", &textStyle);
        tvrl_free(textStyle.value.text);
    }
    if (status != TV_NORMAL || !tableHasEntry("STYLE", renderLayer)) {
        msgPrint(89, 19);
        return 0;
    }
    return 1;
}

// The light inserts: converted where they are the older product's, then
// listed.
void lightsConvertAndList(bool newDrawing)
{
    tvdsName lights{};
    if (ssgetBlocks(lightBlockNames, &lights) == 0)
        return;
    ScopeGuard release([&lights] { tvedSSFree(&lights); });
    if (newDrawing)
        msgPrint(89, 3);
    umbrixLightsConvert(&lights);
    listAddRecords(&lights, &drawingData.lightList);
    release.run();
    if (newDrawing)
        msgPrint(89, 8);
}

void shotsConvert()
{
    tvdsName shots{};
    if (ssgetBlocks("SHOT", &shots) == 0)
        return;
    ScopeGuard release([&shots] { tvedSSFree(&shots); });
    msgPrint(89, 7);
    umbrixShotsConvert(&shots);
    release.run();
    msgPrint(89, 8);
}

// A drawing new to the module takes the icon scale of its first light.
void iconScaleFromFirstLight()
{
    if (drawingData.lightList == nullptr)
        return;
    tvdsName entity{};
    if (tvdbHandEnt(nameListValue(drawingData.lightList), &entity) != TV_NORMAL)
        return;
    tvResbuf* list = tvdbEntGet(&entity);
    const tvResbuf* scale = list;
    while (scale != nullptr && scale->code != TVG_XSCALE)
        scale = scale->next;
    // An insert without a scale of its own has scale 1.
    double value = scale != nullptr ? scale->value.real : 1.0;
    tvutRelRb(list);
    prefSetIconScale(value, 1);
}

// The scene list: its head, then every scene record of the drawing; the
// scene the preferences name becomes current.
void scenesListBuild()
{
    sceneListInit();
    tvdsName set{};
    if (settingsRecordFind(kindScene, &set) == TV_NORMAL) {
        // The scenes' names are checked allocations: the set is let go
        // when one ends the call.
        ScopeGuard release([&set] { tvedSSFree(&set); });
        listAddRecords(&set, &drawingData.sceneList);
        release.run();
    }
    sceneSelectCurrent(0);
}

void rememberDrawingName()
{
    if (drawingData.drawingName[0] != '\0')
        return;
    tvResbuf value{};
    if (tvedGetVar("DRWNAME", &value) == TV_NORMAL && value.code == TVT_STR && value.value.text != nullptr) {
        std::strncpy(drawingData.drawingName, value.value.text, drawingNameSize - 1);
        drawingData.drawingName[drawingNameSize - 1] = '\0';
    }
    if (value.code == TVT_STR)
        tvrl_free(value.value.text);
}

}  // namespace

int renderInitDrawing()
{
    if (settingsEntity(kindPref) != nullptr) {
        msgPrint(89, 4);
        return TV_ERROR;
    }
    if (umbrixTextStyleEnsure() == 0)
        return TV_ERROR;
    renderSelectionFree();
    entmodsReset();
    if (sysvarShort("HANDLES", 1) == 0) {
        msgPrint(89, 1);
        tvedCommand(TVT_STR, "_.HANDLES", TVT_STR, "_ON", 0);
        msgPrint(89, 8);
    }
    if (ensureRegApp(renderApp) == 0 || ensureRegApp("LMV_ENTITY_MATERIAL") == 0)
        abortToRecoveryPoint(0);
    ensureBlockDef(renderApp);
    drawingListsReset();
    const bool newDrawing = settingsRecordsLoad() == 0;
    lightsConvertAndList(newDrawing);

    tvdsName cameras{};
    if (ssgetBlocks("CAMERA", &cameras) != 0) {
        msgPrint(89, 5);
        tvResbuf* tilemode = sysvarSetInt("TILEMODE", 1);
        ScopeGuard restore([&] {
            tvResbuf* t = tilemode;
            tilemode = nullptr;
            tvedSSFree(&cameras);
            sysvarRestore("TILEMODE", t);
        });
        umbrixCamerasConvert(&cameras);
        restore.run();
        msgPrint(89, 8);
    }
    clappersErase();
    shotsConvert();
    scenesListBuild();
    materialsInitDrawing();
    renderBlocksScanAll();
    renderReactorAttach();
    if (newDrawing)
        iconScaleFromFirstLight();
    rememberDrawingName();
    return TV_NONE;
}

void drawingStateInit()
{
    if (outputRequest() == nullptr && !outputRequestAllocate())
        reportInternalError(msgGet(50, 3));
    for (int i = 0; i < driverPaletteSlots; ++i)
        driverPaletteHandles()[i] = -1;
}

int drawingListsReset()
{
    setSettingsEntity(kindPref, nullptr);
    drawingDataRelease(&drawingData);
    tciCacheClear();
    layerMaterialCacheClear();
    shaderArgumentClear();
    return 1;
}

void resetForNewDrawing()
{
    drawingListsReset();
    renderStatsReset();
    lightTableFree();
    drawingData.drawingName[0] = '\0';
}
