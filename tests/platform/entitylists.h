// Small helpers of the platform tests for the lists the host hands out:
// a list released at the end of its scope, a group of a list, entity
// makes in one call.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tv/tvdb.h"
#include "tv/tvut.h"

namespace testlists {

struct List {
    tvResbuf* rb = nullptr;
    explicit List(tvResbuf* list) : rb(list) {}
    ~List() { tvutRelRb(rb); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
};

// The first item of the code, or null.
inline const tvResbuf* group(const tvResbuf* list, int code)
{
    for (; list; list = list->next)
        if (list->code == code)
            return list;
    return nullptr;
}

inline std::string text(const tvResbuf* list, int code)
{
    const tvResbuf* g = group(list, code);
    return g && g->value.text ? g->value.text : std::string();
}

inline std::string handleOf(const tvdsName& name)
{
    List list(tvdbEntGet(&name));
    return text(list.rb, 5);
}

// An entity make of a list built for it, the list released.
inline int make(tvResbuf* list)
{
    int status = tvdbEntMake(list);
    tvutRelRb(list);
    return status;
}

inline tvdsName last()
{
    tvdsName n{};
    EXPECT_EQ(tvdbEntLast(&n), TV_NORMAL);
    return n;
}

}  // namespace testlists
