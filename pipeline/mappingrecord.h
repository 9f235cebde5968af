// Making, freeing and storing the per-entity mapping record.
#pragma once

#include "drawingdata/mapping.h"

// A zeroed record; an allocation failure is an internal error (56/20).
MappingRecord* mappingRecordNew();
// Frees both lists, the projectors' parts and the record; answers 1.
int mappingRecordFree(MappingRecord** record);
// Removes the entity's mapping: the host's status. An application that
// cannot be registered ends the call.
int entityMappingClear(const tvdsName* entity);
// Stores the record on the entity: 5100 or -5001.
int entityMappingWrite(const tvdsName* entity, const MappingRecord* record);
