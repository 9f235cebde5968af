// The registrars and recognisers of the built-in table formats, in registry
// order: the kit table file (eight file types), BMP, TGA, GIF and TIFF (both
// carried as stubs) and PIX.
#pragma once

#include <cstdint>

struct Table;

int32_t vxrRegister(Table* table);
int32_t bmpRegister(Table* table);
int32_t tgaRegister(Table* table);
int32_t gifRegister(Table* table);
int32_t tiffRegister(Table* table);
int32_t pixRegister(Table* table);

int32_t vxrIsRuns(const char* searchPath, const char* fileName);
int32_t vxrIsImage(const char* searchPath, const char* fileName);
int32_t vxrIsMip22(const char* searchPath, const char* fileName);
int32_t vxrIsMip28(const char* searchPath, const char* fileName);
int32_t vxrIsMipBump(const char* searchPath, const char* fileName);
int32_t vxrIs1DByte(const char* searchPath, const char* fileName);
int32_t vxrIs1D(const char* searchPath, const char* fileName);
int32_t vxrIsDepth(const char* searchPath, const char* fileName);
int32_t bmpRecognise(const char* searchPath, const char* fileName);
int32_t tgaRecognise(const char* searchPath, const char* fileName);
int32_t gifRecognise(const char* searchPath, const char* fileName);
int32_t tiffRecognise(const char* searchPath, const char* fileName);
int32_t pixRecognise(const char* searchPath, const char* fileName);
