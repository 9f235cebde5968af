// The older shading product's blocks that the preparation converts: its
// lights (inserts of DIRECT, OVERHEAD and SH_SPOT without the module's
// data, or with data of an older format level), its shots (SHOT inserts
// that become scenes) and its cameras. They carry their values as
// attribute texts, read here in the attributes' order.
#pragma once

#include <cstddef>

#include "tv/tvcore.h"

// Names of the older product: 8 characters.
inline constexpr std::size_t olderNameSize = 9;

// The text of the entity (an attribute's value) in a buffer shared by every
// call, and the entity name moved on to the entity after it.
const char* attribTextNext(tvdsName* entity);
// True when the entity is an attribute (of the insert being walked).
bool isAttribute(const tvdsName* entity);
// A real read with "%lf" into value; a text that is no number, or is not
// finite, leaves value as it was. True when value was set.
bool readFiniteReal(const char* text, double* value);
// Up to three reals separated by blanks or commas; each one read and finite
// replaces its value.
void readFiniteReals(const char* text, double values[3]);
// A name cut to 8 characters and upper-cased.
void olderNameCopy(char* out, const char* text);
// The insert's point (group 10) in the world.
void insertPointInWorld(const tvdsName* entity, const tvResbuf* list, double out[3]);

// Converts the light inserts of the set, from the last to the first. A
// host refusal ends the call (89/20).
void umbrixLightsConvert(const tvdsName* lights);
// The SHOT inserts of the set become scenes; every shot is read and
// checked before any scene is made or insert erased, so that a refusal
// (89/12, "1018") loses nothing.
void umbrixShotsConvert(const tvdsName* shots);
