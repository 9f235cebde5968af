// Block definitions and inserts by entity make. A definition or insert is
// made in several calls (BLOCK ... ENDBLK, INSERT ... SEQEND); one that
// fails half-way is discarded, so that the host is never left inside an
// unfinished definition.
#include "drawingdata/blocks.h"

#include <string>

#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "shell/drawingtables.h"
#include "shell/report.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

constexpr double attributeHeight = 0.2;
// Bit 0 of an attribute's flags: invisible.
constexpr int attributeInvisible = 1;

// Takes over the list and releases it whatever the host answers, so callers never free what they
// built. A null list, as from a failed build, gives TV_ERROR without reaching the host's entity
// make, where a null argument means discard.
int makeFrom(tvResbuf* list)
{
    int status = list != nullptr ? tvdbEntMake(list) : TV_ERROR;
    tvutRelRb(list);
    return status;
}

// The discard has to come first: the report does not return, so nothing placed after it would run
// and the host would keep the half-made definition or insert.
[[noreturn]] void discardAndFail(const char* code)
{
    tvdbEntMake(nullptr);
    reportInternalError(code);
}

}  // namespace

int attdefMake(const char* tag, const char* prompt, int visible)
{
    const double origin[3] = {0, 0, 0};
    // The argument list is variadic, so nothing converts a value to suit its group code: the
    // height must be a double, the flags an int, and the final 0 ends the list.
    return makeFrom(tvutBuildList(TVT_DXF0,
                                  "ATTDEF",
                                  TVG_POINT,
                                  origin,
                                  TVG_HEIGHT,
                                  attributeHeight,
                                  TVG_TEXT,
                                  "",
                                  TVG_NAME,
                                  tag,
                                  TVG_TEXT2,
                                  prompt != nullptr ? prompt : "",
                                  TVG_FLAGS,
                                  visible == 0 ? attributeInvisible : 0,
                                  0));
}

int attribMake(const char* tag, const char* value, int visible)
{
    const double origin[3] = {0, 0, 0};
    return makeFrom(tvutBuildList(TVT_DXF0,
                                  "ATTRIB",
                                  TVG_POINT,
                                  origin,
                                  TVG_HEIGHT,
                                  attributeHeight,
                                  TVG_TEXT,
                                  value != nullptr ? value : "",
                                  TVG_NAME,
                                  tag,
                                  TVG_SPACE,
                                  0,
                                  TVG_FLAGS,
                                  visible == 0 ? attributeInvisible : 0,
                                  0));
}

int blockDefineWithAttributes(const char* name, const AttributeText* pairs)
{
    // The name alone decides: the attributes of an existing block are not compared with pairs, and
    // the caller gets the same status as for a new definition.
    if (tableHasEntry("BLOCK", name))
        return TV_NORMAL;
    double base[3];
    wcsOriginInUcs(base);
    // Flags 2: the block has attribute definitions.
    if (makeFrom(tvutBuildList(
            TVT_DXF0, "BLOCK", TVG_NAME, name, TVG_LAYER, renderLayer, TVG_FLAGS, 2, TVG_POINT, base, 0)) != TV_NORMAL)
        discardAndFail("1009");
    // A null list is taken as an empty one. Each definition must be made between BLOCK and ENDBLK,
    // since the host adds it to whichever block is open.
    for (const AttributeText* p = pairs; p != nullptr && p->tag != nullptr; ++p)
        if (attdefMake(p->tag, p->text, 0) != TV_NORMAL)
            discardAndFail("1008");
    // A finished definition answers the keyword status with its name.
    if (makeFrom(tvutBuildList(TVT_DXF0, "ENDBLK", TVG_LAYER, "0", 0)) == TV_KWORD)
        return TV_NORMAL;
    // Unlike discardAndFail, this path returns, so the caller has to test for TV_ERROR before it
    // inserts the block.
    tvdbEntMake(nullptr);
    reportHostErrno();
    tvutPrintf("kex_entmake(block_list) != RTKWORD\n");
    return TV_ERROR;
}

int insertWithAttributes(const char* name, const double point[3], double xScale, double yScale, double rotation,
                         const AttributeText* pairs)
{
    // The follow flag of 1 announces attributes and keeps the insert open, so the SEQEND below is
    // needed even when pairs is empty.
    if (makeFrom(tvutBuildList(TVT_DXF0,
                               "INSERT",
                               TVG_FOLLOW,
                               1,
                               TVG_NAME,
                               name,
                               TVG_SPACE,
                               0,
                               TVG_POINT,
                               point,
                               TVG_XSCALE,
                               xScale,
                               TVG_YSCALE,
                               yScale,
                               TVG_ANGLE,
                               rotation,
                               0)) != TV_NORMAL)
        discardAndFail("1005");
    for (const AttributeText* p = pairs; p != nullptr && p->tag != nullptr; ++p)
        if (attribMake(p->tag, p->text, 0) != TV_NORMAL)
            discardAndFail("1007");
    int status = makeFrom(tvutBuildList(TVT_DXF0, "SEQEND", TVG_SPACE, 0, 0));
    // Since discardAndFail does not return, the status handed back below can only be TV_NORMAL.
    if (status != TV_NORMAL)
        discardAndFail("1006");
    return status;
}

int blockExists(const char* name)
{
    // This test comes before the string is built, because a std::string must not be constructed
    // from a null pointer.
    if (name == nullptr)
        return 0;
    if (tableHasEntry("BLOCK", name))
        return 1;
    // The search path is tried only when the drawing lacks the block; for "LAMP" it looks for
    // "LAMP.tvd". The path found is dropped, as only the status counts.
    std::string file = std::string(name) + ".tvd";
    char path[4096];
    return tvedFindFile(file.c_str(), path, sizeof path) == TV_NORMAL ? 1 : 0;
}
