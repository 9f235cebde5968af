// RENDER's own steps. The argument form tests that an output file name can
// be written without touching a file that is there; the file-output set-up
// describes the file device from the file-output options; the output-file
// handshake talks to the current driver through request 2011.
#include "pipeline/rendercommand.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "drawingdata/scenes.h"
#include "output/fileoptions.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/facefile.h"
#include "pipeline/lighttable.h"
#include "pipeline/pipeline.h"
#include "pipeline/renderconfig.h"
#include "pipeline/statistics.h"
#include "pipeline/view.h"
#include "shell/argmessages.h"
#include "shell/arguments.h"
#include "shell/drawingtables.h"
#include "shell/filenameprompt.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tved.h"
#include "ui/scene/scene.h"
#include "w32/windows.h"

namespace {

// Carries RENDER from its arguments to a prepared scene and output. Argument parsing leaves crop
// corners or a file name in the variables below; later steps pick the crop window, build the view
// and the light table, and open the output. The argument's file name serves one render: the driver
// handshake uses and frees it. A user's break is remembered in the break flag until it is cleared
// at the start of the next preparation.
CropWindow crop{};
char* argumentName = nullptr;
char outputName[fileNameSize] = "";
char outputDrawing[fileNameSize] = "";
int breakFlag = 0;

constexpr std::size_t fileNameChars = fileNameSize - 1;
// A driver that keeps asking for a description may not hold RENDER.
constexpr int openFileRounds = 16;
constexpr int mdiDriverCode = 9;
// The file device's flags by its frame buffer: four bytes a pixel, or one
// palette index; both with the capability bit 0x0008.
constexpr std::uint16_t fileTrueColourFlags = 0x2490;
constexpr std::uint16_t filePaletteFlags = 0x2210;
constexpr std::uint16_t fileCapability = 0x0008;

// The target must hold fileNameSize bytes. A longer name is cut and still terminated, and null
// gives an empty name.
void copyName(char* out, const char* in)
{
    std::snprintf(out, fileNameSize, "%.*s", static_cast<int>(fileNameChars), in != nullptr ? in : "");
}

// True when a file of that name could be written: a file that is there is
// opened for update and closed untouched; one that is not is made and
// removed again. A name that is there and is no regular file is refused.
bool nameWritable(const char* name)
{
    namespace fs = std::filesystem;
    // With an error code the file system calls report failure through it instead of throwing.
    std::error_code ec;
    // Looks at the link itself, so a link whose target is missing counts as there. The status call
    // below then finds no regular file and the name is refused, rather than the target being
    // created.
    fs::file_status link = fs::symlink_status(name, ec);
    if (fs::exists(link)) {
        fs::file_status target = fs::status(name, ec);
        if (!fs::is_regular_file(target))
            return false;
        // Update mode needs write access but does not truncate, unlike the "wb" used further down
        // for names that are not there.
        std::FILE* f = std::fopen(name, "r+b");
        if (f == nullptr)
            return false;
        std::fclose(f);
        return true;
    }
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    std::remove(name);
    return true;
}

// Converts the point from the user's coordinates to world coordinates. On failure the corner keeps
// its old value.
int readCorner(const tvResbuf* item, double corner[3])
{
    double p[3] = {0, 0, 0};
    if (argGetPoint(item, p) == 0)
        return 0;
    transPointChecked(p, coordUcs, coordWorld, 0, corner);
    return 1;
}

int takeFileName(const tvResbuf* arg)
{
    const char* name = arg->value.text != nullptr ? arg->value.text : "";
    std::size_t n = std::strlen(name);
    if (n == 0 || n > fileNameChars) {
        printBadArgument(msgGet(64, 35));
        return TV_NIL;
    }
    // Only names with a drive letter get this test. "D:out" is checked as the root "D:\"; a
    // relative or network name goes straight to the write test.
    if (n >= 2 && name[1] == ':') {
        char root[4] = {name[0], ':', '\\', '\0'};
        UINT type = GetDriveTypeA(root);
        if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_CDROM) {
            printBadArgument(msgGet(64, 35));
            return TV_NIL;
        }
    }
    if (!nameWritable(name)) {
        msgPrint(64, 48);
        return TV_NIL;
    }
    freeArgumentFileName();
    argumentName = rendStrDup(name);
    // Only the extension of the current file output is cut off, in any letter case. If that is
    // "tga", "plan.TGA" becomes "plan" while "plan.old" keeps its ending.
    char* dot = std::strrchr(argumentName, '.');
    if (dot != nullptr && strcasecmp(dot + 1, fileOutputExtension()) == 0)
        *dot = '\0';
    return TV_NORMAL;
}

// The drawing's name without its extension; false when it cannot be read.
bool drawingBaseName(std::string* out)
{
    tvResbuf rb{};
    if (tvedGetVar("DRWNAME", &rb) != TV_NORMAL || rb.code != TVT_STR || rb.value.text == nullptr)
        return false;
    std::string name = rb.value.text;
    // The host allocated this string; it is released once the copy is made.
    tvrl_free(rb.value.text);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    *out = name;
    return true;
}

void offerNameFromDrawing()
{
    std::string drawing;
    if (!drawingBaseName(&drawing)) {
        std::string fallback = msgGet(72, 14);
        copyName(outputName, fallback.substr(0, 6).c_str());
        return;
    }
    // For an unchanged drawing the last name is offered again, so one the user typed is kept.
    if (drawing == outputDrawing)
        return;
    std::string name = outputName;
    std::size_t slash = name.find_last_of("\\/");
    // The folder of the last name is kept and only the file part replaced: "C:\out\old" with the
    // drawing "plan" gives "C:\out\plan". If that is too long, the drawing's name is used alone.
    name = slash != std::string::npos ? name.substr(0, slash + 1) + drawing : drawing;
    copyName(outputName, name.size() <= fileNameChars ? name.c_str() : drawing.c_str());
    copyName(outputDrawing, drawing.c_str());
}

}  // namespace

CropWindow& cropWindow() { return crop; }

const char* argumentFileName() { return argumentName; }

void freeArgumentFileName() { rendFreeNull(&argumentName); }

char* outputFileName() { return outputName; }

const char* outputFileDrawing() { return outputDrawing; }

// One or two corners, or a file name. The first corner is stored before the second is read, so a
// bad second corner still leaves the first one changed.
int renderParseArgs(const tvResbuf* args)
{
    if (args == nullptr)
        return TV_NORMAL;
    switch (args->code) {
    case TVT_POINT2D:
    case TVT_POINT3D:
        if (readCorner(args, crop.first) == 0)
            return TV_NIL;
        if (args->next != nullptr && readCorner(args->next, crop.second) == 0)
            return TV_NIL;
        return TV_NORMAL;
    case TVT_NIL:
        // Nil in first place leaves the first corner as it was and lets the second be given alone.
        if (args->next != nullptr && readCorner(args->next, crop.second) == 0)
            return TV_NIL;
        return TV_NORMAL;
    case TVT_STR: return takeFileName(args);
    default: printArgumentError(args, TVT_STR, msgGet(64, 36)); return TV_NIL;
    }
}

int setSubSamplingArg(tvResbuf* args)
{
    int factor = 1;
    // No argument or nil means 1. A long keeps its low 16 bits, so 65538 reads as 2; a real is
    // truncated, so 2.9 reads as 2, and one outside the 16-bit range becomes 0 and fails the range
    // test below.
    if (args != nullptr && args->code != TVT_NIL) {
        if (args->code == TVT_SHORT)
            factor = args->value.i16;
        else if (args->code == TVT_LONG)
            factor = static_cast<std::int16_t>(args->value.i64 & 0xFFFF);
        else if (args->code == TVT_REAL)
            factor =
                args->value.real >= -32768.0 && args->value.real <= 32767.0 ? static_cast<int>(args->value.real) : 0;
        else {
            msgPrint(64, 30);
            return TV_NIL;
        }
        // A number out of range is no error: a message is printed and 1 is set. Only a wrong type
        // returns nil and leaves the setting alone.
        if (factor < 1 || factor > 8) {
            factor = 1;
            msgPrint(64, 31);
        }
    }
    setSubSampling(factor, 0);
    return TV_T;
}

int cropActive() { return drawingData.prefs.toggles[toggleCropWindow] != 0 && outputData.outputToDevice == 0 ? 1 : 0; }

int renderInteractive()
{
    if (drawingData.prefs.toggles[toggleSkipDialog] == 0) {
        int status = renderPreferencesDialog(1);
        if (status != TV_NORMAL)
            return status;
    } else if (outputData.outputToDevice == 0) {
        renderViewSetup();
    }
    // Tested after the dialog, so preferences changed there take effect.
    if (cropActive() != 0)
        return pickCropWindow(&crop);
    return TV_NORMAL;
}

void renderViewSetup()
{
    if (!renderConfigViewportBits())
        return;
    outputViewportInfo();
    OutputDriverState& s = outputDrivers();
    const ViewportOutputState& v = viewportOutputState();
    // The description is made once and refilled on each call. It becomes the current device only
    // when there is none yet, so a device already chosen stays.
    if (s.hostDisplayDesc == nullptr) {
        s.hostDisplayDesc = newDeviceDesc();
        if (s.currentDeviceDesc == nullptr)
            s.currentDeviceDesc = s.hostDisplayDesc;
    }
    OutputDeviceDesc* d = s.hostDisplayDesc;
    d->flags = 0x1C00;
    d->capability = 0;
    d->width = v.width;
    d->height = v.height;
    d->aspectNumerator = static_cast<std::uint16_t>(v.aspectWidth);
    d->aspectDenominator = static_cast<std::uint16_t>(v.aspectHeight);
    d->colours = 256;
    d->maxIntensity = 255;
    d->levels = 256;
    d->name[0] = '\0';
    // Needs the sizes and the aspect fraction filled in above.
    d->displayAspect = deviceDisplayAspect(d->aspectNumerator, d->aspectDenominator, d->width, d->height);
    if (displayIsConfiguredHost() && outputData.outputToDevice == 0)
        viewCheck(currentViewRecord());
}

int renderMain(const char* sceneName)
{
    const char* name = sceneName != nullptr ? sceneName : "";
    if (prepareRenderScene(name) != TV_NORMAL) {
        msgPrint(83, 18, name);
        return TV_ERROR;
    }
    if (name[0] == '\0') {
        msgPrint(83, 19);
        statAddText(statisticsList(), msgGet(83, 77), statKeyScene, msgGet(83, 78));
    } else {
        msgPrint(83, 20, name);
        statAddText(statisticsList(), msgGet(83, 77), statKeyScene, name);
    }
    return TV_NORMAL;
}

// Once the scene has been made current, each way out must release the scene data, failures
// included. The old light table goes first, so a scene that fails does not leave the previous
// lights behind.
int prepareRenderScene(const char* sceneName)
{
    lightTableFree();
    if (sceneMakeCurrent(sceneName) == 0)
        return TV_ERROR;
    std::string view = sceneDataViewName(currentSceneData());
    if (renderViewBuild(view.c_str(), 1) != TV_NORMAL) {
        sceneDataRelease();
        return TV_ERROR;
    }
    if (buildLightTable() != TV_NORMAL) {
        sceneDataRelease();
        return TV_ERROR;
    }
    setSceneLightName(sceneName);
    currentViewFromRender();
    sceneDataRelease();
    return TV_NORMAL;
}

// Returns 0 when the render can start, else TV_ERROR. The checks on the device and the scene come
// before anything is reset.
int prepareRender(int rendererKind)
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    bool rows = d != nullptr && (d->flags & devicePixelFormat) != 0;
    // Smoothing needs a device with the devicePixelFormat flag; having no current device counts as
    // lacking it.
    if (drawingData.prefs.toggles[toggleSmooth] != 0 && !rows) {
        printAlert(msgGet(67, 24));
        return TV_ERROR;
    }
    if (!sceneLightRecordExists()) {
        msgPrint(67, 22);
        return TV_ERROR;
    }
    // Cleared before the view set-up, so that a break left from an earlier render does not stop
    // this one at the test below.
    clearRenderBusy();
    clearStatisticsCounters();
    setStatisticsRendererKind(rendererKind);
    if (d != nullptr && (d->flags & deviceRenderTime) != 0)
        queryDeviceInfo();
    if (viewTransformSetup(currentViewRecord()) == 0)
        return TV_ERROR;
    if (renderBusy() != 0)
        return TV_ERROR;
    if (rendererKind == rendererKindBasic) {
        StatisticsEntry* phase = statisticsPhase(phasePreparation);
        StatisticsEntry* overall = statisticsPhase(phaseOverall);
        // Both phases are read before the file name is asked for and restarted after it, so that
        // waiting at the prompt is not counted. The restart also runs when opening failed.
        statElapsed(phase);
        statElapsed(overall);
        const char* name = nullptr;
        int opened = openRenderOutputFile(&name);
        // A null name with a result of 1 means that no file was needed.
        if (opened != 0 && name != nullptr)
            statAddText(statisticsList(), msgGet(67, 25), statKeyScene, formatText("%s", name).c_str());
        statRestart(statisticsList(), phase, nullptr, statKeyPhase);
        statRestart(statisticsList(), overall, nullptr, statKeyOverall);
        if (opened == 0)
            return TV_ERROR;
    }
    return 0;
}

// Returns 1 when output can go on and 0 when it was refused or failed. The name points to this
// module's own buffer, so the caller must not free it.
int openRenderOutputFile(const char** name)
{
    *name = nullptr;
    if (outputData.outputToDevice == 0)
        return 1;
    std::int16_t hardcopy = hardcopyDriverIndex();
    // The index is checked against the table's bounds before it is used.
    bool window =
        hardcopy >= 0 && hardcopy < hardcopyDriverCount && hardcopyDriverTable[hardcopy].code == mdiDriverCode;
    if (outputData.outputToFile == 0 && window)
        return 1;
    offerNameFromDrawing();

    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return 0;
    OutputDriverFn driver = outputDrivers().currentOutputDriver;
    reqPutText(r, reqDescription, reqDescriptionSize, "");
    reqPutText(r, reqFileName, reqFileNameSize, outputName);
    reqPutU16(r, reqFlags, openAskDescription);
    sendRequest(driver, requestOpenFile);
    bool confirmed = true;
    // The driver keeps openHasDescription set while it wants a name; each round sends one back and
    // reads the new answer from the same flags field. Sixteen rounds end the exchange at the
    // latest.
    for (int round = 0; round < openFileRounds && (reqU16(r, reqFlags) & openHasDescription) != 0; ++round) {
        unsigned answer = reqU16(r, reqFlags);
        std::string description;
        std::size_t n = reqTextLength(r, reqDescription, reqDescriptionSize);
        // A description longer than 70 characters is not shown, and the prompt gets an empty one.
        if ((answer & openAskDescription) != 0 && n <= 70)
            description.assign(reqText(r, reqDescription), n);
        unsigned control = 0;
        // The name from the argument is used without a prompt, in the first round only: it is
        // freed below, so a further round asks the user.
        if (argumentName != nullptr) {
            copyName(outputName, argumentName);
        } else if (promptFileName(description.c_str(), outputName, sizeof outputName) == 0) {
            // The driver is still told of the refusal, and the function returns 0 even if a later
            // round gets a name.
            control |= openNotConfirmed;
            confirmed = false;
        }
        freeArgumentFileName();
        reqPutText(r, reqFileName, reqFileNameSize, outputName);
        reqPutU16(r, reqFlags, control);
        sendRequest(driver, requestOpenFile);
    }
    // Also covers a driver that never asked for a name, so the argument does not carry over into
    // the next render.
    freeArgumentFileName();
    if ((reqU16(r, reqFlags) & openFailed) != 0) {
        std::string text(reqText(r, reqFailureText), reqTextLength(r, reqFailureText, reqFailureTextSize));
        tvedAlert(text.c_str());
        return 0;
    }
    *name = outputName;
    return confirmed ? 1 : 0;
}

int fileOutputSetup()
{
    OutputDriverState& s = outputDrivers();
    if (s.fileDeviceDesc == nullptr)
        s.fileDeviceDesc = newDeviceDesc();
    FileOutputOptions& o = fileOutputOptions();
    // Options without the expected marker are replaced as a whole by the defaults.
    if (o.marker != fileOptionsMarker)
        o = fileOptionsDefaults();
    // Done before the current device is switched, so a failure here leaves the previous device in
    // use.
    if (allocExportRows() == 0)
        return 0;
    OutputDeviceDesc* d = s.fileDeviceDesc;
    d->width = static_cast<std::int16_t>(o.width);
    d->height = static_cast<std::int16_t>(o.height);
    fileAspectFraction(o.pixelAspect, &d->aspectNumerator, &d->aspectDenominator);
    d->displayAspect = deviceDisplayAspect(d->aspectNumerator, d->aspectDenominator, d->width, d->height);
    d->maxIntensity = 255;
    std::string name = msgFormat(77, 7);
    setDeviceName(d, name.c_str(), name.size());
    d->capability = 0;
    // A frame depth of 1 is handled like 16 and above, with true-colour flags; a depth of 8, for
    // example, gets the palette flags and 256 colours.
    if (o.frameDepth >= 16 || o.frameDepth == 1) {
        d->flags = fileTrueColourFlags;
        d->colours = 0;
    } else {
        d->flags = filePaletteFlags;
        d->colours = 256;
    }
    d->levels = 256;
    d->flags |= fileCapability;
    s.currentDeviceDesc = d;
    // Bits a pixel are rounded up to whole bytes: 24 gives 3 and 15 gives 2. A 640 pixel row at 24
    // bits takes 1920 bytes.
    std::size_t rowBytes = static_cast<std::size_t>((o.fileDepth + 7) / 8) * static_cast<std::size_t>(o.width);
    growRowBuffer(destinationFileRows, rowBytes);
    return 1;
}

int renderBusy()
{
    // Once a break has been seen the host is not polled again, so each later caller gets the same
    // answer until clearRenderBusy.
    if (breakFlag != 0)
        return breakFlag;
    breakFlag = tvedUsrBrk() != 0 ? 1 : 0;
    return breakFlag;
}

void clearRenderBusy() { breakFlag = 0; }

// Reads the flag without polling the host.
int renderBreakSeen() { return breakFlag; }

void renderSelectionFree()
{
    // A drawing prepared anew must not decode the face file of the drawing
    // rendered before it.
    cacheDiscard();
    tvdsName& s = pipelineData.renderSelection;
    // Two zero words mean that no set is held. The name is zeroed after the free so that a second
    // call does not free it again.
    if (s.w[0] != 0 || s.w[1] != 0) {
        tvedSSFree(&s);
        s = tvdsName{};
    }
    cleanupViewLists();
}

int cleanupViewLists() { return TV_NORMAL; }
