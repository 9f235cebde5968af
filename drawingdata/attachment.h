// Material attachment: an entity gets its material from, in this order, a
// material attached to it, the material bound to its indexed colour, the
// material attached to its layer, and the global material; an entity in
// block inserts falls back to the materials of the inserts around it
// before it takes the global one. Attachments are references by handle to
// a material's drawing object, extended data of application LMV_FINISH:
// (1070 0) (1005 handle) on the entity, on the layer record, or on the
// entry of the colour in the dictionary LMV_TCITABLE of the drawing's
// named objects (keys "1" to "255").
#pragma once

#include "drawingdata/materialentry.h"
#include "tv/tvcore.h"

inline constexpr const char* finishApp = "LMV_FINISH";
inline constexpr const char* tciTableKey = "LMV_TCITABLE";
inline constexpr int colourByLayer = 256;

// How a material was found.
enum MaterialFoundKind {
    foundAttached = 0,
    foundByColour = 1,
    foundByLayer = 2,
    foundGlobal = 3,
    foundCancelled = 4,
    foundNoEntity = 5,
};

// The reference of the entry: (-3) (1001 "LMV_FINISH") "{" (1070 0)
// (1005 handle) "}"; null when the application cannot be registered.
tvResbuf* finishXdataBuild(const MaterialEntry* entry);
// The entry a reference (a list holding LMV_FINISH data) names, or null.
MaterialEntry* materialOfReference(const tvResbuf* reference);

// The table's object id as an entity name; false when the named objects
// cannot be had. A missing table is made empty.
bool tciTableId(tvdsName* id);
// The reference list of a colour 1..255 (null when unbound or outside);
// *release says whether the caller must release it.
tvResbuf* tciTableRead(int colour, bool* release);
// Binds (a list) or unbinds (null) a colour 1..255: 1, or 0 on a failure.
int tciTableWrite(int colour, const tvResbuf* reference);
// Rebuilds the table; 1 when every step succeeded. The bindings are never
// lost: the new table is built under a temporary key and takes the place
// of the old one only when it is whole.
int tciTableRecreate();
void tciCachePut(int colour, tvResbuf* list);
void tciCacheOn();
void tciCacheClear();
void layerMaterialCacheOn();
void layerMaterialCacheClear();

int tciBindMaterialByName(int colour, const char* name);
int materialUnbindTci(int colour);
// Unbinds the entry from every colour; the number of colours unbound.
int materialUnbindEntry(const MaterialEntry* entry);
// The entry bound to the colour 1..255, or null.
MaterialEntry* materialBoundToColour(int colour);
MaterialEntry* materialIndexByName(const char* name, int* index, const MaterialEntry* skip);

MaterialEntry* materialByColour(int* colour, const char* layer, int* kind);
tvResbuf* layerReferenceRead(const char* layer, bool* release);
MaterialEntry* materialByLayer(const char* layer, int* kind);
MaterialEntry* materialAttached(const tvdsName* entity, int* kind);
MaterialEntry* globalMaterial();
MaterialRecord* materialForEntity(const tvdsName* entity, int* kind, int colour, const char* layer, int checkEntity);
// The entry that materialForEntity resolves to.
MaterialEntry* materialEntryForEntity(const tvdsName* entity, int* kind, int colour, const char* layer,
                                      int checkEntity);

struct MappingRecord;
int materialAttachToEntity(const tvdsName* entity, const MappingRecord* mapping);
int materialAttachToLayer(const char* layer, const char* material);
int materialDetachFromLayer(const char* layer);
tvResbuf* materialTcisOf(const char* material);
tvResbuf* materialLayersOf(const char* material);

int materialSelectAttach(tvdsName* set);
int materialSelectByPick(tvdsName* set);
int materialSelectDetach(tvdsName* set);
MaterialEntry* materialOfPickedEntity(const tvdsName* entity, const tvResbuf* containers, int* kind, int* colour,
                                      char* layer);
MaterialEntry* pickEntityNested(int* kind, int* colour, char* layer);

// Layer names as the resolution hands them out: at most 32 characters.
inline constexpr std::size_t layerNameSize = 33;
