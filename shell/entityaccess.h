// Opening the drawing's entities through the host's database objects, and
// the small entity edits built on it: extended data stored, texts replaced,
// entities that cannot be written dropped from a selection.
#pragma once

#include "tv/tvcore.h"
#include "tv/tvdb.h"

// The entity of the name opened for read or write; the caller closes it.
// Null after message 18/5 (no object of that name) or 18/4 (not opened, or
// not an entity, which is closed again) with the host's text for the status.
TvDbEntity* openObjectByName(const tvdsName* entity, bool forWrite);

// True when the entity can be opened for write (it is closed again).
bool isEntityWritable(const tvdsName* entity);

// Removes from the set every entity that cannot be opened for write; the
// set's length before, or the host's status when the length is not known.
int dropUnwritableEntities(const tvdsName* set);

// Stores the extended data that follow the (-3) marker of an entity list in
// the entity its (-1) item names. TV_NORMAL, or TV_ERROR when either item is
// missing, the entity cannot be opened for write or the host refuses.
int setEntityXData(const tvResbuf* entityList);

// Replaces the entity's text (group 1) and writes it back, then moves the
// name on to the entity that follows it in the drawing. 1, or 0 when the
// entity cannot be read or the host refuses the write (its error reported).
// An entity without a text is left as it is.
int entitySetText(tvdsName* entity, const char* text);
