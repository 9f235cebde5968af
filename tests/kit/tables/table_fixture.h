// Small fixtures for the table tests: a context that carries only the format
// registry, memory tables of a given shape, and files in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kit/core/system/memory.h"
#include "kit/tables/context.h"
#include "kit/tables/registry.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"

// A kit context with its registry and nothing else: enough for tables.
struct RegistryContext {
    VlContext ctx{};
    RegistryContext() { registryInit(&ctx); }
    ~RegistryContext() { registryFree(&ctx); }
};

// A memory table of the given type and sizes with a zeroed texel block (run
// tables also get their run index).
inline Table* makeMemoryTable(VlContext* ctx, int32_t type, int32_t width, int32_t height)
{
    Table* t = nullptr;
    EXPECT_EQ(newTable(&t, ctx, kTblMemory), 0);
    t->type = type;
    t->bytesPerTexel = ctx->bytesPerTexel[type];
    t->dims = height > 0 ? 1 : 0;
    t->kind = height > 0 ? kTblLayout2D : kTblLayout1D;
    t->sizes[0] = width;
    t->sizes[1] = height > 0 ? height : 0;
    size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height > 0 ? height : 1);
    size_t bytes = texels * static_cast<size_t>(t->bytesPerTexel);
    t->texels = static_cast<uint8_t*>(getBytes(bytes));
    std::memset(t->texels, 0, bytes);
    if (type == kTblTypeRun) {
        size_t words = static_cast<size_t>(runIndexWords(t->sizes[1] ? t->sizes[1] : 1));
        t->runIndex = static_cast<uint32_t*>(getBytes(words * 4));
        std::memset(t->runIndex, 0, words * 4);
    }
    return t;
}

// A scratch folder removed with the fixture.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        path =
            std::filesystem::temp_directory_path() / ("tvkit-tables-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string at(const std::string& name) const { return (path / name).string(); }
};
