/*
 * Keeps a linked chain of block inserts behind the file-level head and works out the matrix that
 * takes an insert's contents to the world. Records enter and leave at the head one at a time, or
 * the whole chain is rebuilt from a list of containers, composing one insertTransform result per
 * insert on the way. A record and its layer text are allocated together and must be released
 * together. A pointer given out by the index lookup is good only until that record is popped or
 * the chain is freed.
 */
#include "pipeline/viewrecords.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "pipeline/matrix4.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

CalloutViewRecord* head = nullptr;

// A non-zero displacement makes p a direction instead of a position, so the origin of the entity's
// system plays no part in the result.
bool transWorld(const tvdsName* entity, const double p[3], int displacement, double out[3])
{
    tvResbuf from{};
    from.code = TVT_ENAME;
    from.value.name = *entity;
    tvResbuf to{};
    to.code = TVT_SHORT;
    to.value.i16 = 0;
    return tvedTrans(p, &from, &to, displacement, out) == TV_NORMAL;
}

}  // namespace

CalloutViewRecord* viewRecordPush(const tvdsName* key, int colour, const char* layer, int nested,
                                  const double transform[4][4])
{
    // Failure is permitted for this one allocation, so that null can be handled here; the caller's
    // setting is back before rendStrDup runs.
    const bool mayFailBefore = mayFail();
    setMayFail(true);
    auto* r = static_cast<CalloutViewRecord*>(rendMalloc(sizeof(CalloutViewRecord)));
    setMayFail(mayFailBefore);
    if (r == nullptr)
        reportInternalError(msgGet(70, 1));
    std::memset(r, 0, sizeof *r);
    r->key = *key;
    r->colour = static_cast<std::int16_t>(colour);
    r->layer = layer != nullptr ? rendStrDup(layer) : nullptr;
    r->nested = static_cast<std::int16_t>(nested);
    std::memcpy(r->transform, transform, sizeof r->transform);
    CalloutViewRecord* previous = head;
    r->next = head;
    head = r;
    return previous;
}

void viewRecordPop(const tvdsName* key)
{
    // Both words of the name must match, and a key that sits deeper in the chain leaves the chain
    // as it is.
    if (head == nullptr || head->key.w[0] != key->w[0] || head->key.w[1] != key->w[1])
        return;
    CalloutViewRecord* r = head;
    head = r->next;
    rendFreeNull(&r->layer);
    rendFree(r);
}

const CalloutViewRecord* viewRecordByIndex(int n)
{
    // With two records, 0 gives the head, 1 the outer insert and 2 null; a negative n skips the
    // loop and becomes null at the return.
    const CalloutViewRecord* r = head;
    for (int i = 0; r != nullptr && i < n; ++i)
        r = r->next;
    return n >= 0 ? r : nullptr;
}

void viewRecordsFree()
{
    while (head != nullptr) {
        CalloutViewRecord* r = head;
        head = r->next;
        rendFreeNull(&r->layer);
        rendFree(r);
    }
}

bool insertTransform(const tvdsName* insert, double m[4][4])
{
    tvResbuf* list = tvdbEntGet(insert);
    if (list == nullptr)
        return false;
    // These defaults stand for whatever the entity list leaves out: no offset, unit scale, no
    // rotation.
    double point[3] = {0, 0, 0}, scale[3] = {1, 1, 1}, rotation = 0.0;
    // Points into list, so the block lookup has to come before list is released.
    const char* block = nullptr;
    for (const tvResbuf* item = list; item != nullptr; item = item->next) {
        switch (item->code) {
        case TVG_NAME: block = item->value.text; break;
        case TVG_POINT: std::memcpy(point, item->value.point, sizeof point); break;
        case TVG_XSCALE: scale[0] = item->value.real; break;
        case TVG_YSCALE: scale[1] = item->value.real; break;
        case TVG_ZSCALE: scale[2] = item->value.real; break;
        case TVG_ANGLE: rotation = item->value.real; break;
        default: break;
        }
    }
    double base[3] = {0, 0, 0};
    if (block != nullptr)
        if (tvResbuf* entry = tvdbTblSearch("BLOCK", block, 0)) {
            for (const tvResbuf* item = entry; item != nullptr; item = item->next)
                if (item->code == TVG_POINT)
                    std::memcpy(base, item->value.point, sizeof base);
            tvutRelRb(entry);
        }
    // The insert's own system: its axes in the world.
    double axes[3][3];
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        const double unit[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        ok = transWorld(insert, unit, 1, axes[i]);
    }
    tvutRelRb(list);
    if (!ok)
        return false;
    double ocs[4][4], placed[4][4], turn[4][4], sizes[4][4], unbase[4][4];
    setIdentity4(ocs);
    // The image of axis i fills column i, hence the swapped indices.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ocs[r][c] = axes[c][r];
    makeTranslation(point, placed);
    setIdentity4(turn);
    turn[0][0] = std::cos(rotation);
    turn[0][1] = -std::sin(rotation);
    turn[1][0] = std::sin(rotation);
    turn[1][1] = std::cos(rotation);
    setIdentity4(sizes);
    for (int i = 0; i < 3; ++i)
        sizes[i][i] = scale[i];
    makeInverseTranslation(base, unbase);
    // The factors act from right to left. With base (1,0,0), scale 2, a rotation of 90 degrees,
    // point (10,0,0) and world axes, block point (2,0,0) becomes (1,0,0), (2,0,0), (0,2,0) and
    // finally (10,2,0).
    multiplyMatrix4(ocs, placed, m);
    multiplyMatrix4(m, turn, m);
    multiplyMatrix4(m, sizes, m);
    multiplyMatrix4(m, unbase, m);
    return true;
}

bool viewRecordsFromContainers(const tvResbuf* containers)
{
    viewRecordsFree();
    std::vector<tvdsName> inserts;
    for (const tvResbuf* item = containers; item != nullptr; item = item->next)
        if (item->code == TVT_ENAME || item->code == TVG_ENAME)
            inserts.push_back(item->value.name);
    double accumulated[4][4];
    setIdentity4(accumulated);
    // From the outermost in, so that the innermost ends at the head.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        double own[4][4];
        tvResbuf* list = tvdbEntGet(&*it);
        if (list == nullptr || !insertTransform(&*it, own)) {
            tvutRelRb(list);
            viewRecordsFree();
            return false;
        }
        int colour = 256;
        const char* layer = nullptr;
        for (const tvResbuf* item = list; item != nullptr; item = item->next) {
            if (item->code == TVG_COLOR)
                colour = item->value.i16;
            else if (item->code == TVG_LAYER)
                layer = item->value.text;
        }
        // The enclosing inserts stay on the left, so contents pass through their own insert first
        // and the outermost last.
        multiplyMatrix4(accumulated, own, accumulated);
        viewRecordPush(&*it, colour, layer, 1, accumulated);
        // Released only after the push, which has by then duplicated the layer text that lies in
        // list.
        tvutRelRb(list);
    }
    return true;
}
