// The stubbed kit modules. They answer "not available" (6), or "not
// supported" (0x80002) for the stubbed table formats, so that a caller that
// reaches one fails cleanly and reports it.
#include "kit/tables/kit_stubs.h"

#include <cstring>

#include "kit/core/system/status.h"
#include "kit/tables/formats.h"
#include "kit/tables/table_status.h"

int32_t ldRender(VlContext*, int32_t, VlRenderer**, void*, VlRenderView*, VlCamera*, TableCache*, const char*)
{
    return kVlNotAvailable;
}

int32_t rtRender(VlContext*, int32_t, VlRenderer**, void*, VlRenderView*, VlCamera*, TableCache*, const char*)
{
    return kVlNotAvailable;
}

int32_t obRender(VlContext*, int32_t, VlRenderer**, void*, VlRenderView*, VlCamera*, TableCache*, const char*)
{
    return kVlNotAvailable;
}

int32_t oglRender(VlContext*, int32_t, VlRenderer**, void*, VlRenderView*, VlCamera*, TableCache*, const char*)
{
    return kVlNotAvailable;
}

int32_t rtlProc(VlContext*, const char*, ProcInstance*) { return kVlNotAvailable; }

int32_t gifRegister(Table*) { return kTblUnsupported; }

int32_t tiffRegister(Table*) { return kTblUnsupported; }

int32_t gifRecognise(const char*, const char*) { return 0; }

int32_t tiffRecognise(const char*, const char*) { return 0; }

int32_t vlStubVer(ModuleVersionRecord* record) { return vlTableVer(record); }

static int32_t stubbedOut(ModuleVersionRecord* record)
{
    std::memset(record, 0, sizeof(*record));
    record->major = record->minor = record->patch = 0xFFFF;
    std::memcpy(record->date, "00/00/00", 9);
    std::strcpy(record->text, "Stubbed Out");
    return 0;
}

int32_t vlTbXFmtVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
int32_t vlTbXIntVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
int32_t vlSdwVolVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
int32_t vlScanLnVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
int32_t vlRenderVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
int32_t vlLnDrawVerS(ModuleVersionRecord* r) { return stubbedOut(r); }
