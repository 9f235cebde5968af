/*
 * Looks up and creates entries in the drawing's symbol tables and converts coordinates between
 * systems. The ensure functions search first and create only what is absent, so they can be called
 * repeatedly. The conversions share one pattern: each system is described by a result buffer on
 * the stack, and a failed status goes to rcCheck and then to the internal error report.
 */
#include "shell/drawingtables.h"

#include "drawingdata/renderdata.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

bool tableHasEntry(const char* table, const char* name)
{
    tvResbuf* entry = tvdbTblSearch(table, name, 0);
    if (entry == nullptr)
        return false;
    // Only the entry's presence matters, so the list is released at once.
    tvutRelRb(entry);
    return true;
}

int ensureBlockDef(const char* name)
{
    if (tableHasEntry("BLOCK", name))
        return 1;
    double base[3];
    wcsOriginInUcs(base);
    tvResbuf* block = tvutBuildList(TVT_DXF0, "BLOCK", 2, name, 8, "UMBRIX", 70, 0, 10, base, 0);
    int status = block != nullptr ? tvdbEntMake(block) : TV_ERROR;
    tvutRelRb(block);
    if (status != TV_NORMAL)
        reportInternalError("1003");
    // A block is defined by a header and an end record, sent in that order. This status replaces
    // the header's, so the answer to the end record decides the result.
    tvResbuf* end = tvutBuildList(TVT_DXF0, "ENDBLK", 8, "0", 0);
    status = end != nullptr ? tvdbEntMake(end) : TV_ERROR;
    tvutRelRb(end);
    // A finished definition answers with its name (the keyword status).
    if (status == TV_KWORD)
        return 1;
    rcCheck(status);
    tvutPrintf("kex_entmake(block_list) != RTKWORD\n");
    return 0;
}

int ensureRegApp(const char* name)
{
    // The name is registered only when the search fails, as the second test is then reached.
    if (tableHasEntry("APPID", name) || tvdbRegApp(name) == TV_NORMAL)
        return 1;
    msgPrint(13, 11, name != nullptr ? name : "");
    return 0;
}

tvResbuf* findModelView(const char* name)
{
    tvResbuf* view = tvdbTblSearch("VIEW", name, 0);
    if (view == nullptr)
        return nullptr;
    const tvResbuf* flags = rbFindCode(TVG_FLAGS, view);
    // Bit 1 marks a paper space view: flags 65 are refused, 64 accepted. A view without a flags
    // item is accepted too.
    if (flags != nullptr && (flags->value.i16 & 1) != 0) {
        tvutRelRb(view);
        return nullptr;
    }
    // The caller now owns the list and must release it.
    return view;
}

namespace {

int entityToWorld(const tvdsName* entity, const double point[3], int displacement, double result[3])
{
    tvResbuf from{};
    // An entity name as the source system means the entity's own coordinate system.
    from.code = TVT_ENAME;
    from.value.name = *entity;
    tvResbuf to{};
    to.code = TVT_SHORT;
    to.value.i16 = coordWorld;
    // A non-zero displacement treats the input as a vector, so origin offsets do not count. With
    // an origin shifted by (10,0,0), the point (1,0,0) becomes (11,0,0), while the direction stays
    // (1,0,0).
    int status = tvedTrans(point, &from, &to, displacement, result);
    if (status != TV_NORMAL) {
        rcCheck(status);
        reportInternalError("1002");
    }
    return TV_NORMAL;
}

}  // namespace

int entityPointToWorld(const tvdsName* entity, const double point[3], double result[3])
{
    return entityToWorld(entity, point, 0, result);
}

int entityDirectionToWorld(const tvdsName* entity, const double direction[3], double result[3])
{
    return entityToWorld(entity, direction, 1, result);
}

int transPointChecked(const double point[3], int from, int to, int displacement, double result[3])
{
    tvResbuf fromSystem{};
    fromSystem.code = TVT_SHORT;
    // The buffer holds a 16-bit code, so from and to must fit that range.
    fromSystem.value.i16 = static_cast<std::int16_t>(from);
    tvResbuf toSystem{};
    toSystem.code = TVT_SHORT;
    toSystem.value.i16 = static_cast<std::int16_t>(to);
    int status = tvedTrans(point, &fromSystem, &toSystem, displacement, result);
    if (status != TV_NORMAL) {
        rcCheck(status);
        reportInternalError("1002");
    }
    return TV_NORMAL;
}
