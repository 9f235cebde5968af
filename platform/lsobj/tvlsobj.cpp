// The landscape-object module: it offers the service "LSOBJ_SERVICES" with
// the entries "newPlant", "objectIsAPlant" and "renderIsHere", and keeps
// what it was told. The host-callable function "lsobj-told" answers that
// record as a list of texts; with the process setting TVLSOBJ_LOG each
// line is also appended to that file as it happens, so that what the
// module heard at its very end can be read after a run.
//
// Its plants stand in the drawing as LSPLANT entities: (10 position,
// world) (11 12 13 the plant's X, Y and Z axes, world) (40 height) (41
// aspect: width over height) (70 alignment 0 to 3) (2 name) (1 image
// file) (3 opacity file), on the current layer. "lsobj-plant" makes one:
//   (lsobj-plant position height name image opacity alignment aspect [axes])
// axes a list of three points (the plant's X, Y, Z; the world's without
// it); it answers the new entity, or nil for arguments it refuses.
//
// In a kit render the renderer asks each plant to render itself
// ("renderPlant"): the plant stands as the faceter's quads stand (along
// its X axis, crossed, or across the view turning to the eye, which the
// renderer's lmvGetView tells) and hands each quad to the renderer's
// vxrAddPlant with its image and opacity files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tv/lsobj.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

class TvLsPlant {
public:
    double position[3];
    double height;
    double axes[9];
    std::string name;
    std::string imageFile;
    std::string opacityFile;
    int alignment;
    double aspect;
};

namespace {

constexpr short toldCode = 1;
constexpr short plantCode = 2;

std::vector<std::string> told;
std::vector<std::unique_ptr<TvLsPlant>> plants;
TvRxService* service = nullptr;

void remember(const std::string& line)
{
    told.push_back(line);
    if (const char* path = std::getenv("TVLSOBJ_LOG")) {
        if (std::FILE* log = std::fopen(path, "a")) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fclose(log);
        }
    }
}

int answerTold()
{
    if (told.empty())
        return tvedRetNil();
    // Between list marks, so that one line is still a list.
    tvResbuf* head = tvutBuildList(TVT_LB, 0);
    if (!head)
        return TV_ERROR;
    tvResbuf** tail = &head->next;
    for (const std::string& line : told) {
        *tail = tvutBuildList(TVT_STR, line.c_str(), 0);
        if (!*tail)
            break;
        tail = &(*tail)->next;
    }
    *tail = tvutBuildList(TVT_LE, 0);
    int status = tvedRetList(head);
    tvutRelRb(head);
    return status;
}

// The arguments of "lsobj-plant" in order; false for any it refuses.
bool plantArguments(const tvResbuf* rb, TvLsPlant* plant)
{
    auto number = [](const tvResbuf* item, double* v) {
        if (!item)
            return false;
        if (item->code == TVT_REAL)
            *v = item->value.real;
        else if (item->code == TVT_SHORT)
            *v = item->value.i16;
        else if (item->code == TVT_LONG)
            *v = static_cast<double>(item->value.i64);
        else
            return false;
        return true;
    };
    auto text = [](const tvResbuf* item, std::string* t) {
        if (!item || item->code != TVT_STR)
            return false;
        *t = item->value.text ? item->value.text : "";
        return true;
    };
    double alignment = 0;
    if (!rb || rb->code != TVT_POINT3D)
        return false;
    for (int i = 0; i < 3; ++i)
        plant->position[i] = rb->value.point[i];
    rb = rb->next;
    if (!number(rb, &plant->height) || !text(rb->next, &plant->name) || !text(rb->next->next, &plant->imageFile))
        return false;
    rb = rb->next->next->next;
    if (!text(rb, &plant->opacityFile) || !number(rb->next, &alignment) || !number(rb->next->next, &plant->aspect))
        return false;
    plant->alignment = static_cast<int>(alignment);
    const double world[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        plant->axes[i] = world[i];
    rb = rb->next->next->next;
    if (rb && rb->code == TVT_LB) {
        int k = 0;
        for (rb = rb->next; rb && rb->code == TVT_POINT3D && k < 3; rb = rb->next, ++k)
            for (int i = 0; i < 3; ++i)
                plant->axes[3 * k + i] = rb->value.point[i];
        if (k != 3)
            return false;
    }
    return alignment == plant->alignment && plant->alignment >= 0 && plant->alignment <= 3 && plant->height > 0.0 &&
           plant->aspect > 0.0;
}

// "lsobj-plant": an LSPLANT entity in model space.
int makePlant()
{
    TvLsPlant plant;
    if (!plantArguments(tvedGetArgs(), &plant)) {
        remember("lsplant refused");
        return tvedRetNil();
    }
    tvResbuf* list = tvutBuildList(TVT_DXF0,
                                   "LSPLANT",
                                   1,
                                   plant.imageFile.c_str(),
                                   2,
                                   plant.name.c_str(),
                                   3,
                                   plant.opacityFile.c_str(),
                                   10,
                                   plant.position,
                                   11,
                                   plant.axes,
                                   12,
                                   plant.axes + 3,
                                   13,
                                   plant.axes + 6,
                                   40,
                                   plant.height,
                                   41,
                                   plant.aspect,
                                   70,
                                   plant.alignment,
                                   0);
    int status = list ? tvdbEntMake(list) : TV_ERROR;
    tvutRelRb(list);
    tvdsName made{};
    if (status != TV_NORMAL || tvdbEntLast(&made) != TV_NORMAL) {
        remember("lsplant refused by the host");
        return tvedRetNil();
    }
    remember("lsplant " + plant.name);
    return tvedRetName(&made, TVT_ENAME);
}

// An open object that is an LSPLANT entity, and its groups when asked.
bool isPlantEntity(const TvDbObject* object, TvLsPlant* plant = nullptr)
{
    tvdsName name{};
    if (!object || tvdbGetAdsName(&name, object->objectId()) != tvdbOk)
        return false;
    tvResbuf* list = tvdbEntGet(&name);
    bool isPlant = false;
    TvLsPlant p{{0, 0, 0}, 0.0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "", "", "", 0, 1.0};
    for (const tvResbuf* rb = list; rb; rb = rb->next) {
        auto text = [&] { return std::string(rb->value.text ? rb->value.text : ""); };
        if (rb->code == TVT_DXF0 || rb->code == 0)
            isPlant = text() == "LSPLANT";
        else if (rb->code == 1)
            p.imageFile = text();
        else if (rb->code == 2)
            p.name = text();
        else if (rb->code == 3)
            p.opacityFile = text();
        else if (rb->code >= 10 && rb->code <= 13)
            for (int i = 0; i < 3; ++i)
                (rb->code == 10 ? p.position : p.axes + 3 * (rb->code - 11))[i] = rb->value.point[i];
        else if (rb->code == 40)
            p.height = rb->value.real;
        else if (rb->code == 41)
            p.aspect = rb->value.real;
        else if (rb->code == 70)
            p.alignment = rb->value.i16;
    }
    tvutRelRb(list);
    if (plant)
        *plant = p;
    return isPlant;
}

double length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void cross(const double* a, const double* b, double* out)
{
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (int i = 0; i < 3; ++i)
        out[i] = c[i];
}

// The plant's quads into the renderer's scene; false when it has none.
bool addPlantQuads(const TvLsPlant& p)
{
    auto getView = reinterpret_cast<TvRenderGetViewFn>(tvrxGetServiceSymbolAddr("RENDER_SERVICES", "lmvGetView"));
    auto addPlant = reinterpret_cast<TvRenderAddPlantFn>(tvrxGetServiceSymbolAddr("RENDER_SERVICES", "vxrAddPlant"));
    double z[3] = {p.axes[6], p.axes[7], p.axes[8]};
    if (!addPlant || !(p.height > 0) || !(p.aspect > 0) || !(length(z) > 0))
        return false;
    double zn = length(z);
    for (double& c : z)
        c /= zn;
    double across[3] = {0, 0, 0};
    bool turning = p.alignment == 0 || p.alignment == 3;
    if (turning && getView) {
        // Across the direction to the eye: from the plant in a
        // perspective view, the view's direction in a parallel one.
        double eye[3], direction[3];
        int perspective = 0;
        getView(eye, direction, &perspective);
        if (perspective)
            for (int i = 0; i < 3; ++i)
                direction[i] = eye[i] - p.position[i];
        cross(z, direction, across);
    }
    if (!turning || !(length(across) > 1e-12)) {
        // The plant's X axis, made square to its up.
        const double* x = p.axes;
        double d = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
        for (int i = 0; i < 3; ++i)
            across[i] = x[i] - d * z[i];
    }
    if (!(length(across) > 1e-12))
        return false;
    double second[3];
    cross(z, across, second);
    double half = p.height * p.aspect / 2;
    const char* image = p.imageFile.empty() ? nullptr : p.imageFile.c_str();
    const char* opacity = p.opacityFile.empty() ? nullptr : p.opacityFile.c_str();
    int quads = p.alignment == 2 || p.alignment == 3 ? 2 : 1;
    for (int q = 0; q < quads; ++q) {
        const double* u = q == 0 ? across : second;
        double un = length(u);
        double corners[4][3];
        // From the bottom left, counter-clockwise seen from the front.
        for (int corner = 0; corner < 4; ++corner) {
            double side = corner == 0 || corner == 3 ? -half : half;
            double up = corner >= 2 ? p.height : 0.0;
            for (int i = 0; i < 3; ++i)
                corners[corner][i] = p.position[i] + side * u[i] / un + up * z[i];
        }
        addPlant(corners, image, opacity);
    }
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TvLsPlant* newPlant(const double* position, double height, const double* axes,
                                                           const char* name, const char* imageFile,
                                                           const char* opacityFile, int alignment, double aspect)
{
    if (!position || !axes || alignment < 0 || alignment > 3 || !(height > 0.0) || !(aspect > 0.0)) {
        remember("newPlant refused");
        return nullptr;
    }
    auto plant = std::make_unique<TvLsPlant>();
    for (int i = 0; i < 3; ++i)
        plant->position[i] = position[i];
    for (int i = 0; i < 9; ++i)
        plant->axes[i] = axes[i];
    plant->height = height;
    plant->name = name ? name : "";
    plant->imageFile = imageFile ? imageFile : "";
    plant->opacityFile = opacityFile ? opacityFile : "";
    plant->alignment = alignment;
    plant->aspect = aspect;
    remember("newPlant " + plant->name);
    plants.push_back(std::move(plant));
    return plants.back().get();
}

__attribute__((visibility("default"))) int objectIsAPlant(const TvDbObject* object)
{
    for (const auto& plant : plants)
        if (static_cast<const void*>(plant.get()) == static_cast<const void*>(object))
            return 1;
    return isPlantEntity(object) ? 1 : 0;
}

__attribute__((visibility("default"))) int renderPlant(const TvDbObject* object)
{
    TvLsPlant plant;
    if (!isPlantEntity(object, &plant))
        return 0;
    remember(addPlantQuads(plant) ? "renderPlant " + plant.name : "renderPlant " + plant.name + " without quads");
    return 1;
}

__attribute__((visibility("default"))) void renderIsHere(const char* appName)
{
    remember(appName ? std::string("renderIsHere ") + appName : std::string("renderIsHere null"));
}

__attribute__((visibility("default"))) int tvrxGetApiVersion() { return TVRX_API_VERSION; }

__attribute__((visibility("default"))) int tvrxEntryPoint(int message, void* packet)
{
    switch (message) {
    case TVRX_INITIALISE:
        tvrxRegisterAppMDIAware(packet);
        service = tvrxRegisterService("LSOBJ_SERVICES");
        if (!service)
            return TVRX_RET_ERROR;
        tvrxUnlockApplication(packet);
        remember("start");
        return TVRX_RET_OK;
    case TVRX_DRAWING_LOADED:
        tvedDefun("lsobj-told", toldCode);
        tvedDefun("lsobj-plant", plantCode);
        return TVRX_RET_OK;
    case TVRX_INVOKE:
        if (tvedGetFunCode() == toldCode)
            answerTold();
        else if (tvedGetFunCode() == plantCode)
            makePlant();
        return TVRX_RET_OK;
    case TVRX_UNLOAD:
        remember("unload");
        if (service) {
            delete tvrxServiceDictionary()->remove("LSOBJ_SERVICES");
            service = nullptr;
        }
        plants.clear();
        return TVRX_RET_OK;
    default: return TVRX_RET_OK;
    }
}

}  // extern "C"
