// The material record: the full description of a material that renderers,
// dialogs and the mesh exchange work with. Named channels with values,
// colours and up to two map layers each; a map is a bitmap with its
// placement or a procedural texture kept as a parameter block. Every
// text, layer, slot and block belongs to exactly one record and copies are
// deep. The stored form is materialxdata.h's; the list of the drawing's
// materials is materialentry.h's.
#pragma once

#include <cstddef>
#include <cstdint>

// Channel bits of a record's flags.
enum MaterialChannelBit {
    channelAmbient = 1 << 0,
    channelDiffuse = 1 << 1,
    channelSpecular = 1 << 2,
    channelOpacity = 1 << 3,
    channelGeneral = 1 << 4,
    channelShininess = 1 << 5,
    channelBump = 1 << 6,
    channelExtraColour = 1 << 7,
    channelReflection = 1 << 8,
    channelRefraction = 1 << 9,
};

// Option flags of a material: the ambient and the specular colour follow
// the diffuse colour.
enum MaterialLockBit {
    lockAmbient = 1 << 0,
    lockSpecular = 1 << 1,
};

// A reflection mode bit: the ray tracer mirrors.
inline constexpr std::int32_t reflectionMirrorBit = 1 << 2;
// The refraction mode of a refracting material.
inline constexpr std::int32_t refractionModeOn = 3;

struct ProcExtEntry {
    ProcExtEntry* next;
    char* kindName;  // "GRANITE", "MARBLE", "WOOD" or another kind
    std::int16_t size;
    unsigned char* block;  // size bytes, owned
};

struct AxisPlacement {
    float tileSize;  // the scale the getters hand out is its reciprocal
    float offset;
    std::int32_t mode;
};

struct BitmapInfo {
    std::int32_t word1;
    std::int32_t word2;
    std::int16_t short1;
    std::int16_t short2;
    std::int16_t short3;
    float value;
    std::int32_t unstored;  // neither stored nor copied
};

enum MapSlotKind {
    mapSlotEmpty = 0,
    mapSlotBitmap = 1,
    mapSlotProcedural = 2,
};

// Placement flags of a bitmap slot.
enum MapPlacementFlag {
    mapFlagTile = 1 << 0,
    mapFlagMirror = 1 << 1,
};

struct BitmapSlot {
    char* fileName;
    BitmapInfo* info;
    std::int32_t infoWord;
    std::uint8_t modeA;
    std::uint8_t modeB;
    ProcExtEntry* extensions;
    AxisPlacement u;
    AxisPlacement v;
    float rotation;
    std::int32_t flags;
};

struct ProceduralSlot {
    char* className;
    ProcExtEntry* extensions;
};

// A slot's data is that of its kind; the other part stays zero.
struct MapSlot {
    std::int32_t kind;
    BitmapSlot bitmap;
    ProceduralSlot procedural;
};

struct MapLayer {
    MapSlot main;
    MapSlot* second;
};

struct ColourLayer {
    float colour[3];  // (-1, -1, -1): the entity's colour is taken
    float value;
    char* name;
    float nameWeight;
    MapLayer* map1;
    float blend1;
    MapLayer* map2;
    float blend2;
};

struct ValueLayer {
    float value;
    float factor;
    char* name;
    float nameWeight;
    MapLayer* map1;
    float blend1;
    MapLayer* map2;
    float blend2;
};

enum ChannelValueKind {
    channelKindNone = 0,
    channelKindValue = 1,
    channelKindColour = 3,
};

// The layer of the kind; the other stays zero.
struct ChannelValue {
    std::int32_t kind;
    ValueLayer valueLayer;
    ColourLayer colourLayer;
};

struct OpacityChannel {
    std::int32_t mode;
    ChannelValue value;
    float values[3];
};

struct BumpChannel {
    std::int32_t mode;
    float blend1;
    MapLayer* map1;
    float amount;
    MapLayer* map2;
    float blend2;
};

struct ExtraColourChannel {
    float value;
    ColourLayer layer;
};

struct ReflectionChannel {
    std::int32_t mode;
    ChannelValue value;
    float blend;
    MapLayer* map;
    float matrix[3][3];
};

struct RefractionChannel {
    std::int32_t mode;
    float values[2];
    ChannelValue value;  // its value is the index of refraction
    std::int16_t word;
    float value2;
    MapLayer* map;
};

// Also the head of an entity's mapping record.
struct OptionBlock {
    std::int32_t flags;
    std::int16_t wordA;
    std::int16_t wordB;
    std::int16_t quad[3];
    float quadValue;
    std::int16_t wordC;
    std::int16_t wordD;
    ProcExtEntry* extensions;
};

inline constexpr int materialExtraValueCount = 8;

struct MaterialRecord {
    char* name;
    char* version;
    char* note;
    std::int32_t reserved;
    std::int32_t flags;
    ColourLayer ambient;
    ColourLayer diffuse;
    ColourLayer specular;
    OpacityChannel opacity;
    ValueLayer general;
    ValueLayer shininess;
    BumpChannel bump;
    ExtraColourChannel extraColour;
    ReflectionChannel reflection;
    RefractionChannel refraction;
    ProcExtEntry* extensions;
    OptionBlock options;
    float extraValues[materialExtraValueCount];
};

// The class of the built-in procedural textures.
inline constexpr const char* builtinTextureClass = "VXR_MATERIAL";
// The storage form of every record this module makes or reads.
inline constexpr const char* materialStorageForm = "2";

// Record life.
MaterialRecord* materialRecordNew();
MaterialRecord* materialSetDefaults(MaterialRecord* record);
MaterialRecord* materialRecordDup(const MaterialRecord* record);
void materialBodyClear(MaterialRecord* record);
void materialAuxBlockFree(OptionBlock* options);
void materialRecordRelease(MaterialRecord** record);
// A zero-filled block of module memory.
void* zeroAlloc(std::size_t size);

// Parts of a record, released and copied as the record does.
void channelValueRelease(ChannelValue* value);
void channelValueCopy(ChannelValue* to, const ChannelValue* from);
void colourLayerRelease(ColourLayer* layer);
void valueLayerRelease(ValueLayer* layer);
void mapSlotRelease(MapSlot* slot);
void mapLayerRelease(MapLayer* layer);
// Releases the layer the pointer holds and frees it; nothing for null.
void matFreeHandle(MapLayer** layer);
MapLayer* mapLayerDup(const MapLayer* layer);
void procExtListFree(ProcExtEntry** list);
ProcExtEntry* procExtListDup(const ProcExtEntry* list);
void optionBlockCopy(OptionBlock* to, const OptionBlock* from);
void optionBlockDefaults(OptionBlock* options);

// Setters; each sets its channel's flag bit.
void materialSetAmbient(MaterialRecord* record, const float colour[3], float value);
void materialSetDiffuse(MaterialRecord* record, const float colour[3], float value);
void materialSetSpecular(MaterialRecord* record, const float colour[3], float value);
void materialSetOpacity(MaterialRecord* record, float opacity);
void materialSetTransparency(float transparency, MaterialRecord* record);
void materialSetGeneral(MaterialRecord* record, float value);
void materialSetShininess(MaterialRecord* record, float value);
void materialSetRefraction(MaterialRecord* record, float index);
void materialSetDiffuseMap(MaterialRecord* record, const char* fileName, float blend);
void materialSetOpacityMap(MaterialRecord* record, const char* fileName, float blend);
void materialLockAmbient(MaterialRecord* record, int on);
void materialLockSpecular(MaterialRecord* record, int on);
// The version text becomes "2".
void matSetTag2(MaterialRecord* record);
void mapLayerSet(MapSlot* slot, const char* fileName, std::int32_t infoWord, int modeA, int modeB);
void procExtListAdd(MapSlot* slot, const char* className, ProcExtEntry* entry);
ProcExtEntry* procExtEntryNew(const char* kindName, int size, const void* block);
void layerElementSet(AxisPlacement* placement, float tileSize, float offset, std::int32_t mode);
void mapLayerSetBitmap(float value, ChannelValue* channel);
void mapLayerSetUv(MapLayer* layer, float blend, ChannelValue* channel);
void vec3Copy(float to[3], const float from[3]);
void vec3FromDoubles(float to[3], double x, double y, double z);

// Getters.
void materialAmbientColor(const MaterialRecord* record, double rgb[3]);
void materialDiffuseColor(const MaterialRecord* record, double rgb[3]);
void materialSpecularColor(const MaterialRecord* record, double rgb[3]);
double materialAmbientFactor(const MaterialRecord* record);
double materialDiffuseFactor(const MaterialRecord* record);
double materialSpecularFactor(const MaterialRecord* record);
double materialDiffuseBlend(const MaterialRecord* record);
double materialShininess(const MaterialRecord* record);
double materialTransparency(const MaterialRecord* record);
double materialOpacityBlend(const MaterialRecord* record);
double materialRefractionValue(const MaterialRecord* record);
double materialReflectionBlend(const MaterialRecord* record);
int materialMirrorFlag(const MaterialRecord* record);
double materialBumpAmount(const MaterialRecord* record);
// The first map of a value or colour channel, else null.
MapLayer* mapLayerBlend(const ChannelValue* channel);
// The file name of a bitmap slot (null, or an empty text, otherwise).
const char* mapLayerBitmapRecord(const MapSlot* slot);
const char* mapLayerBitmapName(const MapSlot* slot);
void mapLayerScale(const MapSlot* slot, double scale[2]);
void mapLayerOffset(const MapSlot* slot, double offset[2]);
double mapLayerRotation(const MapSlot* slot);
int mapLayerTileFlag(const MapSlot* slot);
int mapLayerMirrorFlag(const MapSlot* slot);
int mapLayerIsDecal(const MapSlot* slot);
// Channel bit 2, 8 or 64: the channel is on and one of its maps holds a
// bitmap.
int materialHasBitmapMap(const MaterialRecord* record, int channelBit);
int isColorUnset(const float colour[3]);
// 0 STANDARD, 1 GRANITE, 2 MARBLE, 3 WOOD, 4 another word, -1 for null;
// the word is upper-cased in place.
int materialKindIndex(char* kind);
// 1 granite, 2 marble, 3 wood, 0 standard.
int materialProcKind(const MaterialRecord* record);
// The entry of that kind when the slot is procedural of that class.
ProcExtEntry* materialProcExtFind(const MapSlot* slot, const char* className, const char* kindName);

// The layer colour for the basic renderer: value x colour, or value x the
// fallback for an unset colour (a green-grey when the fallback is unset
// too), clamped to 0..1. The usage record's fourth word gets bit 0 when
// the entity's colour was used.
void materialColorResolve(double out[3], const float colour[3], double value, const double fallback[3],
                          std::int32_t* usage);
// Ambient, diffuse and specular colours and the shininess, ten floats: 0,
// or -1 for a null record or a procedural block that cannot be had.
int materialBasicColors(const MaterialRecord* record, double r, double g, double b, float out[10]);
