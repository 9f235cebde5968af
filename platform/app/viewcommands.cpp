// The commands of the current view and the UCS: VIEW saves, restores and
// deletes named views, DVIEW sets the view from a target and a camera, UCS
// moves the user's system. The current view lives in the drawing's
// variables, its points and direction in the UCS as the host reports them
// (VIEWCTR, VIEWDIR, TARGET), so a change of the UCS expresses them anew.
#include <cmath>
#include <cstring>

#include "app/commands.h"
#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using namespace tvplat;

constexpr double pi = 3.14159265358979323846;

// The view of the current viewport, in the world.
struct View {
    double target[3] = {0, 0, 0};
    double direction[3] = {0, 0, 1};  // from the target to the eye
    double centre[2] = {0, 0};        // the view's centre in the display system
    double height = 9.0;
    double lens = 50.0;
    double front = 0.0;
    double back = 0.0;
    double twist = 0.0;  // radians
    int mode = 0;        // VIEWMODE: 1 perspective, 2 front clip, 4 back clip, 16 front clip at the eye
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double length(const double* v) { return std::sqrt(dot(v, v)); }

View currentView()
{
    View v;
    double target[3], direction[3], centre[3];
    varPoint("TARGET", target);
    varPoint("VIEWDIR", direction);
    varPoint("VIEWCTR", centre);
    ucsToWorld(target, v.target);
    ucsDirectionToWorld(direction, v.direction);
    v.twist = varReal("VIEWTWIST");
    double world[3], axes[3][3];
    ucsToWorld(centre, world);
    if (displayAxes(v.direction, v.twist, axes)) {
        double d[3] = {world[0] - v.target[0], world[1] - v.target[1], world[2] - v.target[2]};
        v.centre[0] = dot(d, axes[0]);
        v.centre[1] = dot(d, axes[1]);
    }
    v.height = varReal("VIEWSIZE");
    v.lens = varReal("LENSLENGTH");
    v.front = varReal("FRONTZ");
    v.back = varReal("BACKZ");
    v.mode = varShort("VIEWMODE");
    return v;
}

void setCurrentView(const View& v)
{
    double axes[3][3], world[3], ucs[3];
    if (!displayAxes(v.direction, v.twist, axes))
        return;
    for (int i = 0; i < 3; ++i)
        world[i] = v.target[i] + v.centre[0] * axes[0][i] + v.centre[1] * axes[1][i];
    worldToUcs(world, ucs);
    setVarPoint("VIEWCTR", ucs);
    worldToUcs(v.target, ucs);
    setVarPoint("TARGET", ucs);
    worldDirectionToUcs(v.direction, ucs);
    setVarPoint("VIEWDIR", ucs);
    setVarReal("VIEWSIZE", v.height);
    setVarReal("LENSLENGTH", v.lens);
    setVarReal("FRONTZ", v.front);
    setVarReal("BACKZ", v.back);
    setVarReal("VIEWTWIST", v.twist);
    setVarShort("VIEWMODE", v.mode);
}

// The width of the current viewport's view: its height times the
// screen's aspect.
double viewWidth(double height)
{
    double screen[3] = {640, 480, 0};
    varPoint("SCREENSIZE", screen);
    return screen[1] > 0 ? height * screen[0] / screen[1] : height;
}

std::vector<Item> viewGroups(Database& db, const std::string& name, const View& v)
{
    bool paper = varShort("TILEMODE") == 0 && varShort("CVPORT") == 1;
    double centre[3] = {v.centre[0], v.centre[1], 0.0};
    return {textItem(db, 2, name),
            pointItem(10, centre),
            pointItem(11, v.direction),
            pointItem(12, v.target),
            realItem(40, v.height),
            realItem(41, viewWidth(v.height)),
            realItem(42, v.lens),
            realItem(43, v.front),
            realItem(44, v.back),
            realItem(50, v.twist),
            shortItem(70, paper ? 1 : 0),
            shortItem(71, v.mode)};
}

View viewOfRecord(const Database& db, uint32_t id)
{
    View v;
    double centre[3] = {0, 0, 0};
    db.groupPoint(id, 10, centre);
    v.centre[0] = centre[0];
    v.centre[1] = centre[1];
    db.groupPoint(id, 11, v.direction);
    db.groupPoint(id, 12, v.target);
    v.height = db.groupReal(id, 40, v.height);
    v.lens = db.groupReal(id, 42, v.lens);
    v.front = db.groupReal(id, 43, 0.0);
    v.back = db.groupReal(id, 44, 0.0);
    v.twist = db.groupReal(id, 50, 0.0);
    v.mode = static_cast<int>(db.groupInt(id, 71, 0));
    return v;
}

// An answer that is a point, in the UCS, as a world point.
bool worldPointOf(const tvResbuf* answer, double world[3])
{
    double p[3];
    if (!pointOf(answer, p))
        return false;
    ucsToWorld(p, world);
    return true;
}

}  // namespace

namespace tvplat {

// VIEW: _SAVE name, _RESTORE name, _DELETE names (a comma list with wild
// cards), one at a time; Enter does nothing.
int viewCommand(Answers& answers)
{
    Database* db = currentDatabase();
    if (!db)
        return TV_ERROR;
    const tvResbuf* answer = answers.take();
    if (isEnter(answer))
        return TV_NORMAL;
    std::string option = keywordOf(answer);
    if (isKeyword(option, "SAVE", 1)) {
        std::string name = upper(textOf(answers.take()));
        if (!validSymbolName(name))
            return refuse("VIEW", name);
        std::vector<Item> groups = viewGroups(*db, name, currentView());
        if (uint32_t id = db->tableRecord("VIEW", name)) {
            db->setGroups(id, groups);
            db->modified(id);
        } else {
            id = db->addRecord("VIEW", groups, {});
            if (!id)
                return refuse("VIEW", name);
            db->appended(id);
        }
        return TV_NORMAL;
    }
    if (isKeyword(option, "RESTORE", 1)) {
        std::string name = textOf(answers.take());
        uint32_t id = db->tableRecord("VIEW", name);
        if (!id)
            return refuse("VIEW", name);
        setCurrentView(viewOfRecord(*db, id));
        return TV_NORMAL;
    }
    if (isKeyword(option, "DELETE", 1)) {
        std::string names = textOf(answers.take());
        if (names.empty())
            return refuse("VIEW", names);
        int deleted = 0;
        for (const std::string& pattern : nameList(names))
            for (uint32_t id : db->table("VIEW")->records)
                if (!db->isErased(id) &&
                    tvutWcMatch(upper(db->groupText(id, 2)).c_str(), upper(pattern).c_str()) == TV_NORMAL) {
                    db->setErased(id, true);
                    ++deleted;
                }
        if (deleted == 0)
            transcriptf("No view matches %s.\n", names.c_str());
        return TV_NORMAL;
    }
    return refuse("VIEW", option);
}

// DVIEW: objects to show while the view is set (ended by Enter), then
// options until Enter or _EXIT: _POINTS target camera, _DISTANCE d (Enter:
// the current distance; perspective on), _ZOOM (lens length in
// perspective, else a zoom factor), _TWIST degrees, _OFF (perspective
// off). Points are in the UCS. A refused answer leaves the view as it was.
int dviewCommand(Answers& answers)
{
    if (!currentDatabase())
        return TV_ERROR;
    while (const tvResbuf* answer = answers.take()) {
        if (isEnter(answer))
            break;
        bool valid = false;
        entitiesOf(answer, &valid);
        if (!valid)
            return refuse("DVIEW", describeValue(answer));
    }
    View v = currentView();
    for (;;) {
        const tvResbuf* answer = answers.take();
        if (isEnter(answer))
            break;
        std::string option = keywordOf(answer);
        if (isKeyword(option, "EXIT", 1)) {
            break;
        } else if (isKeyword(option, "OFF", 2)) {
            v.mode &= ~1;
        } else if (isKeyword(option, "POINTS", 2)) {
            double target[3], camera[3];
            if (!worldPointOf(answers.take(), target))
                return refuse("DVIEW", "<target>");
            if (!worldPointOf(answers.take(), camera))
                return refuse("DVIEW", "<camera>");
            double d[3] = {camera[0] - target[0], camera[1] - target[1], camera[2] - target[2]};
            if (!(length(d) > 0))
                return refuse("DVIEW", "<camera on the target>");
            std::memcpy(v.target, target, sizeof target);
            std::memcpy(v.direction, d, sizeof d);
            v.centre[0] = v.centre[1] = 0;
        } else if (isKeyword(option, "DISTANCE", 1)) {
            const tvResbuf* a = answers.take();
            double now = length(v.direction), d = now;
            if (!isEnter(a) && (!numberOf(a, &d) || !(d > 0)))
                return refuse("DVIEW", describeValue(a));
            for (double& c : v.direction)
                c *= d / now;
            v.mode |= 1;
        } else if (isKeyword(option, "ZOOM", 1)) {
            const tvResbuf* a = answers.take();
            double value = 0;
            if (isEnter(a))
                continue;
            if (!numberOf(a, &value) || !(value > 0))
                return refuse("DVIEW", describeValue(a));
            if (v.mode & 1)
                v.lens = value;
            else
                v.height /= value;
        } else if (isKeyword(option, "TWIST", 2)) {
            const tvResbuf* a = answers.take();
            double degrees = 0;
            if (!numberOf(a, &degrees))
                return refuse("DVIEW", describeValue(a));
            v.twist = std::remainder(degrees, 360.0) * pi / 180.0;
        } else {
            return refuse("DVIEW", option);
        }
    }
    setCurrentView(v);
    return TV_NORMAL;
}

// UCS: _ORIGIN point (the new origin, given in the current UCS) or _WORLD;
// Enter does nothing. The view's variables follow into the new UCS.
int ucsCommand(Answers& answers)
{
    if (!currentDatabase())
        return TV_ERROR;
    const tvResbuf* answer = answers.take();
    if (isEnter(answer))
        return TV_NORMAL;
    std::string option = keywordOf(answer);
    double origin[3], x[3], y[3];
    varPoint("UCSORG", origin);
    varPoint("UCSXDIR", x);
    varPoint("UCSYDIR", y);
    if (isKeyword(option, "ORIGIN", 1)) {
        if (!worldPointOf(answers.take(), origin))
            return refuse("UCS", "<origin>");
    } else if (isKeyword(option, "WORLD", 1)) {
        const double o[3] = {0, 0, 0}, wx[3] = {1, 0, 0}, wy[3] = {0, 1, 0};
        std::memcpy(origin, o, sizeof o);
        std::memcpy(x, wx, sizeof x);
        std::memcpy(y, wy, sizeof y);
    } else {
        return refuse("UCS", option);
    }
    View v = currentView();
    setVarPoint("UCSORG", origin);
    setVarPoint("UCSXDIR", x);
    setVarPoint("UCSYDIR", y);
    setVarText("UCSNAME", "");
    setCurrentView(v);
    return TV_NORMAL;
}

}  // namespace tvplat
