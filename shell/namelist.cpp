/*
 * Keeps a sorted, singly linked chain in which items alternate between a name and its value, so
 * each walk moves two items at a time. Lookups go through findPair, which answers the link leading
 * to a pair rather than the pair itself; unlinkPair can then take out the first pair like any
 * other. Additions and renames go through insertPair, which alone decides the order. The caller
 * owns the head pointer, and functions that may change the chain take its address.
 */
#include "shell/namelist.h"

#include <cstring>

#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Lets a missing item or a null text compare as an empty string, so the searches and the sorting
// never hand strcmp a null pointer.
const char* textOf(const tvResbuf* item)
{
    return item != nullptr && item->value.text != nullptr ? item->value.text : "";
}

bool sortsBefore(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// Links the pair (name item, value item) into the list in name order.
void insertPair(tvResbuf** list, tvResbuf* pair)
{
    // The pair must already consist of two linked items; whatever followed the second is
    // overwritten when the pair is linked in.
    tvResbuf* last = pair->next;
    if (*list == nullptr || sortsBefore(textOf(pair), textOf(*list))) {
        last->next = *list;
        *list = pair;
        return;
    }
    tvResbuf* at = *list;  // the name item of the pair reached
    // Stops before the first name that is not smaller. With A and C in the list, B stops at A and
    // goes in after A's value. A name equal to a later one lands before it, but one equal to the
    // head lands after the head.
    while (at->next != nullptr && at->next->next != nullptr && sortsBefore(textOf(at->next->next), textOf(pair)))
        at = at->next->next;
    tvResbuf* after = at->next != nullptr ? at->next : at;  // value item of the pair reached
    last->next = after->next;
    after->next = pair;
}

// The link leading to the pair whose item at offset (0 the name, 1 the
// value) has the text; null when none.
tvResbuf** findPair(tvResbuf** list, int offset, const char* text)
{
    if (list == nullptr)
        return nullptr;
    // A single item left over at the end is not a pair and is never matched.
    for (tvResbuf** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next->next) {
        const tvResbuf* item = offset == 0 ? *link : (*link)->next;
        if (std::strcmp(textOf(item), text != nullptr ? text : "") == 0)
            return link;
    }
    return nullptr;
}

// Unlinks the pair the link leads to and answers it (two items).
tvResbuf* unlinkPair(tvResbuf** link)
{
    tvResbuf* pair = *link;
    *link = pair->next->next;
    // Ends the pair's own chain; otherwise releasing the pair would take the rest of the list with
    // it.
    pair->next->next = nullptr;
    return pair;
}

}  // namespace

tvResbuf* nameListFind(tvResbuf* list, const char* name)
{
    // The link may point at this function's own parameter, so it is followed before returning and
    // never handed out.
    tvResbuf** link = findPair(&list, 0, name);
    return link != nullptr ? *link : nullptr;
}

tvResbuf* nameListFindValue(tvResbuf* list, const char* value)
{
    tvResbuf** link = findPair(&list, 1, value);
    return link != nullptr ? *link : nullptr;
}

const tvResbuf* nameListFind(const tvResbuf* list, const char* name)
{
    // The cast only reuses the search above, which changes nothing in the list.
    return nameListFind(const_cast<tvResbuf*>(list), name);
}

const tvResbuf* nameListFindValue(const tvResbuf* list, const char* value)
{
    return nameListFindValue(const_cast<tvResbuf*>(list), value);
}

tvResbuf* nameListNext(tvResbuf* pair) { return pair != nullptr && pair->next != nullptr ? pair->next->next : nullptr; }

const tvResbuf* nameListNext(const tvResbuf* pair) { return nameListNext(const_cast<tvResbuf*>(pair)); }

const char* nameListValue(const tvResbuf* pair) { return pair != nullptr ? textOf(pair->next) : ""; }

tvResbuf* nameListAdd(tvResbuf** list, const char* name, const char* value)
{
    if (list == nullptr)
        return nullptr;
    tvResbuf* pair = tvutBuildList(TVT_STR, name != nullptr ? name : "", TVT_STR, value != nullptr ? value : "", 0);
    if (pair == nullptr)
        return nullptr;
    insertPair(list, pair);
    return pair;
}

tvResbuf* nameListAddRecord(tvResbuf** list, const tvResbuf* entity)
{
    const tvResbuf* handle = nullptr;
    const tvResbuf* name = nullptr;
    bool inXData = false;
    for (const tvResbuf* item = entity; item != nullptr; item = item->next) {
        // Only a handle before the extended data counts, and only a string after its start; the
        // first such string ends the search.
        if (item->code == TVG_XDATA)
            inXData = true;
        else if (!inXData && item->code == TVG_HANDLE && handle == nullptr)
            handle = item;
        else if (inXData && item->code == TVG_XD_STRING) {
            name = item;
            break;
        }
    }
    if (name == nullptr || handle == nullptr)
        return nullptr;
    return nameListAdd(list, textOf(name), textOf(handle));
}

tvResbuf* nameListSet(tvResbuf** list, const char* name, const char* value)
{
    tvResbuf** link = findPair(list, 1, value);
    if (link == nullptr) {
        msgPrint(13, 1, value != nullptr ? value : "");
        return nullptr;
    }
    // Built before anything is unlinked, so a failure here leaves the list as it was.
    tvResbuf* renamed = tvutBuildList(TVT_STR, name != nullptr ? name : "", 0);
    if (renamed == nullptr)
        return nullptr;
    // Unlinked and put back, so that the list keeps its order.
    tvResbuf* pair = unlinkPair(link);
    // The value item moves over to the new name item. The old name item is cut off from it first,
    // so that the release frees that item alone; pointers to it are invalid afterwards.
    renamed->next = pair->next;
    pair->next = nullptr;
    tvutRelRb(pair);
    insertPair(list, renamed);
    return renamed;
}

int nameListRemoveOrFail(tvResbuf** list, const char* name)
{
    tvResbuf** link = findPair(list, 0, name);
    if (link == nullptr)
        reportInternalError(msgFormat(13, 2, name != nullptr ? name : "").c_str());
    tvutRelRb(unlinkPair(link));
    return 1;
}

int nameListRemove(tvResbuf** list, const char* name)
{
    // An empty list is answered quietly, without the message that a missing name prints.
    if (list == nullptr || *list == nullptr)
        return 0;
    tvResbuf** link = findPair(list, 0, name);
    if (link == nullptr) {
        msgPrint(13, 2, name != nullptr ? name : "");
        return 0;
    }
    return tvutRelRb(unlinkPair(link));
}

int nameListRemoveValue(tvResbuf** list, const char* value)
{
    tvResbuf** link = findPair(list, 1, value);
    if (link == nullptr)
        return 0;
    tvutRelRb(unlinkPair(link));
    return 1;
}

int returnNameList(const tvResbuf* list)
{
    tvResbuf* names = nullptr;
    tvResbuf** tail = &names;
    for (const tvResbuf* pair = list; pair != nullptr; pair = pair->next != nullptr ? pair->next->next : nullptr) {
        tvResbuf* copy = tvutBuildList(TVT_STR, textOf(pair), 0);
        if (copy == nullptr)
            break;
        *tail = copy;
        // The tail holds the address of the last next field, so copies are appended in list order
        // without a special case for the first.
        tail = &copy->next;
    }
    return returnValueList(names, TV_ERROR);
}
