// Where a light stands and where it points: a new light inserted at the
// light being edited, the insert turned so that its Y axis points at the
// target, the write-back of a moved light, and the intensity top of the
// dialogs. The insert is turned with the host's transformation of a
// selection, which carries its attributes and the target (1011) with it.
#include <cmath>
#include <cstring>
#include <string>

#include "drawingdata/entitydata.h"
#include "drawingdata/lights.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "pipeline/matrix4.h"
#include "shell/drawingtables.h"
#include "shell/msgprint.h"
#include "shell/namelist.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "shell/scopeguard.h"
#include "shell/sysvars.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// A move smaller than this is no move.
constexpr double samePlace = 1e-6;
// Closer than this the target gives no direction: the insert keeps its axes.
constexpr double noDirection = 1e-9;
// A direction this close to vertical takes its X axis from the world's Y.
constexpr double nearVertical = 1.0 / 64.0;
// Hundredths: the intensity top is cut to two decimals.
constexpr double hundredths = 100.0;
constexpr double shortestExtent = 1e-6;

double distance(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The list's -3 item, and the link that leads to it.
tvResbuf** xdataLink(tvResbuf** list)
{
    for (tvResbuf** link = list; *link != nullptr; link = &(*link)->next)
        if ((*link)->code == TVG_XDATA)
            return link;
    return nullptr;
}

// The entity's list without extended data, with the extended data
// appended, its target (field 5) set: the list entity modify takes.
tvResbuf* withXdata(const tvdsName* entity, tvResbuf* xdata, const double target[3])
{
    tvResbuf* list = tvdbEntGet(entity);
    if (list == nullptr) {
        tvutRelRb(xdata);
        return nullptr;
    }
    tvResbuf* tail = list;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = xdata;
    if (tvResbuf* field = recordField(list, 5); field != nullptr && field->code == TVG_XD_WORLD_POS)
        std::memcpy(field->value.point, target, 3 * sizeof(double));
    return list;
}

bool getPoint(const char* name, double out[3])
{
    tvResbuf value{};
    if (tvedGetVar(name, &value) != TV_NORMAL || (value.code != TVT_POINT3D && value.code != TVT_POINT2D))
        return false;
    std::memcpy(out, value.value.point, 3 * sizeof(double));
    if (value.code == TVT_POINT2D)
        out[2] = 0.0;
    return true;
}

}  // namespace

int lightOrientInsert(const tvdsName* insert)
{
    tvResbuf* list = tvdbEntGet(insert);
    // An insert that cannot be read is not turned; the host's error is told.
    if (list == nullptr) {
        rcCheck(TV_ERROR);
        return TV_NORMAL;
    }
    double p[3] = {0, 0, 0};
    if (const tvResbuf* point = entityGroup(list, TVG_POINT))
        std::memcpy(p, point->value.point, sizeof p);
    const tvResbuf* angle = entityGroup(list, TVG_ANGLE);
    const double r = angle != nullptr ? angle->value.real : 0.0;
    const char kind = lightKindOf(itemText(entityGroup(list, TVG_NAME)));
    tvutRelRb(list);
    const double x[3] = {std::cos(r), std::sin(r), 0.0};
    const double y[3] = {-std::sin(r), std::cos(r), 0.0};
    double from[3], fromX[3], fromY[3];
    entityPointToWorld(insert, p, from);
    entityDirectionToWorld(insert, x, fromX);
    entityDirectionToWorld(insert, y, fromY);

    const LightPlacement& at = drawingData.lightPlacement;
    double toX[3] = {1, 0, 0}, toY[3] = {0, 1, 0};
    if (kind != 'O') {
        double v[3] = {at.target[0] - at.position[0], at.target[1] - at.position[1], at.target[2] - at.position[2]};
        double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(length >= noDirection)) {
            // A target on the light gives no direction (and NaN would reach
            // the insert): the axes stay, the insert still moves.
            std::memcpy(toX, fromX, sizeof toX);
            std::memcpy(toY, fromY, sizeof toY);
        } else {
            for (int i = 0; i < 3; ++i)
                toY[i] = v[i] / length;
            const double up[3] = {0, 0, 1}, north[3] = {0, 1, 0};
            bool vertical = std::fabs(toY[0]) < nearVertical && std::fabs(toY[1]) < nearVertical;
            double side[3];
            cross(toY, vertical ? north : up, side);
            normalizeVector(toX, side);
        }
    }
    double m[4][4];
    makeFrameTransform(from, fromX, fromY, at.position, toX, toY, m);
    tvdsName single{};
    int status = tvedSSAdd(insert, nullptr, &single);
    if (rcCheck(status) == 0)
        return TV_NORMAL;
    // A refused transformation is told in the catalogue's text of its
    // errno, which can end the call: the set is let go then.
    ScopeGuard release([&single] { tvedSSFree(&single); });
    rcCheck(tvedXformSS(&single, m));
    release.run();
    return TV_NORMAL;
}

int lightInsertBlock(const char* blockName, const tvResbuf* xdata)
{
    rbReleaseNull(&drawingData.currentLightData);
    tvResbuf* attreq = sysvarSetInt("ATTREQ", 0);
    tvResbuf* limcheck = sysvarSetInt("LIMCHECK", 0);
    const double origin[3] = {0, 0, 0};
    const double scale = drawingData.prefs.iconScale;
    int status = tvedCommand(TVT_STR,
                             "_.INSERT",
                             TVT_STR,
                             blockName,
                             TVT_POINT3D,
                             origin,
                             TVT_REAL,
                             scale,
                             TVT_REAL,
                             scale,
                             TVT_REAL,
                             0.0,
                             0);
    sysvarRestore("LIMCHECK", limcheck);
    sysvarRestore("ATTREQ", attreq);
    tvdsName made{};
    if (status != TV_NORMAL || tvdbEntLast(&made) != TV_NORMAL)
        return TV_ERROR;
    lightOrientInsert(&made);
    const tvResbuf* marker = xdata;
    while (marker != nullptr && marker->code != TVG_XDATA)
        marker = marker->next;
    tvResbuf* list = withXdata(&made, tvutCopyList(marker), drawingData.lightPlacement.target);
    if (list == nullptr)
        return TV_ERROR;
    lightSyncNameAttribute(list);
    status = tvdbEntMod(list);
    tvutRelRb(list);
    if (status != TV_NORMAL)
        return TV_ERROR;
    drawingData.currentLightData = settingsRecordRead(&made);
    LightData light;
    lightDataRead(drawingData.currentLightData, &light);
    const char* handle = itemText(entityGroup(drawingData.currentLightData, TVG_HANDLE));
    drawingData.currentLight = nameListAdd(&drawingData.lightList, light.name.c_str(), handle);
    drawingData.lightTypeLetter = blockName != nullptr ? blockName[0] : '\0';
    return TV_NORMAL;
}

tvResbuf* lightCurrentViewGeometry(tvResbuf** xdata, const char* name)
{
    double target[3] = {0, 0, 0}, direction[3] = {0, 0, 1};
    const bool perspective = (sysvarShort("VIEWMODE", 0) & 1) != 0;
    getPoint(perspective ? "TARGET" : "VIEWCTR", target);
    getPoint("VIEWDIR", direction);
    const double position[3] = {target[0] + direction[0], target[1] + direction[1], target[2] + direction[2]};
    LightPlacement& at = drawingData.lightPlacement;
    transPointChecked(target, coordUcs, coordWorld, 0, at.target);
    transPointChecked(position, coordUcs, coordWorld, 0, at.position);
    std::memcpy(at.storedTarget, at.target, sizeof at.target);
    std::memcpy(at.storedPosition, at.position, sizeof at.position);
    LightData light;
    light.name = name != nullptr ? name : "";
    std::memcpy(light.target, at.target, sizeof light.target);
    *xdata = lightXdataMake(light);
    return *xdata;
}

void lightFromEntity()
{
    const tvResbuf* data = drawingData.currentLightData;
    const tvResbuf* ename = entityGroup(data, TVG_ENAME);
    if (ename == nullptr)
        return;
    LightPlacement& at = drawingData.lightPlacement;
    double p[3] = {0, 0, 0};
    if (const tvResbuf* point = entityGroup(data, TVG_POINT))
        std::memcpy(p, point->value.point, sizeof p);
    entityPointToWorld(&ename->value.name, p, at.position);
    LightData light;
    lightDataRead(data, &light);
    std::memcpy(at.target, light.target, sizeof at.target);
    std::memcpy(at.storedPosition, at.position, sizeof at.position);
    std::memcpy(at.storedTarget, at.target, sizeof at.target);
}

int lightUpdateGeometry(int syncName)
{
    tvResbuf*& data = drawingData.currentLightData;
    const tvResbuf* ename = entityGroup(data, TVG_ENAME);
    if (ename == nullptr)
        reportInternalError(msgGet(52, 8));
    const tvdsName entity = ename->value.name;
    setLayerLocked(itemText(entityGroup(data, TVG_LAYER)), 0);
    const LightPlacement& at = drawingData.lightPlacement;
    if (distance(at.position, at.storedPosition) > samePlace || distance(at.target, at.storedTarget) > samePlace)
        lightOrientInsert(&entity);
    // The light's values as edited, on the insert as it now stands.
    tvResbuf** link = xdataLink(&data);
    tvResbuf* xdata = nullptr;
    if (link != nullptr) {
        xdata = *link;
        *link = nullptr;
    }
    tvResbuf* list = withXdata(&entity, xdata, at.target);
    if (list == nullptr)
        reportInternalError(msgGet(52, 8));
    if (syncName != 0)
        lightSyncNameAttribute(list);
    int status = tvdbEntMod(list);
    tvutRelRb(list);
    if (status != TV_NORMAL)
        reportInternalError(msgGet(52, 8));
    rbReleaseNull(&data);
    data = settingsRecordRead(&entity);
    LightData light;
    lightDataRead(data, &light);
    std::string name = light.name.substr(0, lightNameLength);
    drawingData.currentLight =
        nameListSet(&drawingData.lightList, name.c_str(), itemText(entityGroup(data, TVG_HANDLE)));
    return TV_NORMAL;
}

void lightIconScale(int falloff)
{
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    getPoint("EXTMIN", low);
    getPoint("EXTMAX", high);
    // Empty extents (EXTMIN's x above EXTMAX's) count as a distance of 1.
    double d = 2.0 * (low[0] > high[0] ? 1.0 : distance(low, high));
    if (!(d >= shortestExtent))
        d = 1.0;
    double top = 1.0;
    switch (falloff) {
    case '0': top = 1.0; break;
    case '1': top = d; break;
    case '2': top = d * d; break;
    default: msgPrint(52, 11, falloff); break;
    }
    // Cut in double: a count of hundredths in 32 bits overflows for the
    // inverse square of large extents.
    drawingData.lightIntensityScale = std::trunc(top * hundredths) / hundredths;
}
