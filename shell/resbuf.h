// Finding, replacing and releasing items of the host's result-buffer lists.
// A link is the pointer that leads to an item: the list head itself, or the
// next field of the item before it, so an item can be unlinked in place.
#pragma once

#include "tv/tvcore.h"
#include "tv/tvut.h"

// The first item with the code; null when none. A null list is internal
// error "1001".
tvResbuf* rbFindCode(int code, tvResbuf* list);
const tvResbuf* rbFindCode(int code, const tvResbuf* list);

// The link that leads to the first item with the code; null when none. A
// null list (or no head) is internal error "1000".
tvResbuf** rbFindCodeRef(int code, tvResbuf** head);

// Puts the single item in the place of the item the link leads to, which is
// released alone; the rest of the list stays. Answers the item. A null item
// (the host was short of memory) leaves the list as it was.
tvResbuf* rbReplaceLink(tvResbuf** link, tvResbuf* item);

// rbReplaceLink with a new item (type, value); the value as tvutBuildList
// takes it (double, const double*, int for 16-bit codes, long for 32-bit
// codes, const char*, const tvdsName*).
template <class V> tvResbuf* rbReplaceNext(tvResbuf** link, int type, V value)
{
    return rbReplaceLink(link, tvutBuildList(type, value, 0));
}

// Releases the list and leaves the pointer null: the host's release status,
// or TV_NONE when there was no list.
int rbReleaseNull(tvResbuf** list);

// Hands the list back as the running function's value (nil when empty), or
// during a programmatic call into its result slot; the list is taken
// over. TV_NONE, or refused when the host did not take the value.
int returnValueList(tvResbuf* list, int refused);
