// Material objects in the drawing: the global material is an insert of
// block LMV_GLOBAL on layer UMBRIX, every named material its shader
// insert of block RM_SDB; both carry the record as LMV_MATERIAL data.
// Making, reading, rewriting and deleting them, keeping the list in step
// with the drawing, and setting the materials up when a drawing is
// prepared.
#pragma once

#include "drawingdata/materialentry.h"
#include "tv/tvcore.h"

inline constexpr const char* globalMaterialBlock = "LMV_GLOBAL";

// A list of record copies handed to the mesh exchange.
struct MaterialRecordNode {
    MaterialRecord* record;
    MaterialRecordNode* next;
};

// Reads the record of the object of the handle (or of the given list,
// which holds its LMV_MATERIAL data) into *record, made when null: 1, or 3.
int materialObjectRead(const char* handle, tvdsName* entity, MaterialRecord** record, const tvResbuf* list);
int materialObjectCreate(MaterialEntry* entry);
int materialObjectStore(MaterialEntry* entry);
int materialObjectRewrite(const MaterialRecord* record, const char* handle, tvdsName* entity);
MaterialEntry* materialEntityDelete(MaterialEntry* entry, MaterialEntry* list);
int materialDeleteByName(const MaterialRecord* record);
void materialListPurge();
MaterialRecordNode* materialListCollect();
void materialRecordListFree(MaterialRecordNode** list);
int materialRecordToEntry(const MaterialRecord* record);
int materialsInitDrawing();
// The entity list of the handle's object with its LMV_MATERIAL data, or
// null (the caller releases it).
tvResbuf* materialObjectList(const char* handle, tvdsName* entity);
