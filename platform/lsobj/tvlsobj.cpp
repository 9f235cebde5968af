// The landscape-object module: it offers the service "LSOBJ_SERVICES" with
// the entries "newPlant", "objectIsAPlant" and "renderIsHere", and keeps
// what it was told. The host-callable function "lsobj-told" answers that
// record as a list of texts; with the process setting TVLSOBJ_LOG each
// line is also appended to that file as it happens, so that what the
// module heard at its very end can be read after a run.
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
    return 0;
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
    case TVRX_DRAWING_LOADED: tvedDefun("lsobj-told", toldCode); return TVRX_RET_OK;
    case TVRX_INVOKE:
        if (tvedGetFunCode() == toldCode)
            answerTold();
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
