// Selection sets: named lists of entities. Sets are named by a number and
// a mark word, so that a stale or forged name is told apart.
#include <algorithm>
#include <map>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tved.h"

namespace tvplat {
std::vector<tvdsName> filterEntities(Database& db, const std::vector<tvdsName>& names, const tvResbuf* filter,
                                     bool* badFilter);
int userSelection(const tvResbuf* filter, tvdsName* set);
}  // namespace tvplat

namespace {

constexpr int32_t setMark = 0x53534554;  // "SSET"
constexpr size_t mostSets = 128;

std::map<int32_t, std::vector<tvdsName>>& sets()
{
    static std::map<int32_t, std::vector<tvdsName>> table;
    return table;
}

int32_t nextSet = 1;

bool sameName(const tvdsName& a, const tvdsName& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

std::vector<tvdsName>* lookup(const tvdsName* set)
{
    if (!set || set->w[1] != setMark)
        return nullptr;
    auto it = sets().find(set->w[0]);
    return it == sets().end() ? nullptr : &it->second;
}

int makeSet(const std::vector<tvdsName>& members, tvdsName* set)
{
    if (sets().size() >= mostSets) {
        tvplat::setErrno(TV_ERRNO_TOO_MANY_SETS);
        return TV_ERROR;
    }
    int32_t id = nextSet++;
    sets()[id] = members;
    set->w[0] = id;
    set->w[1] = setMark;
    return TV_NORMAL;
}

int badSet()
{
    tvplat::setErrno(TV_ERRNO_BAD_SET);
    return TV_ERROR;
}

}  // namespace

namespace tvplat {

void selectionReset()
{
    sets().clear();
    nextSet = 1;
}

int makeSelection(const std::vector<tvdsName>& members, tvdsName* set) { return makeSet(members, set); }

std::vector<tvdsName> selectionMembers(const tvdsName& set, bool* valid)
{
    std::vector<tvdsName>* members = lookup(&set);
    *valid = members != nullptr;
    return members ? *members : std::vector<tvdsName>();
}

}  // namespace tvplat

int tvedSSGet(const char* mode, const void*, const void*, const tvResbuf* filter, tvdsName* set)
{
    tvplat::Document* document = tvplat::currentDoc();
    if (!set || !document) {
        tvplat::setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    tvplat::Database& db = document->db();
    std::string how = tvplat::upper(mode ? mode : "");
    if (!how.empty() && how[0] == '_')
        how.erase(0, 1);
    std::vector<tvdsName> members;
    if (how.empty())
        return tvplat::userSelection(filter, set);
    if (how == "P") {
        members = document->previousSelection;
    } else if (how == "I") {
        members = document->pickFirst;
    } else if (how == "X") {
        // Every main entity of model space, then of paper space, in the
        // order they were made.
        for (uint32_t space : {db.modelSpace(), db.paperSpace()})
            for (uint32_t id = 1; id < db.objectCount(); ++id) {
                const tvplat::Object& o = db.object(id);
                if (o.cls == tvplat::ObjClass::Entity && !(o.flags & (tvplat::ObjSub | tvplat::ObjErased)) &&
                    o.owner == space)
                    members.push_back(db.nameOf(id));
            }
    } else if (how == "L") {
        if (uint32_t last = db.lastEntity())
            members.push_back(db.nameOf(last));
    } else {
        tvplat::setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    bool bad = false;
    members = tvplat::filterEntities(db, members, filter, &bad);
    if (bad)
        return TV_ERROR;
    if (members.empty()) {
        tvplat::setErrno(TV_ERRNO_NO_PICK);
        return TV_ERROR;
    }
    return makeSet(members, set);
}

int tvedSSFree(const tvdsName* set)
{
    if (!lookup(set))
        return badSet();
    sets().erase(set->w[0]);
    return TV_NORMAL;
}

int tvedSSLength(const tvdsName* set, int32_t* length)
{
    std::vector<tvdsName>* members = lookup(set);
    if (!members || !length)
        return badSet();
    *length = static_cast<int32_t>(members->size());
    return TV_NORMAL;
}

int tvedSSName(const tvdsName* set, int32_t index, tvdsName* entity)
{
    std::vector<tvdsName>* members = lookup(set);
    if (!members || !entity)
        return badSet();
    if (index < 0 || static_cast<size_t>(index) >= members->size()) {
        tvplat::setErrno(TV_ERRNO_OUT_OF_RANGE);
        return TV_ERROR;
    }
    *entity = (*members)[static_cast<size_t>(index)];
    return TV_NORMAL;
}

int tvedSSAdd(const tvdsName* entity, const tvdsName* set, tvdsName* result)
{
    if (!result)
        return badSet();
    if (!set) {
        std::vector<tvdsName> members;
        if (entity)
            members.push_back(*entity);
        return makeSet(members, result);
    }
    std::vector<tvdsName>* members = lookup(set);
    if (!members)
        return badSet();
    if (entity &&
        std::none_of(members->begin(), members->end(), [&](const tvdsName& n) { return sameName(n, *entity); }))
        members->push_back(*entity);
    *result = *set;
    return TV_NORMAL;
}

int tvedSSDel(const tvdsName* entity, const tvdsName* set)
{
    std::vector<tvdsName>* members = lookup(set);
    if (!members || !entity)
        return badSet();
    auto it = std::find_if(members->begin(), members->end(), [&](const tvdsName& n) { return sameName(n, *entity); });
    if (it == members->end()) {
        tvplat::setErrno(TV_ERRNO_BAD_NAME);
        return TV_ERROR;
    }
    members->erase(it);
    return TV_NORMAL;
}

int tvedSSMemb(const tvdsName* entity, const tvdsName* set)
{
    std::vector<tvdsName>* members = lookup(set);
    if (!members || !entity)
        return badSet();
    bool in = std::any_of(members->begin(), members->end(), [&](const tvdsName& n) { return sameName(n, *entity); });
    return in ? TV_NORMAL : TV_ERROR;
}

int tvedSSSetFirst(const tvdsName* first, const tvdsName*)
{
    tvplat::Document* document = tvplat::currentDoc();
    if (!document)
        return TV_ERROR;
    if (!first || (first->w[0] == 0 && first->w[1] == 0)) {
        document->pickFirst.clear();
        return TV_NORMAL;
    }
    std::vector<tvdsName>* members = lookup(first);
    if (!members)
        return badSet();
    document->pickFirst = *members;
    return TV_NORMAL;
}
