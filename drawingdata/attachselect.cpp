// The attach, detach and query steps of the material commands on the
// user's selections, and the material of an object picked in its inserts.
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/attachment.h"
#include "drawingdata/renderdata.h"
#include "pipeline/plants.h"
#include "shell/callcontext.h"
#include "shell/entityaccess.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/spinner.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "ui/materials/materialinfo.h"

namespace {

// A user break is looked for after this many entities.
constexpr int breakPollInterval = 16;

// A length that cannot be had counts as 0, so callers treat such a set as empty and their loops do
// nothing.
std::int32_t lengthOf(const tvdsName* set)
{
    std::int32_t length = 0;
    if (tvedSSLength(set, &length) != TV_NORMAL)
        return 0;
    return length;
}

// The names are copied out first, so a caller can change the set while it goes through them; by
// index, a deletion would shift the members behind it.
std::vector<tvdsName> membersOf(const tvdsName* set)
{
    std::vector<tvdsName> members;
    const std::int32_t length = lengthOf(set);
    for (std::int32_t i = 0; i < length; ++i) {
        tvdsName e{};
        if (tvedSSName(set, i, &e) == TV_NORMAL)
            members.push_back(e);
    }
    return members;
}

// The handle the entity's reference names, or "".
std::string referencedHandle(const tvdsName* entity)
{
    tvResbuf* apps = tvutBuildList(TVT_STR, finishApp, 0);
    tvResbuf* list = tvdbEntGetX(entity, apps);
    tvutRelRb(apps);
    std::string handle;
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_XD_HANDLE && item->value.text != nullptr) {
            handle = item->value.text;
            break;
        }
    tvutRelRb(list);
    return handle;
}

bool storeData(const tvdsName* entity, const tvResbuf* xdata)
{
    tvResbuf* head = tvutBuildList(TVG_ENAME, entity, 0);
    if (head == nullptr)
        return false;
    // Stores a copy, since releasing head frees what is linked to it; the caller can thus use one
    // reference for many entities.
    head->next = tvutCopyList(xdata);
    const bool ok = head->next != nullptr && tvdbEntMod(head) == TV_NORMAL;
    tvutRelRb(head);
    return ok;
}

// The entity's LMV_FINISH data removed.
bool detach(const tvdsName* entity)
{
    tvResbuf* alone = tvutBuildList(TVG_XDATA, TVG_XD_APP, finishApp, 0);
    const bool ok = storeData(entity, alone);
    tvutRelRb(alone);
    return ok;
}

// Plants leave the set: 47/24 when some did, 47/25 when all did (false).
bool dropPlants(const tvdsName* set)
{
    const std::int32_t before = lengthOf(set);
    removePlantsFromSelection(set);
    const std::int32_t after = lengthOf(set);
    if (after < before)
        msgPrint(47, after == 0 ? 25 : 24);
    // A set that was empty from the start also gives true; only a set that lost its last member
    // here gives false.
    return after > 0 || before == 0;
}

}  // namespace

int materialSelectAttach(tvdsName* set)
{
    const MaterialEntry* working = materialGlobals().working;
    if (working == nullptr) {
        printAlert(msgGet(47, 17));
        return TV_ERROR;
    }
    tvResbuf* filter = tvutBuildList(TVG_XDATA, TVG_XD_APP, finishApp, 0);
    // The filter lets through entities with data of this application for any material; the loop
    // then picks out those whose handle is not the working material's. The set is left for the
    // caller to free only with TV_NORMAL: after a break or with nothing left it is freed here.
    const int status = filter != nullptr ? tvedSSGet("_X", nullptr, nullptr, filter, set) : TV_ERROR;
    tvutRelRb(filter);
    if (status != TV_NORMAL) {
        reportHostErrno();
        msgPrint(47, 23);
        return TV_NONE;
    }
    const std::string wanted = working->handle != nullptr ? working->handle : "";
    const std::string label = msgGet(47, 16);
    int spinner = 0;
    std::vector<tvdsName> others;
    const std::vector<tvdsName> members = membersOf(set);
    for (std::size_t i = 0; i < members.size(); ++i) {
        spinnerStep(&spinner, label.c_str());
        // The first look comes at i = 15, the next at i = 31.
        if ((i + 1) % breakPollInterval == 0 && tvedUsrBrk() != 0) {
            tvedSSFree(set);
            msgPrint(47, 18);
            return TV_CANCEL;
        }
        // With no handle to compare, every member is taken out and the result is TV_NONE.
        if (wanted.empty() || referencedHandle(&members[i]) != wanted)
            others.push_back(members[i]);
    }
    for (const tvdsName& e : others)
        tvedSSDel(&e, set);
    const std::int32_t count = lengthOf(set);
    msgPrint(47, 19, int(count));
    if (count == 0) {
        tvedSSFree(set);
        return TV_NONE;
    }
    return TV_NORMAL;
}

// Brings the entities that carry the working material in line with the selection. With A and B
// carrying it and B and C selected at the end, B is skipped, C gets the reference and A loses it.
// When the arguments were given, set comes from the caller, the user is not asked and nothing is
// detached.
int materialSelectByPick(tvdsName* set)
{
    MaterialEntry* working = materialGlobals().working;
    if (working == nullptr) {
        printAlert(msgGet(47, 17));
        return 0;
    }
    const bool withArguments = callContext().argsGiven;
    tvdsName preselected{};
    bool havePreselected = false;
    // havePreselected is read when the guard runs, so the set is freed on each later return if it
    // was filled.
    ScopeGuard freePreselected([&] {
        if (havePreselected)
            tvedSSFree(&preselected);
    });
    if (!withArguments) {
        initStateSave();
        havePreselected = materialSelectAttach(&preselected) == TV_NORMAL;
        // A point made and erased leaves the previous selection to SELECT.
        const double origin[3] = {0, 0, 0};
        tvResbuf* point = tvutBuildList(TVT_DXF0, "POINT", TVG_POINT, origin, 0);
        if (point != nullptr && tvdbEntMake(point) == TV_NORMAL) {
            tvdsName made{};
            tvdbEntLast(&made);
            tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &made, TVT_STR, "", 0);
        }
        tvutRelRb(point);
        msgPrint(47, 20, working->name);
        // The present carriers are handed to SELECT first, so the user adds to them or removes
        // from them; the outcome is then fetched as the previous selection.
        const int status =
            havePreselected ? tvedCommand(TVT_STR, "_.SELECT", TVT_PICKS, &preselected, TVT_STR, "\\", TVT_STR, "", 0)
                            : tvedCommand(TVT_STR, "_.SELECT", TVT_STR, "\\", TVT_STR, "", 0);
        if (status != TV_NORMAL || tvedSSGet("_P", nullptr, nullptr, nullptr, set) != TV_NORMAL)
            return 0;
    }
    tvResbuf* reference = finishXdataBuild(working);
    if (reference == nullptr)
        return 0;
    ScopeGuard freeReference([&] { tvutRelRb(reference); });
    if (dropPlants(set)) {
        const std::int32_t before = lengthOf(set);
        dropUnwritableEntities(set);
        const std::int32_t after = lengthOf(set);
        if (after < before)
            msgPrint(47, after == 0 ? 29 : 28);
        const std::string label = msgGet(47, 7);
        int spinner = 0;
        for (const tvdsName& e : membersOf(set)) {
            spinnerStep(&spinner, label.c_str());
            if (havePreselected && tvedSSMemb(&e, &preselected) == TV_NORMAL)
                continue;
            if (!storeData(&e, reference))
                msgPrint(47, 26);
        }
    }
    // Runs even when dropPlants returned false, because entities taken out of the selection must
    // lose the reference though there is nothing to attach.
    if (havePreselected)
        for (const tvdsName& e : membersOf(&preselected))
            if (tvedSSMemb(&e, set) != TV_NORMAL)
                detach(&e);
    if (!withArguments)
        msgPrint(47, 21);
    return 1;
}

int materialSelectDetach(tvdsName* set)
{
    tvdsName asked{};
    // A null set, or one with both words 0, means that the user is asked. Only that set is freed
    // here; one passed in stays with the caller.
    const bool own = set == nullptr || (set->w[0] == 0 && set->w[1] == 0);
    if (own) {
        if (tvedSSGet(nullptr, nullptr, nullptr, nullptr, &asked) != TV_NORMAL)
            return 0;
        set = &asked;
    }
    ScopeGuard freeAsked([&] {
        if (own)
            tvedSSFree(&asked);
    });
    removePlantsFromSelection(set);
    const std::string label = msgGet(47, 7);
    int spinner = 0;
    for (const tvdsName& e : membersOf(set)) {
        spinnerStep(&spinner, label.c_str());
        detach(&e);
    }
    msgPrint(47, 21);
    return 1;
}

MaterialEntry* materialOfPickedEntity(const tvdsName* entity, const tvResbuf* containers, int* kind, int* colour,
                                      char* layer)
{
    *kind = foundGlobal;
    tvdsName target = *entity;
    tvResbuf* list = tvdbEntGet(&target);
    // type points into list, so the list is released only after the comparisons.
    const char* type = nullptr;
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_TYPE)
            type = item->value.text;
    // An attribute or a vertex stands for the entity that owns it.
    if (type != nullptr && (std::strcmp(type, "ATTRIB") == 0 || std::strcmp(type, "VERTEX") == 0)) {
        tvdsName walk = target;
        for (;;) {
            tvdsName next{};
            if (tvdbEntNext(&walk, &next) != TV_NORMAL)
                break;
            walk = next;
            tvResbuf* l = tvdbEntGet(&walk);
            bool end = false;
            const tvdsName* owner = nullptr;
            for (const tvResbuf* item = l; item != nullptr; item = item->next) {
                if (item->code == TVG_TYPE)
                    end = item->value.text != nullptr && std::strcmp(item->value.text, "SEQEND") == 0;
                else if (item->code == TVG_OWNER)
                    owner = &item->value.name;
            }
            // The record that ends the run, SEQEND, names the owner. owner points into l, so the
            // name is copied before the release. If the walk stops without such a record, the
            // picked entity itself is used.
            if (end && owner != nullptr)
                target = *owner;
            tvutRelRb(l);
            if (end)
                break;
        }
        tvutRelRb(list);
        list = tvdbEntGet(&target);
    }
    MaterialEntry* entry = entityMaterialInfo(list, kind, colour, layer);
    tvutRelRb(list);
    // kind, colour and layer are passed on again for each insert tried, so the result is that of
    // the one the search stopped at. Inserts that yield only the global material are passed over
    // in list order.
    for (const tvResbuf* c = containers; c != nullptr && *kind == foundGlobal; c = c->next) {
        if (c->code != TVT_ENAME && c->code != TVG_ENAME)
            continue;
        tvResbuf* cl = tvdbEntGet(&c->value.name);
        entry = entityMaterialInfo(cl, kind, colour, layer);
        tvutRelRb(cl);
    }
    return entry;
}

MaterialEntry* pickEntityNested(int* kind, int* colour, char* layer)
{
    for (;;) {
        tvResbuf zero{};
        zero.code = TVT_SHORT;
        zero.value.i16 = 0;
        // ERRNO is set to 0 before each pick so that a number left by an earlier one is not
        // reported for this one.
        tvedSetVar("ERRNO", &zero);
        tvdsName picked{};
        double point[3] = {0, 0, 0};
        double transform[4][4] = {};
        tvResbuf* containers = nullptr;
        const int status = tvedNEntSelP(nullptr, &picked, point, 0, transform, &containers);
        // The guard belongs to one turn of the loop, so the list is freed before the next pick; on
        // the final return materialOfPickedEntity has finished with it first.
        ScopeGuard release([&] { tvutRelRb(containers); });
        if (status == TV_CANCEL || status == TV_NONE) {
            *kind = foundCancelled;
            return nullptr;
        }
        if (status != TV_NORMAL) {
            // A pick that hit nothing is asked again; another failure too,
            // after the host's error is reported.
            if (!reportHostErrno() && status != TV_ERROR) {
                *kind = foundCancelled;
                return nullptr;
            }
            continue;
        }
        if (isLandscapePlant(&picked) != 0) {
            msgPrint(56, 28);
            continue;
        }
        return materialOfPickedEntity(&picked, containers, kind, colour, layer);
    }
}
