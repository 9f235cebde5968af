// Fails every test that leaves kit memory allocated: the kit's running byte
// count must be where it was when the test started. Linked into every kit
// test program; it registers itself before main runs.
#include <gtest/gtest.h>

#include "kit/core/system/memory.h"

namespace {

class KitLeakCheck : public ::testing::EmptyTestEventListener {
    int64_t atStart_ = 0;

    void OnTestStart(const ::testing::TestInfo&) override { atStart_ = vlBytesInUse(); }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        int64_t now = vlBytesInUse();
        if (now != atStart_) {
            // A failure raised here still belongs to the test that just ended.
            ADD_FAILURE() << "kit memory leaked by " << info.test_suite_name() << "." << info.name() << ": "
                          << (now - atStart_) << " bytes still in use";
        }
    }
};

struct Registrar {
    Registrar() { ::testing::UnitTest::GetInstance()->listeners().Append(new KitLeakCheck); }
};

Registrar gRegistrar;

}  // namespace
