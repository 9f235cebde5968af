// Writing an entity's mapping record as its LMV_ENTITY_MATERIAL data.
#include "drawingdata/mapping.h"
#include "drawingdata/materialxdata.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"
#include "ui/materials/mapcoords.h"

namespace {

// Builds the mapping record as one chain: the marker, the application name, then a group holding
// name, options, pairs, projectors and four points. The order of items and groups is the format
// itself: inMappingHead and inProjector read by position, so a change here needs the same change
// there.
void outProjector(XdOut& out, const Projector& p)
{
    xdOutOpen(out);
    xdOutInt32(out, p.value);
    xdOutPlacementGroup(out, p.u, p.v, p.rotation, p.flags);
    xdOutOpen(out);
    for (float e : p.matrix)
        xdOutReal(out, e);
    xdOutInt16(out, p.mapKind);
    if (p.procedural != nullptr) {
        xdOutOpen(out);
        xdOutText(out, p.procedural->className);
        xdOutExtensionList(out, p.procedural->extensions);
        xdOutClose(out);
    } else {
        // The empty group holds the place; the reader finds it closed at once and leaves
        // procedural null.
        xdOutEmptyGroup(out);
    }
    xdOutInt16(out, p.word);
    xdOutClose(out);
    xdOutClose(out);
}

}  // namespace

tvResbuf* xdataWriteMapping(const MappingRecord* record)
{
    if (record == nullptr)
        return nullptr;
    XdOut out;
    // Frees the partly built chain if the function is left early; once dismissed, the caller owns
    // it.
    ScopeGuard release([&] { tvutRelRb(out.head); });
    xdOutItem(out, tvutBuildList(TVG_XDATA, 0), 6);
    xdOutItem(out, tvutBuildList(TVG_XD_APP, mappingApp, 0), 2);
    xdOutOpen(out);
    xdOutText(out, record->name);
    xdOutOptionGroup(out, record->options);
    xdOutOpen(out);
    for (const MappingPair* p = record->pairs; p != nullptr; p = p->next) {
        xdOutOpen(out);
        xdOutInt32(out, p->value);
        xdOutInt16(out, p->value2);
        xdOutClose(out);
    }
    xdOutClose(out);
    xdOutOpen(out);
    for (const Projector* p = record->projectors; p != nullptr; p = p->next)
        outProjector(out, *p);
    xdOutClose(out);
    // The first projector's origin and axis ends, which the host carries
    // along with the entity.
    static const double unit[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An origin of (5, 0, 0) with first axis (2, 0, 0) stores (5, 0, 0) and (7, 0, 0); mappingRead
    // subtracts them to regain the axis. Without a projector the unit points are written.
    for (const auto& u : unit) {
        double point[3] = {u[0], u[1], u[2]};
        if (record->projectors != nullptr)
            transformPoint34(record->projectors->matrix, u, point);
        xdOutPoint(out, TVG_XD_WORLD_POS, point);
    }
    xdOutClose(out);
    release.dismiss();
    return out.head;
}
