// The editing commands of the user: COPY, MOVE, ROTATE, SCALE and MIRROR
// on a selection, built on the transformation of entities, and U and UNDO
// taking back the last groups of changes. Points are answered in the UCS.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/commands.h"
#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tvdb.h"
#include "tv/tved.h"

namespace {

using namespace tvplat;

constexpr double pi = 3.14159265358979323846;

// The objects of a selection: entities, sets, handles until Enter; "_P"
// the previous selection. Main entities that are not erased, each once.
bool selectObjects(const char* command, Answers& answers, Database& db, std::vector<uint32_t>* ids)
{
    Document* document = currentDoc();
    std::vector<tvdsName> chosen;
    while (const tvResbuf* answer = answers.take()) {
        if (isEnter(answer))
            break;
        if (keywordOf(answer) == "P") {
            chosen.insert(chosen.end(), document->previousSelection.begin(), document->previousSelection.end());
            continue;
        }
        bool valid = false;
        std::vector<tvdsName> names = entitiesOf(answer, &valid);
        if (!valid) {
            refuse(command, describeValue(answer));
            return false;
        }
        chosen.insert(chosen.end(), names.begin(), names.end());
    }
    int locked = 0;
    for (const tvdsName& name : chosen) {
        uint32_t id = db.idOf(name);
        if (!id || db.isErased(id) || db.object(id).cls != ObjClass::Entity || (db.object(id).flags & ObjSub))
            continue;
        if (std::find(ids->begin(), ids->end(), id) != ids->end())
            continue;
        if (db.layerLocked(db.groupText(id, 8))) {
            ++locked;
            continue;
        }
        ids->push_back(id);
    }
    if (locked)
        transcriptf("%d %s on a locked layer.\n", locked, locked == 1 ? "was" : "were");
    document->previousSelection = chosen;
    return true;
}

bool ucsPoint(const tvResbuf* answer, double world[3])
{
    double p[3];
    if (!pointOf(answer, p))
        return false;
    ucsToWorld(p, world);
    return true;
}

void identity(double m[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// The matrix that applies the 3 by 3 part a about the point c.
void about(const double a[3][3], const double c[3], double m[4][4])
{
    identity(m);
    for (int i = 0; i < 3; ++i) {
        double moved = c[i];
        for (int j = 0; j < 3; ++j) {
            m[i][j] = a[i][j];
            moved -= a[i][j] * c[j];
        }
        m[i][3] = moved;
    }
}

// Transforms the entities; tell: the reactors hear of each (new copies
// are told once, when they are appended).
void transformAll(Database& db, const std::vector<uint32_t>& ids, const double m[4][4], bool tell)
{
    Similarity s;
    if (!similarityOf(m, &s))
        return;
    for (uint32_t id : ids) {
        transformEntity(db, id, s);
        if (tell)
            db.modified(id);
    }
}

// New entities like the ones given (their sub-entities too, new handles
// for all, extended data as it is) in the same space or block.
std::vector<uint32_t> copyEntities(Database& db, const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> copies;
    for (uint32_t id : ids) {
        Draft main;
        main.type = db.object(id).type;
        main.groups = db.groupVector(id);
        main.xdata = db.xdataVector(id);
        std::vector<Draft> subs;
        for (uint32_t s = id + 1; s <= id + db.object(id).aux; ++s) {
            Draft sub;
            sub.type = db.object(s).type;
            sub.groups = db.groupVector(s);
            sub.xdata = db.xdataVector(s);
            subs.push_back(std::move(sub));
        }
        copies.push_back(db.addEntity(db.object(id).owner, main, subs));
    }
    return copies;
}

void tellAppended(Database& db, const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
        db.appended(id);
}

// COPY and MOVE: objects, a base point and a second point (Enter: the
// base point is the displacement).
int displace(const char* command, Answers& answers, bool copy)
{
    Database* db = currentDatabase();
    if (!db)
        return TV_ERROR;
    std::vector<uint32_t> ids;
    if (!selectObjects(command, answers, *db, &ids))
        return TV_ERROR;
    double base[3], to[3];
    const tvResbuf* first = answers.take();
    if (!ucsPoint(first, base))
        return refuse(command, describeValue(first));
    const tvResbuf* second = answers.take();
    double d[3];
    if (isEnter(second)) {
        double p[3];
        pointOf(first, p);
        ucsDirectionToWorld(p, d);
    } else if (ucsPoint(second, to)) {
        for (int i = 0; i < 3; ++i)
            d[i] = to[i] - base[i];
    } else {
        return refuse(command, describeValue(second));
    }
    double m[4][4];
    identity(m);
    for (int i = 0; i < 3; ++i)
        m[i][3] = d[i];
    if (copy) {
        std::vector<uint32_t> copies = copyEntities(*db, ids);
        transformAll(*db, copies, m, false);
        tellAppended(*db, copies);
    } else {
        transformAll(*db, ids, m, true);
    }
    return TV_NORMAL;
}

// The objects and the base point of ROTATE and SCALE: 0, or the status
// that refuses the command.
int objectsAndBase(const char* command, Answers& answers, Database** db, std::vector<uint32_t>* ids, double base[3])
{
    *db = currentDatabase();
    if (!*db || !selectObjects(command, answers, **db, ids))
        return TV_ERROR;
    const tvResbuf* b = answers.take();
    if (!ucsPoint(b, base))
        return refuse(command, describeValue(b));
    return 0;
}

// The UCS Z axis in the world.
void ucsZ(double z[3])
{
    double up[3] = {0, 0, 1};
    ucsDirectionToWorld(up, z);
}

}  // namespace

namespace tvplat {

int copyCommand(Answers& answers) { return displace("COPY", answers, true); }

int moveCommand(Answers& answers) { return displace("MOVE", answers, false); }

// ROTATE: objects, a base point, an angle in degrees about the UCS Z axis
// through it.
int rotateCommand(Answers& answers)
{
    Database* db = nullptr;
    std::vector<uint32_t> ids;
    double base[3], degrees = 0;
    if (int refused = objectsAndBase("ROTATE", answers, &db, &ids, base))
        return refused;
    const tvResbuf* a = answers.take();
    if (!numberOf(a, &degrees))
        return refuse("ROTATE", describeValue(a));
    double z[3], r[3][3];
    ucsZ(z);
    double angle = degrees * pi / 180.0, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    double x = z[0], y = z[1], w = z[2];
    double rows[3][3] = {{t * x * x + c, t * x * y - s * w, t * x * w + s * y},
                         {t * x * y + s * w, t * y * y + c, t * y * w - s * x},
                         {t * x * w - s * y, t * y * w + s * x, t * w * w + c}};
    std::memcpy(r, rows, sizeof r);
    double m[4][4];
    about(r, base, m);
    transformAll(*db, ids, m, true);
    return TV_NORMAL;
}

// SCALE: objects, a base point, a factor above 0.
int scaleCommand(Answers& answers)
{
    Database* db = nullptr;
    std::vector<uint32_t> ids;
    double base[3], factor = 0;
    if (int refused = objectsAndBase("SCALE", answers, &db, &ids, base))
        return refused;
    const tvResbuf* f = answers.take();
    if (!numberOf(f, &factor) || !(factor > 0))
        return refuse("SCALE", describeValue(f));
    double a[3][3] = {{factor, 0, 0}, {0, factor, 0}, {0, 0, factor}}, m[4][4];
    about(a, base, m);
    transformAll(*db, ids, m, true);
    return TV_NORMAL;
}

// MIRROR: objects, two points of the mirror line (the mirror plane holds
// the line and the UCS Z axis), then whether to erase the objects (Enter:
// no, the mirrored copies are added to them).
int mirrorCommand(Answers& answers)
{
    Database* db = currentDatabase();
    if (!db)
        return TV_ERROR;
    std::vector<uint32_t> ids;
    if (!selectObjects("MIRROR", answers, *db, &ids))
        return TV_ERROR;
    double p1[3], p2[3];
    const tvResbuf* a = answers.take();
    if (!ucsPoint(a, p1))
        return refuse("MIRROR", describeValue(a));
    const tvResbuf* b = answers.take();
    if (!ucsPoint(b, p2))
        return refuse("MIRROR", describeValue(b));
    const tvResbuf* e = answers.take();
    std::string erase = keywordOf(e);
    bool eraseSource = false;
    if (isKeyword(erase, "YES"))
        eraseSource = true;
    else if (!isEnter(e) && !isKeyword(erase, "NO"))
        return refuse("MIRROR", describeValue(e));
    double z[3], d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    ucsZ(z);
    double n[3] = {d[1] * z[2] - d[2] * z[1], d[2] * z[0] - d[0] * z[2], d[0] * z[1] - d[1] * z[0]};
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-12))
        return refuse("MIRROR", "<a mirror line along the UCS Z axis>");
    double r[3][3], m[4][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = (i == j ? 1.0 : 0.0) - 2 * n[i] * n[j] / (length * length);
    about(r, p1, m);
    std::vector<uint32_t> copies = copyEntities(*db, ids);
    transformAll(*db, copies, m, false);
    tellAppended(*db, copies);
    if (eraseSource)
        for (uint32_t id : ids)
            db->setErased(id, true);
    return TV_NORMAL;
}

// U: takes back the last group.
int uCommand(Answers&) { return undoBack(1); }

int undoBack(int count)
{
    Database* db = currentDatabase();
    Document* document = currentDoc();
    if (!db || !document)
        return TV_ERROR;
    if ((varShort("UNDOCTL") & 1) == 0) {
        transcript("; error: undo is off (UNDO _CONTROL _ALL turns it on)\n");
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (document->undoGroupDepth > 0) {
        transcript("; error: an undo group is open\n");
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (db->undoGroups(count) < count)
        transcript("Everything has been undone.\n");
    return TV_NORMAL;
}

}  // namespace tvplat
