// Registrars of the table file formats whose readers and writers this build
// does not carry yet: the kit table file, BMP, TGA and PIX, and the
// description of a table file, which needs them. Each answers
// "not supported" (0x80002), so opening a file of the format fails cleanly;
// a format's own file takes its registrar out of here when it lands.
#include "kit/tables/formats.h"
#include "kit/tables/registry.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

int32_t vxrRegister(Table*) { return kTblUnsupported; }

int32_t bmpRegister(Table*) { return kTblUnsupported; }

int32_t tgaRegister(Table*) { return kTblUnsupported; }

int32_t pixRegister(Table*) { return kTblUnsupported; }

// A file is found and its format named, but no format can read it yet.
int32_t statsTable(const char* searchPath, const char* fileName, VlContext* ctx, TableStats*, char*, size_t,
                   const char* options)
{
    int32_t index = -1;
    int32_t status = findTableFormat(searchPath, fileName, ctx, &index, options);
    return status ? status : kTblUnsupported;
}
