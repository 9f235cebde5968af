// Rescaling the module's light and shader inserts when the light icon
// scale changes: each insert is scaled uniformly about its insertion point
// to the new scale. The shader blocks' extended data are taken off for the
// transformation and put back unchanged, since the host transforms the
// world points and distances the data may carry.
#include <cmath>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "pipeline/matrix4.h"
#include "shell/drawingtables.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

constexpr const char* iconBlocks = "DIRECT,OVERHEAD,SH_SPOT,RM_SDB,RM_RCB";

const tvResbuf* findCode(const tvResbuf* list, int code)
{
    for (; list != nullptr; list = list->next)
        if (list->code == code)
            return list;
    return nullptr;
}

// The matrix that scales by f about the point p.
void scaleAbout(const double p[3], double f, double m[4][4])
{
    double toOrigin[4][4], scale[4][4], back[4][4];
    makeInverseTranslation(p, toOrigin);
    setIdentity4(scale);
    for (int i = 0; i < 3; ++i)
        scale[i][i] = f;
    makeTranslation(p, back);
    multiplyMatrix4(scale, toOrigin, m);
    multiplyMatrix4(back, m, m);
}

// The entity's extended data as an entity-modify list: (-1 name) (-3) and
// every application's items; with strip the applications are named alone,
// which removes their data.
tvResbuf* xdataModifyList(const tvdsName* entity, const tvResbuf* full, bool strip)
{
    const tvResbuf* marker = findCode(full, TVG_XDATA);
    if (marker == nullptr)
        return nullptr;
    tvResbuf* list = tvutBuildList(TVG_ENAME, entity, TVG_XDATA, 0);
    tvResbuf* tail = list != nullptr ? list->next : nullptr;
    for (const tvResbuf* item = marker->next; item != nullptr && tail != nullptr; item = item->next) {
        if (strip && item->code != TVG_XD_APP)
            continue;
        tail->next = tvutCopyRb(item);
        tail = tail->next;
    }
    return list;
}

void rescaleInsert(const tvdsName* entity, double newScale)
{
    tvResbuf* apps = tvutBuildList(TVT_STR, "*", 0);
    tvResbuf* full = tvdbEntGetX(entity, apps);
    tvutRelRb(apps);
    if (full == nullptr)
        return;
    // The point's conversion and a refused modification or transformation
    // (told in the catalogue's text of its errno) can end the call: the
    // lists and the set are let go then.
    ScopeGuard releaseFull([&full] { tvutRelRb(full); });
    const tvResbuf* xscale = findCode(full, TVG_XSCALE);
    double sx = xscale != nullptr ? xscale->value.real : 1.0;
    // An insert of X scale 0 cannot be brought to a scale: it stays.
    if (sx == 0.0 || !std::isfinite(sx))
        return;
    const tvResbuf* point = findCode(full, TVG_POINT);
    double p[3] = {0, 0, 0};
    if (point != nullptr)
        std::memcpy(p, point->value.point, sizeof p);
    double world[3];
    entityPointToWorld(entity, p, world);
    const tvResbuf* name = findCode(full, TVG_NAME);
    bool shader = name != nullptr && name->value.text != nullptr && std::strncmp(name->value.text, "RM_", 3) == 0;
    tvResbuf* kept = shader ? xdataModifyList(entity, full, false) : nullptr;
    ScopeGuard releaseKept([&kept] { tvutRelRb(kept); });
    if (kept != nullptr) {
        tvResbuf* strip = xdataModifyList(entity, full, true);
        ScopeGuard releaseStrip([&strip] { tvutRelRb(strip); });
        rcCheck(tvdbEntMod(strip));
        releaseStrip.run();
    }
    double m[4][4];
    scaleAbout(world, newScale / sx, m);
    tvdsName single{};
    if (tvedSSAdd(entity, nullptr, &single) == TV_NORMAL) {
        ScopeGuard releaseSingle([&single] { tvedSSFree(&single); });
        rcCheck(tvedXformSS(&single, m));
        releaseSingle.run();
    }
    if (kept != nullptr)
        rcCheck(tvdbEntMod(kept));
    releaseKept.run();
    releaseFull.run();
}

}  // namespace

int rescaleRenderBlocks(double newScale)
{
    tvdsName set{};
    if (ssgetBlocks(iconBlocks, &set) == 0)
        return TV_NONE;
    // An insert's transformation can end the call: the set is let go then.
    ScopeGuard release([&set] { tvedSSFree(&set); });
    std::int32_t length = 0;
    tvedSSLength(&set, &length);
    for (std::int32_t i = length - 1; i >= 0; --i) {
        tvdsName entity{};
        if (tvedSSName(&set, i, &entity) == TV_NORMAL)
            rescaleInsert(&entity, newScale);
    }
    release.run();
    return TV_NORMAL;
}
