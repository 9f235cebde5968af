/*
 * Walks the host's linked entity lists without changing or copying them, so the items and texts
 * returned live only as long as the list.
 */
#include "drawingdata/entitydata.h"

#include <cstring>

#include "drawingdata/settings.h"

const char* itemText(const tvResbuf* item)
{
    return item != nullptr && item->value.text != nullptr ? item->value.text : "";
}

const tvResbuf* entityGroup(const tvResbuf* list, int code)
{
    // Stopping at the extended data keeps a code there from being taken for one of the entity's
    // own.
    for (; list != nullptr && list->code != TVG_XDATA; list = list->next)
        if (list->code == code)
            return list;
    return nullptr;
}

const tvResbuf* nextWithCode(const tvResbuf* item, int code)
{
    return item != nullptr && item->next != nullptr && item->next->code == code ? item->next : nullptr;
}

const tvResbuf* nextBrace(const tvResbuf* item, const char* brace)
{
    const tvResbuf* next = nextWithCode(item, TVG_XD_CONTROL);
    return next != nullptr && std::strcmp(itemText(next), brace) == 0 ? next : nullptr;
}

const tvResbuf* renderDataOf(const tvResbuf* list)
{
    const tvResbuf* item = list;
    while (item != nullptr && item->code != TVG_XDATA)
        item = item->next;
    // Without a -3 item the search starts at the head, so a list already inside the extended data
    // works too.
    for (item = item != nullptr ? item->next : list; item != nullptr; item = item->next)
        if (item->code == TVG_XD_APP && std::strcmp(itemText(item), renderApp) == 0)
            return item;
    return nullptr;
}
