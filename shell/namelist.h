// Name lists: the module's lists of lights and scenes by name, kept as one
// result-buffer chain of pairs of texts (5005): the name, then its value (the
// record entity's handle). Pairs stay in ascending byte order of the names;
// a name equal to others is put next to them.
#pragma once

#include "tv/tvcore.h"

// Inserts the pair in name order; answers its name item.
tvResbuf* nameListAdd(tvResbuf** list, const char* name, const char* value);
// The pair of a record entity: its first extended-data text (1000) and its
// handle (5). Null, and nothing added, when the entity list lacks either.
tvResbuf* nameListAddRecord(tvResbuf** list, const tvResbuf* entity);
// Gives the pair with that value the new name and moves it to its place in
// name order; answers its name item. No pair with the value: message 13/1
// with the value, null.
tvResbuf* nameListSet(tvResbuf** list, const char* name, const char* value);
// Removes the pair of that name and answers 1; a missing name is an
// internal error (message 13/2 with the name).
int nameListRemoveOrFail(tvResbuf** list, const char* name);
// Removes the pair of that name: the host's release status; 0 for an empty
// list, and 0 after message 13/2 for a missing name.
int nameListRemove(tvResbuf** list, const char* name);
// The name item of the first pair with that name, or with that value;
// null when none.
tvResbuf* nameListFind(tvResbuf* list, const char* name);
tvResbuf* nameListFindValue(tvResbuf* list, const char* value);
const tvResbuf* nameListFind(const tvResbuf* list, const char* name);
const tvResbuf* nameListFindValue(const tvResbuf* list, const char* value);
// The next pair's name item after a pair's, null at the end.
const tvResbuf* nameListNext(const tvResbuf* pair);
tvResbuf* nameListNext(tvResbuf* pair);
// The value (handle) of a pair whose name item is given; "" for none.
const char* nameListValue(const tvResbuf* pair);

// Removes the first pair with that value: 1, or 0 when there is none.
int nameListRemoveValue(tvResbuf** list, const char* value);

// Hands copies of the names, in list order, back as the running function's
// value (during a programmatic call, into its result slot); an empty list
// gives nil. TV_NONE, or TV_ERROR when the host refused the value.
int returnNameList(const tvResbuf* list);
