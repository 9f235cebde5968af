// What the materials commands offer the render data: the material that
// applies to an entity's data, and record copies.
#pragma once

struct MaterialEntry;
struct MaterialRecord;
struct tvResbuf;

// The entry that applies to the entity of the list: attached (kind 0),
// through its colour (1), through its layer (2), else the global entry
// (3); kind 5 for no list. The colour is the list's 62 (256 when absent;
// the layer's colour when it resolves through it), the layer its 8 cut at
// 32 characters.
MaterialEntry* entityMaterialInfo(const tvResbuf* entity, int* kind, int* colour, char* layer);
MaterialRecord* materialRecordClone(const MaterialRecord* record);
// Frees the record and nulls the pointer; 1.
int materialRecordDelete(MaterialRecord** record);
