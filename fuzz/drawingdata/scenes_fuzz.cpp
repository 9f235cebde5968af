// Lights and scenes on any bytes. The first byte chooses what is fed:
// a scene record or a light's data (a record of the module's layout with
// items kept, dropped, changed or put in, as a damaged drawing holds it),
// the attribute texts of an older product's lights or shots, or SCENE's
// argument list of every value kind. Each runs in a fresh drawing; a
// reader refuses or reads, may end its call with an internal error, and
// never crashes. After SCENE the scene list still has its head first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/blocks.h"
#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/settings.h"
#include "fuzz/drawingdata/fuzzbytes.h"
#include "fuzz/scratch.h"
#include "shell/callcontext.h"
#include "shell/drawingtables.h"
#include "shell/msgcatalog.h"
#include "shell/namelist.h"
#include "shell/recovery.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

using fuzzdata::Bytes;
using fuzzdata::xdataItem;

// The layout's items with each one kept, dropped, changed into an item of
// any kind, or followed by one of any kind, as the bytes say.
tvResbuf* damaged(Bytes& b, tvResbuf* layout)
{
    tvResbuf* head = tvutBuildList(TVG_XDATA, 0);
    tvResbuf* tail = head;
    for (tvResbuf* item = layout != nullptr ? layout->next : nullptr; item != nullptr; item = item->next) {
        switch (b.byte() % 8) {
        case 0: break;
        case 1: tail->next = xdataItem(b); break;
        case 2:
            tail->next = tvutCopyRb(item);
            if (tail->next != nullptr) {
                tail = tail->next;
                tail->next = xdataItem(b);
            }
            break;
        default: tail->next = tvutCopyRb(item); break;
        }
        while (tail->next != nullptr)
            tail = tail->next;
    }
    tvutRelRb(layout);
    return head;
}

double real(Bytes& b)
{
    // Mostly small values, sometimes any bit pattern.
    return b.byte() % 4 == 0 ? b.real() : (static_cast<int>(b.byte()) - 128) / 8.0;
}

std::string name(Bytes& b)
{
    static const char* names[] = {"SUN", "LAMP", "DUSK", "NOON", "FRONT", "", "A.B", "VERYLONGNAME"};
    return b.byte() % 2 ? names[b.byte() % (sizeof names / sizeof names[0])] : b.text();
}

tvdsName makeEntity(tvResbuf* groups, tvResbuf* xdata)
{
    tvResbuf* tail = groups;
    while (tail != nullptr && tail->next != nullptr)
        tail = tail->next;
    if (tail != nullptr)
        tail->next = xdata;
    else
        tvutRelRb(xdata);
    tvdsName made{};
    if (groups != nullptr && tvdbEntMake(groups) == TV_NORMAL)
        tvdbEntLast(&made);
    tvutRelRb(groups);
    return made;
}

// A scene record of damaged data, listed and made current, read back and
// given as SCENE's value.
void sceneRecord(Bytes& b)
{
    SceneValues v;
    v.name = name(b);
    v.view = name(b);
    v.lightMode = b.byte() % 4;
    for (int n = b.byte() % 4; n > 0; --n)
        v.handles.push_back(b.text());
    tvResbuf* xdata = damaged(b, sceneXdataMake(v));
    const double origin[3] = {0, 0, 0};
    tvdsName record = makeEntity(tvutBuildList(TVT_DXF0,
                                               "INSERT",
                                               TVG_NAME,
                                               renderApp,
                                               TVG_LAYER,
                                               renderLayer,
                                               TVG_POINT,
                                               origin,
                                               TVG_COLOR,
                                               kindScene,
                                               0),
                                 xdata);
    tvResbuf* list = settingsRecordRead(&record);
    if (list != nullptr && nameListAddRecord(&drawingData.sceneList, list) != nullptr) {
        SceneValues read;
        sceneValuesRead(list, &read);
        if (sceneMakeCurrent(read.name.c_str()) == 1) {
            if (currentSceneData() == nullptr)
                std::abort();
            tvutRelRb(sceneListValue());
            sceneDataViewName(currentSceneData());
            sceneDataLightMode(currentSceneData());
        }
    }
    tvutRelRb(list);
}

// A light insert of damaged data: its data read, the light selected, its
// placement read and written back.
void lightRecord(Bytes& b)
{
    LightData d;
    d.name = name(b);
    for (double& t : d.target)
        t = real(b);
    d.intensity = real(b);
    d.flags = static_cast<int16_t>(b.byte() << 8 | b.byte());
    d.hasSun = b.byte() % 2 == 0;
    tvResbuf* xdata = damaged(b, lightXdataMake(d));
    static const char* blocks[] = {"DIRECT", "OVERHEAD", "SH_SPOT"};
    const char* block = blocks[b.byte() % 3];
    ensureBlockDef(block);
    double at[3] = {real(b), real(b), real(b)};
    tvdsName light =
        makeEntity(tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, block, TVG_POINT, at, TVG_ANGLE, real(b), 0), xdata);
    tvResbuf* list = settingsRecordRead(&light);
    LightData read;
    lightDataRead(list, &read);
    tvResbuf* pair = list != nullptr ? nameListAddRecord(&drawingData.lightList, list) : nullptr;
    tvutRelRb(list);
    if (pair == nullptr)
        return;
    std::string listed = itemText(pair);
    if (lightSelectByName(listed.c_str(), 0) == 1) {
        lightFromEntity();
        drawingData.lightPlacement.target[b.byte() % 3] += real(b);
        lightUpdateGeometry(b.byte() % 2);
    }
}

// An older product's light or shot: an insert of a block whose
// attributes' texts come from the bytes, in a drawing then prepared.
void olderBlock(Bytes& b, bool shot)
{
    static const char* lights[] = {"DIRECT", "OVERHEAD", "SH_SPOT"};
    const char* block = shot ? "SHOT" : lights[b.byte() % 3];
    const AttributeText none[] = {{nullptr, nullptr}};
    blockDefineWithAttributes(block, none);
    for (int inserts = shot ? 1 + b.byte() % 3 : 1; inserts > 0 && !b.empty(); --inserts) {
        std::string texts[14];
        std::string tags[14];
        AttributeText values[15];
        int count = shot ? 3 : b.byte() % 15;
        for (int i = 0; i < count; ++i) {
            static const char* kinds[] = {"C", "L", "Camera", "X"};
            texts[i] = shot && i == 0 && b.byte() % 2 ? kinds[b.byte() % 4] : b.text();
            tags[i] = "A" + std::to_string(i);
            values[i] = {tags[i].c_str(), texts[i].c_str()};
        }
        values[count] = {nullptr, nullptr};
        const double at[3] = {real(b), real(b), real(b)};
        insertWithAttributes(block, at, 1.0, 1.0, 0.0, values);
    }
    renderInitDrawing();
}

tvResbuf* sceneArgument(Bytes& b, int depth)
{
    switch (b.byte() % 10) {
    case 0: return tvutBuildList(TVT_STR, b.text().c_str(), 0);
    case 1: {
        static const char* words[] = {"N", "M", "D", "R", "S", "L", "n", "DUSK", "NOON", "FRONT", "SUN", "LAMP"};
        return tvutBuildList(TVT_STR, words[b.byte() % (sizeof words / sizeof words[0])], 0);
    }
    case 2: return tvutBuildList(TVT_SHORT, static_cast<int>(static_cast<int8_t>(b.byte())), 0);
    case 3: return tvutBuildList(TVT_REAL, b.real(), 0);
    case 4: {
        double p[3] = {b.real(), b.real(), b.real()};
        return tvutBuildList(TVT_POINT3D, p, 0);
    }
    case 5: return tvutBuildList(TVT_NIL, 0);
    case 6: return tvutBuildList(TVT_T, 0);
    case 7: {
        // A list, sometimes nested, sometimes left open.
        tvResbuf* list = tvutBuildList(TVT_LB, 0);
        tvResbuf* tail = list;
        for (int n = b.byte() % 4; n > 0 && tail != nullptr && depth < 3; --n) {
            tail->next = sceneArgument(b, depth + 1);
            while (tail->next != nullptr)
                tail = tail->next;
        }
        if (tail != nullptr && b.byte() % 8 != 0)
            tail->next = tvutBuildList(TVT_LE, 0);
        return list;
    }
    case 8: return tvutBuildList(TVT_LE, 0);
    default: {
        tvdsName none{};
        return tvutBuildList(TVT_ENAME, &none, 0);
    }
    }
}

// SCENE's argument form, several times over, in a drawing with a view
// and two lights.
void sceneArguments(Bytes& b)
{
    renderInitDrawing();
    tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_SAVE", TVT_STR, "FRONT", 0);
    nameListAdd(&drawingData.lightList, "LAMP", "2A");
    nameListAdd(&drawingData.lightList, "SUN", "2B");
    for (int call = 0; call < 4 && !b.empty(); ++call) {
        tvResbuf* args = nullptr;
        tvResbuf** tail = &args;
        for (int n = b.byte() % 7; n > 0 && !b.empty(); --n) {
            *tail = sceneArgument(b, 0);
            while (*tail != nullptr)
                tail = &(*tail)->next;
        }
        tvResbuf* result = nullptr;
        callContext() = CallContext{};
        callContext().argsGiven = true;
        if (b.byte() % 3 == 0) {
            callContext().inApiCall = true;
            callContext().apiResult = &result;
        }
        runAtRecoveryPoint([&] { cmdScene(args); });
        callContext() = CallContext{};
        tvutRelRb(result);
        tvutRelRb(args);
        const tvResbuf* head = drawingData.sceneList;
        if (head == nullptr || itemText(head)[0] != '\0' || nameListValue(head)[0] != '\0')
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.programFolder = TAVREL_BIN_DIR;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        if (!tvhost::start(options, nullptr))
            return false;
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started)
        std::abort();
    Bytes b(data, size);
    const uint8_t mode = b.byte() % 5;
    int document = tvhost::newDocument("", nullptr);
    if (document == 0)
        std::abort();
    drawingData = drawingDataDefaults();
    tvdbRegApp(renderApp);
    runAtRecoveryPoint([&] {
        if (mode == 0 || mode == 1)
            renderInitDrawing();
        switch (mode) {
        case 0: sceneRecord(b); break;
        case 1: lightRecord(b); break;
        case 2: olderBlock(b, false); break;
        case 3: olderBlock(b, true); break;
        default: sceneArguments(b); break;
        }
    });
    callContext() = CallContext{};
    drawingDataRelease(&drawingData);
    drawingData = drawingDataDefaults();
    tvhost::closeDocument(document);
    return 0;
}
