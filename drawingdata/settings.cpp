// Settings records: the kinds table, the search with its repair, the
// record make, the field access and the layout repair that every reader of
// a stored record runs before it takes values by position.
#include "drawingdata/settings.h"

#include <cstring>

#include "drawingdata/prefrecord.h"
#include "drawingdata/renderdata.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

const RecordKind kinds[] = {
    {kindPref, "Pref", 4, 7, 39},
    {kindScene, "", 0, 0, 0},
    {kindFullOpt, "Full Opt", 8, 0, 40},
    {kindQuickOpt, "Quick Opt", 9, 0, 41},
    {kindScanlOpt, "Scanl Opt", 9, 1, 42},
    {kindRaytrOpt, "Raytr Opt", 9, 2, 43},
    {kindFileOpt, "RFile Opt", 9, 0, 44},
    {kindFogOpt, "Fog Opt", 7, 0, 44},
    {kindBgOpt, "BG Opt", 6, 0, 44},
};

// Slot of a kind in the cached entity names: 1 first, then 3 to 9.
int entitySlot(int kind)
{
    if (kind == kindPref)
        return 0;
    if (kind >= kindFullOpt && kind <= kindBgOpt)
        return kind - kindFullOpt + 1;
    return -1;
}

bool isNull(const tvdsName& n) { return n.w[0] == 0 && n.w[1] == 0; }

tvResbuf* renderApps() { return tvutBuildList(TVT_STR, renderApp, 0); }

// The first (1000) text of the record's extended data, or null.
const char* recordName(const tvResbuf* list)
{
    bool inXData = false;
    for (const tvResbuf* item = list; item != nullptr; item = item->next) {
        if (item->code == TVG_XDATA)
            inXData = true;
        else if (inXData && item->code == TVG_XD_STRING)
            return item->value.text;
    }
    return nullptr;
}

bool nameMatches(const tvdsName* entity, const RecordKind& kind)
{
    tvResbuf* list = settingsRecordRead(entity);
    const char* name = recordName(list);
    bool match = name != nullptr && std::strncmp(name, kind.name, static_cast<std::size_t>(kind.compared)) == 0;
    tvutRelRb(list);
    return match;
}

bool isBrace(const tvResbuf* item, const char* brace)
{
    return item != nullptr && item->code == TVG_XD_CONTROL && item->value.text != nullptr &&
           std::strcmp(item->value.text, brace) == 0;
}

tvResbuf* newItem(const FieldDefault& f)
{
    switch (f.code) {
    case TVG_XD_INT16: return tvutBuildList(f.code, static_cast<int>(f.value[0]), 0);
    case TVG_XD_REAL: return tvutBuildList(f.code, f.value[0], 0);
    case TVG_XD_POINT: return tvutBuildList(f.code, f.value, 0);
    default: return tvutBuildList(f.code, f.text != nullptr ? f.text : "", 0);
    }
}

bool fieldFits(const tvResbuf* item, const FieldDefault& f)
{
    if (item == nullptr || item->code != f.code)
        return false;
    if (f.code == TVG_XD_STRING)
        return item->value.text != nullptr && std::strlen(item->value.text) < f.textLimit;
    return true;
}

// Appends an item at the end the link leads to; answers the new end.
tvResbuf** append(tvResbuf** end, tvResbuf* item)
{
    if (item == nullptr)
        reportInternalError("1020");
    *end = item;
    return &item->next;
}

tvResbuf** xdataLink(tvResbuf** head)
{
    tvResbuf** link = head;
    while (*link != nullptr && (*link)->code != TVG_XDATA)
        link = &(*link)->next;
    return link;
}

}  // namespace

FieldDefault intField(int value) { return {TVG_XD_INT16, {static_cast<double>(value), 0, 0}, nullptr, 0}; }
FieldDefault realField(double value) { return {TVG_XD_REAL, {value, 0, 0}, nullptr, 0}; }
FieldDefault pointField(double x, double y, double z) { return {TVG_XD_POINT, {x, y, z}, nullptr, 0}; }
FieldDefault textField(const char* text, std::size_t limit) { return {TVG_XD_STRING, {0, 0, 0}, text, limit}; }

const RecordKind* recordKind(int kind)
{
    for (const RecordKind& k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

const tvdsName* settingsEntity(int kind)
{
    int slot = entitySlot(kind);
    if (slot < 0 || isNull(drawingData.settingsEntities[slot]))
        return nullptr;
    return &drawingData.settingsEntities[slot];
}

void setSettingsEntity(int kind, const tvdsName* entity)
{
    int slot = entitySlot(kind);
    if (slot >= 0)
        drawingData.settingsEntities[slot] = entity != nullptr ? *entity : tvdsName{};
}

void forgetSettingsEntities()
{
    for (tvdsName& n : drawingData.settingsEntities)
        n = tvdsName{};
}

tvResbuf* settingsRecordRead(const tvdsName* entity)
{
    tvResbuf* apps = renderApps();
    tvResbuf* list = tvdbEntGetX(entity, apps);
    tvutRelRb(apps);
    return list;
}

tvResbuf* settingsRecordKept(int kind, tvdsName* entity)
{
    tvdsName set{};
    if (settingsRecordFind(kind, &set) != TV_NORMAL)
        return nullptr;
    int status = tvedSSName(&set, 0, entity);
    tvedSSFree(&set);
    return status == TV_NORMAL ? settingsRecordRead(entity) : nullptr;
}

int settingsRecordFind(int kind, tvdsName* set)
{
    tvResbuf* filter = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, renderApp, TVG_COLOR, kind, 0);
    if (filter == nullptr)
        reportInternalError("1019");
    int status = tvedSSGet("_X", nullptr, nullptr, filter, set);
    tvutRelRb(filter);
    const RecordKind* k = recordKind(kind);
    if (kind == kindScene || status != TV_NORMAL || k == nullptr)
        return status;
    // A refused delete is told in the catalogue's text of its errno, which
    // can end the call: the set is let go then.
    ScopeGuard release([set] {
        tvedSSFree(set);
        *set = tvdsName{};
    });
    std::int32_t length = 0;
    tvedSSLength(set, &length);
    // The newest matching record is kept; the selection is in database
    // order, newest last.
    std::int32_t kept = -1;
    for (std::int32_t i = length - 1; i >= 0 && kept < 0; --i) {
        tvdsName entity{};
        if (tvedSSName(set, i, &entity) == TV_NORMAL && nameMatches(&entity, *k))
            kept = i;
    }
    for (std::int32_t i = length - 1; i >= 0; --i) {
        if (i == kept)
            continue;
        tvdsName entity{};
        if (tvedSSName(set, i, &entity) != TV_NORMAL)
            continue;
        tvedSSDel(&entity, set);
        if (tvdbEntDel(&entity) != TV_NORMAL)
            reportHostErrno();
    }
    if (kept < 0) {
        release.run();
        return TV_ERROR;
    }
    release.dismiss();
    return TV_NORMAL;
}

void settingsRecordMake(int kind, const FieldDefault* fields, int count)
{
    const RecordKind* k = recordKind(kind);
    double origin[3];
    wcsOriginInUcs(origin);
    tvResbuf* list = tvutBuildList(TVT_DXF0,
                                   "INSERT",
                                   TVG_NAME,
                                   renderApp,
                                   TVG_LAYER,
                                   renderLayer,
                                   TVG_POINT,
                                   origin,
                                   TVG_COLOR,
                                   kind,
                                   TVG_SPACE,
                                   0,
                                   TVG_XDATA,
                                   TVG_XD_APP,
                                   renderApp,
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   k->version,
                                   TVG_XD_STRING,
                                   k->name,
                                   0);
    tvResbuf** end = &list;
    while (*end != nullptr)
        end = &(*end)->next;
    for (int i = 0; i < count; ++i)
        end = append(end, newItem(fields[i]));
    append(end, tvutBuildList(TVG_XD_CONTROL, "}", 0));
    int status = tvdbEntMake(list);
    tvutRelRb(list);
    tvdsName made{};
    if (status != TV_NORMAL || tvdbEntLast(&made) != TV_NORMAL)
        reportInternalError(msgGet(64, k->failureMessage));
    setSettingsEntity(kind, &made);
}

tvResbuf* recordField(tvResbuf* list, int field)
{
    tvResbuf* item = list;
    while (item != nullptr && item->code != TVG_XDATA)
        item = item->next;
    if (item == nullptr || field < 1)
        return nullptr;
    int depth = 0;
    for (int n = 0; n < field; ++n) {
        item = item->next;
        if (item == nullptr)
            return nullptr;
        if (isBrace(item, "{"))
            ++depth;
        else if (isBrace(item, "}") && --depth <= 0)
            return nullptr;  // the record's end: no field of it
    }
    return item;
}

const tvResbuf* recordField(const tvResbuf* list, int field) { return recordField(const_cast<tvResbuf*>(list), field); }

int recordVersion(const tvResbuf* list)
{
    const tvResbuf* v = recordField(list, fieldVersion);
    return v != nullptr && v->code == TVG_XD_INT16 ? v->value.i16 : -1;
}

void recordSetVersion(tvResbuf* list, int version)
{
    if (tvResbuf* v = recordField(list, fieldVersion); v != nullptr && v->code == TVG_XD_INT16)
        v->value.i16 = static_cast<std::int16_t>(version);
}

bool recordRepair(tvResbuf* list, const RecordKind& kind, const FieldDefault* layout, int count, int keep)
{
    tvResbuf** marker = xdataLink(&list);
    if (*marker == nullptr)
        return false;  // not a record list: nothing to put right
    // The header: application name, "{", version, name.
    tvResbuf** link = &(*marker)->next;
    bool headerGood = *link != nullptr && (*link)->code == TVG_XD_APP && (*link)->value.text != nullptr &&
                      std::strcmp((*link)->value.text, renderApp) == 0;
    const tvResbuf* brace = headerGood ? (*link)->next : nullptr;
    headerGood = headerGood && isBrace(brace, "{") && brace->next != nullptr && brace->next->code == TVG_XD_INT16 &&
                 brace->next->next != nullptr && brace->next->next->code == TVG_XD_STRING;
    int kept = 0;
    if (headerGood) {
        for (int n = 0; n < 4; ++n)
            link = &(*link)->next;
        if (keep > count)
            keep = count;
        while (kept < keep && fieldFits(*link, layout[kept])) {
            link = &(*link)->next;
            ++kept;
        }
        // Everything kept and nothing but the closing brace after it.
        if (kept == count && isBrace(*link, "}") && (*link)->next == nullptr)
            return false;
    }
    if (!headerGood) {
        // Nothing of the data can be placed: the record starts again.
        link = &(*marker)->next;
        tvResbuf* rest = *link;
        *link = nullptr;
        tvutRelRb(rest);
        link = append(link, tvutBuildList(TVG_XD_APP, renderApp, 0));
        link = append(link, tvutBuildList(TVG_XD_CONTROL, "{", 0));
        link = append(link, tvutBuildList(TVG_XD_INT16, kind.version, 0));
        link = append(link, tvutBuildList(TVG_XD_STRING, kind.name, 0));
    } else {
        tvResbuf* rest = *link;
        *link = nullptr;
        tvutRelRb(rest);
    }
    for (int i = kept; i < count; ++i)
        link = append(link, newItem(layout[i]));
    append(link, tvutBuildList(TVG_XD_CONTROL, "}", 0));
    return true;
}

void recordOverwrite(tvResbuf* list, const RecordKind& kind, const FieldDefault* values, int count)
{
    recordRepair(list, kind, values, count, count);
    tvResbuf* before = recordField(list, firstValueField - 1);
    for (int i = 0; i < count && before != nullptr; ++i) {
        tvResbuf* item = newItem(values[i]);
        if (item == nullptr)
            reportInternalError("1020");
        tvResbuf* old = before->next;
        item->next = old != nullptr ? old->next : nullptr;
        if (old != nullptr) {
            old->next = nullptr;
            tvutRelRb(old);
        }
        before->next = item;
        before = item;
    }
}

int recordWrite(const tvResbuf* list)
{
    int status = tvdbEntMod(list);
    rcCheck(status);
    return status;
}

int xdataFieldAccess(tvResbuf* list, int field, void* value, int write)
{
    tvResbuf* item = recordField(list, field);
    if (item == nullptr || value == nullptr)
        return TV_ERROR;
    switch (item->code) {
    case TVG_XD_INT16:
        if (write != 0)
            item->value.i16 = static_cast<std::int16_t>(*static_cast<const int*>(value));
        else
            *static_cast<int*>(value) = item->value.i16;
        return TV_NORMAL;
    case TVG_XD_STRING:
    case TVG_XD_APP:
    case TVG_XD_CONTROL:
    case TVG_XD_LAYER:
    case TVG_XD_HANDLE:
        if (write != 0) {
            const char* text = *static_cast<const char* const*>(value);
            std::size_t n = text != nullptr ? std::strlen(text) : 0;
            auto* copy = static_cast<char*>(tvrl_malloc(n + 1));
            if (copy == nullptr)
                return TV_ERROR;
            if (n > 0)
                std::memcpy(copy, text, n);
            copy[n] = '\0';
            tvrl_free(item->value.text);
            item->value.text = copy;
        } else {
            *static_cast<char**>(value) = rendStrDup(item->value.text != nullptr ? item->value.text : "");
        }
        return TV_NORMAL;
    case TVG_XD_REAL:
        if (write != 0)
            item->value.real = *static_cast<const double*>(value);
        else
            *static_cast<double*>(value) = item->value.real;
        return TV_NORMAL;
    case TVG_XD_POINT:
        if (write != 0)
            std::memcpy(item->value.point, value, sizeof item->value.point);
        else
            std::memcpy(value, item->value.point, sizeof item->value.point);
        return TV_NORMAL;
    default: return TV_ERROR;
    }
}

int xdataFieldAccessAs(tvResbuf* list, int field, int code, void* value, int write)
{
    const tvResbuf* item = recordField(list, field);
    if (item == nullptr || item->code != code)
        return TV_ERROR;
    return xdataFieldAccess(list, field, value, write);
}

int prefRecordGet(tvResbuf** list)
{
    *list = nullptr;
    tvdsName entity{};
    if (const tvdsName* cached = settingsEntity(kindPref)) {
        entity = *cached;
    } else {
        tvdsName set{};
        if (settingsRecordFind(kindPref, &set) != TV_NORMAL) {
            msgPrint(64, 3);
            return TV_ERROR;
        }
        int status = tvedSSName(&set, 0, &entity);
        tvedSSFree(&set);
        if (status != TV_NORMAL) {
            msgPrint(64, 4);
            reportHostErrno();
            return TV_ERROR;
        }
        setSettingsEntity(kindPref, &entity);
    }
    *list = settingsRecordRead(&entity);
    if (*list == nullptr && tableHasEntry("BLOCK", renderApp)) {
        // The user erased the record: the host's delete brings it back.
        tvdbEntDel(&entity);
        *list = settingsRecordRead(&entity);
    }
    if (*list == nullptr) {
        reportHostErrno();
        reportInternalError(msgGet(64, 26));
    }
    return TV_NORMAL;
}

int prefWriteField(int field, const void* value)
{
    tvResbuf* list = nullptr;
    if (prefRecordGet(&list) != TV_NORMAL)
        return TV_ERROR;
    int status = xdataFieldAccessAs(list, field, prefFieldCode(field), const_cast<void*>(value), 1);
    if (status == TV_NORMAL && tvdbEntMod(list) != TV_NORMAL) {
        msgPrint(64, 16);
        status = TV_REJECT;
    }
    tvutRelRb(list);
    return status;
}

int prefSetValue(int field, const void* value)
{
    // A refused modify is reported and counts as done: the dialogs that
    // call this print their own failure after it.
    int status = prefWriteField(field, value);
    return status == TV_REJECT ? TV_NORMAL : status;
}
