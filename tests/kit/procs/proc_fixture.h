// A small world for procedure tests: a kit context whose error callback
// records what it is told, a render context with a table cache and a bare
// renderer record (for its option flags), and procedure lists made from
// descriptor strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/procs/params.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"
#include "kit/tables/table_cache.h"

struct ErrorLog {
    static std::vector<int32_t>& codes()
    {
        static std::vector<int32_t> c;
        return c;
    }
    static int32_t& answer()
    {
        static int32_t a = 0;
        return a;
    }
    static int32_t callback(int32_t code, int32_t)
    {
        codes().push_back(code);
        return answer();
    }
};

struct ProcWorld : ::testing::Test {
    VlContext* kit = nullptr;
    std::unique_ptr<VlRenderer> renderer = std::make_unique<VlRenderer>();
    RenderContext* rc = nullptr;
    std::vector<ProcList*> lists;

    void SetUp() override
    {
        ASSERT_EQ(createKitContext(&kit), 0);
        ErrorLog::codes().clear();
        ErrorLog::answer() = 0;
        kit->errorCallback = ErrorLog::callback;
        std::memset(static_cast<void*>(renderer.get()), 0, sizeof(VlRenderer));
        rc = &renderer->rc;
        rc->kit = kit;
        rc->renderer = renderer.get();
        rc->rayTreeDepth = 4;
        ASSERT_EQ(createTableCache(&rc->tableCache), 0);
    }

    void TearDown() override
    {
        for (ProcList* l : lists)
            vlRelease(l);
        destroyTableCache(rc->tableCache);
        destroyKitContext(kit);
    }

    // A list of the descriptors (null for an entry without one), held by the
    // fixture; groups as given.
    ProcList* list(std::initializer_list<const char*> descs, std::initializer_list<uint16_t> groups = {})
    {
        std::vector<char*> copies;
        for (const char* d : descs)
            copies.push_back(d ? newProcDesc(d) : nullptr);
        std::vector<uint16_t> g(groups);
        ProcList* l = newProcListFromDescs(copies.data(),
                                           static_cast<int32_t>(copies.size()),
                                           g.empty() ? nullptr : g.data(),
                                           static_cast<int32_t>(g.size()));
        EXPECT_NE(l, nullptr);
        vlRef(l);
        lists.push_back(l);
        return l;
    }

    // The instance of entry i (group 0), and the status of making it.
    ProcInstance* proc(ProcList* l, int32_t i, int32_t* status = nullptr, uint16_t group = 0)
    {
        uint32_t mask = 0;
        ProcInstance* p = nullptr;
        int32_t s = getProcByIdx(l, rc, group, i, &mask, &p);
        if (status)
            *status = s;
        return p;
    }

    // One procedure from one descriptor; expects success.
    ProcInstance* one(const char* desc)
    {
        int32_t status = -1;
        ProcInstance* p = proc(list({desc}), 0, &status);
        EXPECT_EQ(status, 0) << desc;
        return p;
    }
};

// The entry of the named parameter, or null.
inline ParamEntry* param(ProcInstance* p, const char* name)
{
    for (ParamEntry* e = p->params; e && e->name; ++e)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

inline const float* floats(ProcInstance* p, const char* name)
{
    ParamEntry* e = param(p, name);
    return e && e->holder ? static_cast<const float*>(e->holder->value) : nullptr;
}

// A block shading context for 32 samples on the world's render context, and
// an output array whose unwritten values stay -7.
struct ContextWorld : ProcWorld {
    VlShdrContext* sc = nullptr;
    float out[32 * 8];

    void SetUp() override
    {
        ProcWorld::SetUp();
        sc = newShdrContext(32);
        ASSERT_NE(sc, nullptr);
        sc->renderContext = rc;
        for (float& v : out)
            v = -7.0f;
    }
    void TearDown() override
    {
        freeShdrContext(sc);
        ProcWorld::TearDown();
    }
};
