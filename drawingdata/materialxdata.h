// The stored form of a material record: extended data of application
// LMV_MATERIAL on the material's drawing object, nested "{" "}" groups in
// a fixed order, every optional part written (an absent one as an empty
// group). Every later version of the module reads what is stored, so the
// order here is the file format. The option, placement and extension-list
// groups are shared with the entity mapping records.
#pragma once

#include "drawingdata/material.h"
#include "drawingdata/xdwalk.h"
#include "tv/tvcore.h"

inline constexpr const char* materialApp = "LMV_MATERIAL";

// The (-3) marker, then (1001 "LMV_MATERIAL") and the record; null for a
// null record.
tvResbuf* xdataWriteMaterial(const MaterialRecord* record);
// Reads the record from a list holding its LMV_MATERIAL data: 1, or 3 when
// an item was not where the form has it (what was read stays).
int materialRead(const tvResbuf* list, MaterialRecord* record);
// The version of the material read last ("0" for one without a version;
// empty before the first read).
const char* materialStorageVersion();

// How a placement group's flags item is read.
enum PlacementFlagsRule {
    placementFlagsRead,      // always there
    placementFlagsIfStored,  // read when the next item is one, else 1
    placementFlagsNone,      // not stored: 1
};

void xdOutOptionGroup(XdOut& out, const OptionBlock& options);
void xdOutPlacementGroup(XdOut& out, const AxisPlacement& u, const AxisPlacement& v, float rotation,
                         std::int32_t flags);
void xdOutExtensionList(XdOut& out, const ProcExtEntry* list);
void xdInOptionGroup(XdIn& in, OptionBlock* options);
void xdInPlacementGroup(XdIn& in, AxisPlacement* u, AxisPlacement* v, float* rotation, std::int32_t* flags,
                        PlacementFlagsRule rule);
void xdInExtensionList(XdIn& in, ProcExtEntry** list);
// Moves the walk past (1001 app) and the "{" after it; false (the walk
// stopped) when the list has no such data.
bool xdInApplication(XdIn& in, const tvResbuf* list, const char* app);
