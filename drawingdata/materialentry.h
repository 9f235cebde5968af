// The drawing's material list: one entry a material, with its short name,
// the handle of the drawing object that stores its record, the older
// four-number description (Ka, Kd, Ks, roughness and a colour) and the
// record itself. The first entry is the global material.
//
// Material index: 0 the global entry; 1 to 255 the entry bound to that
// colour index; 256 on count the list from its first entry (which is the
// global entry again).
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawingdata/material.h"
#include "tv/tvcore.h"

inline constexpr std::size_t materialNameSize = 17;  // 16 characters
inline constexpr int materialIndexList = 256;
inline constexpr int colourIndexCount = 256;  // 0 the global material, 1..255 the colours
// An entry whose flags have this bit is kept in the drawing.
inline constexpr std::int32_t entryKept = 1;

struct MaterialEntry {
    char name[materialNameSize];
    char* handle;
    tvdsName object;
    std::int32_t flags;
    double ka, kd, ks;
    double roughness;  // 1 / shininess
    double colour[3];  // 0..1, or -1: from the entity
    std::int16_t colourIndex;
    MaterialRecord* record;
    MaterialEntry* next;
};

// Per-document state of the materials (copied with the document state).
struct MaterialGlobals {
    MaterialEntry* list;  // its first entry is the global entry
    MaterialEntry* global;
    MaterialEntry* working;  // the copy that dialogs and FINISH edit; not listed
    MaterialEntry* last;     // the entry an append touched last
    int currentIndex;
    // The shader block "rm_sdb" can be inserted (set by FINISH).
    bool shaderBlockAvailable;
};

MaterialGlobals& materialGlobals();

void materialEntryReset(MaterialEntry** entry);
int materialEntryFromRecord(const MaterialRecord* record, MaterialEntry* entry);
int materialRecordFromEntry(const MaterialEntry* entry, MaterialRecord* record);
void materialEntryCopy(MaterialEntry* to, const MaterialEntry* from);
MaterialEntry* materialEntryFind(const char* name);
int materialEntryIndex(const MaterialEntry* entry);
// < 0 null; 0 the global entry; 1..255 the entry bound to that colour;
// 256 on the list.
MaterialEntry* materialEntryByIndex(int index);
// A new entry appended to the list with a new record, reset; it becomes
// the last entry.
MaterialEntry* materialEntryNewLast();
double roughnessToShininess(double roughness);
void materialEntryFree(MaterialEntry** entry);
MaterialEntry* materialByHandle(const char* handle);
// Takes the entry out of the list (not the global entry); true when it was
// there.
bool materialEntryUnlink(MaterialEntry* entry);
// Frees every entry of the list and the working entry of the globals
// (the current document's, or a record kept for another document).
void materialGlobalsFree(MaterialGlobals& g);
void materialListFree();
// Copies a name into an entry's 17-character field.
void materialEntrySetName(MaterialEntry* entry, const char* name);
