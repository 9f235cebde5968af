// Kit modules this build carries only as stubs: four renderer back ends, the
// line-draw and OpenGL slots of the polygon class, the hook for procedure
// names that are not built in, and the version records of the stubbed
// modules. The GIF and TIFF table formats are stubs of the registry.
#pragma once

#include <cstdint>

#include "kit/tables/table.h"

struct VlContext;
struct VlRenderer;
struct VlRenderView;
struct VlCamera;
struct TableCache;
struct ProcInstance;

// Renderer kinds 0 (line drawing), 4 (ray tracing), 11 (objects) and 12
// (OpenGL): each answers 6 and makes nothing.
int32_t ldRender(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view, VlCamera* camera,
                 TableCache* appCache, const char* options);
int32_t rtRender(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view, VlCamera* camera,
                 TableCache* appCache, const char* options);
int32_t obRender(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view, VlCamera* camera,
                 TableCache* appCache, const char* options);
int32_t oglRender(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view, VlCamera* camera,
                  TableCache* appCache, const char* options);

// Procedure names that are not built in: answers 6, the instance untouched.
int32_t rtlProc(VlContext* ctx, const char* name, ProcInstance* instance);

int32_t vlStubVer(ModuleVersionRecord* record);
int32_t vlTbXFmtVerS(ModuleVersionRecord* record);
int32_t vlTbXIntVerS(ModuleVersionRecord* record);
int32_t vlSdwVolVerS(ModuleVersionRecord* record);
int32_t vlScanLnVerS(ModuleVersionRecord* record);
int32_t vlRenderVerS(ModuleVersionRecord* record);
int32_t vlLnDrawVerS(ModuleVersionRecord* record);
