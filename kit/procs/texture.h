// The texture procedure's slots that the opacity procedure reuses: opacity
// is a texture whose colour is reduced to one value per sample.
#pragma once

#include "kit/procs/proc.h"

int32_t textureCreate(ProcInstance* p);
int32_t texturePostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType);
int32_t texturePrepare(ProcInstance* p, uint32_t renderFlags);
int32_t textureExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count);
int32_t textureDestroy(ProcInstance* p);
// Sets the output variant ("blend"), which opacity defaults to 0.
void textureSetBlend(ProcInstance* p, uint8_t blend);
