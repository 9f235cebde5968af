/*
 * Writes constant version data into a record the caller owns and must not pass as null.
 */
#include "kit/core/system/version.h"

#include <cstring>

#include "kit/tables/table.h"

int32_t vlSystemVer(ModuleVersionRecord* record)
{
    record->major = 2;
    record->minor = 8;
    record->patch = 1;
    std::memset(record->date, 0, sizeof record->date);
    std::memset(record->text, 0, sizeof record->text);
    return 0;
}
