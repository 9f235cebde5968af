// Small readers of the entity lists the render data take from the drawing:
// an entity's own groups (before its extended data), the start of its
// LMV_RENDER data, and items taken one after the other where a layout
// says they stand. Lists from the drawing may be damaged, so every reader
// answers null where the item is not there.
#pragma once

#include "tv/tvcore.h"

// The item's text, "" for none.
const char* itemText(const tvResbuf* item);
// The first of the entity's own groups with the code (the extended data
// are not looked at); null when none.
const tvResbuf* entityGroup(const tvResbuf* list, int code);
// The item after item when it has the code; null otherwise.
const tvResbuf* nextWithCode(const tvResbuf* item, int code);
// The item after item when it is the brace ("{" or "}"); null otherwise.
const tvResbuf* nextBrace(const tvResbuf* item, const char* brace);
// The (1001 "LMV_RENDER") item of an entity list or of extended data (a
// list from the -3 item); null when there is none.
const tvResbuf* renderDataOf(const tvResbuf* list);
