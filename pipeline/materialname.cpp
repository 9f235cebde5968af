/*
 * Renames the material entry bound to a handle, keeping the names in the entry and its record
 * equal.
 */
#include "pipeline/materialname.h"

#include <strings.h>

#include <cstring>

#include "drawingdata/materialentry.h"
#include "shell/memory.h"

int materialNameCompare(const char* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return 0;
    MaterialEntry* list = materialGlobals().list;
    // The whole list is checked before anything changes. The entry's own name is no conflict, so a
    // change of case alone goes through.
    for (const MaterialEntry* e = list; e != nullptr; e = e->next)
        if (strcasecmp(e->name, name) == 0 && (e->handle == nullptr || std::strcmp(e->handle, handle) != 0))
            return 0;
    for (MaterialEntry* e = list; e != nullptr; e = e->next)
        if (e->handle != nullptr && std::strcmp(e->handle, handle) == 0) {
            materialEntrySetName(e, name);
            if (e->record != nullptr)
                strReplace(&e->record->name, e->name);
            return 1;
        }
    return 0;
}
