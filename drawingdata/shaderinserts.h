// Named materials live in the drawing as inserts of the shader block
// RM_SDB, whose attributes describe the material in an older, shading
// language form (a surface shader name and attribute lists such as
// (11 "Ka" "0.7")), while the full record rides on the same insert as
// LMV_MATERIAL data. The block and its attributes, a new material's
// insert, the rewriting of the attributes at every save, the conversion
// of a drawing's shader inserts into material entries, the parsers of the
// attribute texts, and FINISH's entry.
#pragma once

#include <cstddef>

#include "drawingdata/materialentry.h"
#include "tv/tvcore.h"

inline constexpr const char* shaderBlock = "RM_SDB";
inline constexpr const char* shaderBlockFile = "rm_sdb.tvd";
inline constexpr int shaderAttributeCount = 23;

// The attributes an insert is converted from, as long as they are read.
struct ShaderInsertValues {
    char name[materialNameSize];
    char colourIndex[4];
    char colour[65];
    char surface[65];
    char surf1[257];
    char surf2[257];
};

// One item of an attribute list: (code "name" "value").
struct ShaderAttribute {
    int code;
    char* name;
    char* value;
    ShaderAttribute* next;
};

// 1 with the items in text order, or 0 when the text does not follow the
// grammar (nothing is handed out); a null or empty text gives none and 1.
int attributeListParse(const char* text, ShaderAttribute** list);
void attributeListFree(ShaderAttribute** list);
// The surface text "("name" "argument")": 0 with alert 79/2, 79/3 or 79/4;
// a text without "(" stays as it is (1); else the text becomes the shader
// name and *argument the argument (null when empty), which the caller
// frees; 1.
int surfaceTextParse(char* text, std::size_t size, char** argument);
// The entry's attribute list: Ka, Kd, Ks and the shininess of its
// roughness, as "(11 "Ka" "%g")...".
void shaderAttributeText(const MaterialEntry* entry, char* text, std::size_t size);
// Reads the "COLOR" text: three numbers, commas read as blanks; a missing
// one stays -1.
void shaderColourRead(const char* text, double colour[3]);

// The shader argument text of the last surface text parsed.
const char* shaderArgumentText();
void shaderArgumentClear();

void shaderBlockRefresh();
// Makes the shader insert of a new entry; false when the block cannot be
// defined or the insert made.
bool shaderInsertMake(MaterialEntry* entry);
int materialEntryAppend();
int materialEntryToShaderBlock(MaterialEntry* entry);
int materialGlobalStore();
int materialEntryCheckEntity(MaterialEntry* entry);
// Converts one shader insert from its attribute values and its list (with
// its LMV_MATERIAL data). The drawing's inserts are converted from the
// last to the first.
void shaderInsertConvert(const tvdsName* insert, const ShaderInsertValues& values, const tvResbuf* list);
void shaderInsertsConvertAll();
// Reads an insert's attributes in order, making NAME and TVRLCOLOR
// invisible; false when the insert cannot be read.
bool shaderInsertReadValues(const tvdsName* insert, ShaderInsertValues* values);

int cmdFinish(tvResbuf* args);
