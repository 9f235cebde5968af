// Mesh-file materials: lookup on 17 characters and the release of every
// owned part (the sanitizer build sees a part left behind).
#include <gtest/gtest.h>

#include <cstring>

#include "kltio/kltmaterial.h"
#include "shell/memory.h"

namespace {

template <class T> T* zeroed()
{
    void* p = rendMalloc(sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

KltMaterial* material(const char* name, bool full)
{
    KltMaterial* m = zeroed<KltMaterial>();
    std::strncpy(m->name, name, kltNameSize - 1);
    if (full) {
        m->mapsWithStrength[0] = zeroed<KltMapSlot>();
        m->mapsWithoutStrength[7] = zeroed<KltMapSlot>();
        m->recordA310 = zeroed<KltRecordA310>();
        m->rawBlocks[3] = zeroed<KltRawBlock>();
        m->rawBlocks[3]->length = 5;
        m->rawBlocks[3]->bytes = static_cast<std::uint8_t*>(rendMalloc(5));
        m->rawBlocks[14] = zeroed<KltRawBlock>();  // no bytes
        m->procedural = zeroed<KltProcedural>();
        m->procedural->granite = zeroed<KltGraniteParams>();
        m->procedural->wood = zeroed<KltWoodParams>();
    }
    return m;
}

TEST(KltMaterial, FindComparesSeventeenCharacters)
{
    KltMaterial* list = material("BRICK RED GLAZED", true);
    list->next = material("STEEL", false);
    list->next->next = material("STEEL", true);
    EXPECT_EQ(kltMaterialFind("STEEL", list), list->next);
    // The stored name holds 16 characters: a longer name matches on them
    // and its terminator position.
    EXPECT_EQ(kltMaterialFind("BRICK RED GLAZED", list), list);
    EXPECT_EQ(kltMaterialFind("BRICK RED GLAZEDX", list), nullptr) << "the 17th character is compared";
    EXPECT_EQ(kltMaterialFind("BRICK RED GLAZE", list), nullptr);
    EXPECT_EQ(kltMaterialFind(nullptr, list), nullptr);
    EXPECT_EQ(kltMaterialFind("STEEL", nullptr), nullptr);
    kltMaterialListFree(&list);
    EXPECT_EQ(list, nullptr);
    kltMaterialListFree(&list);
    kltMaterialListFree(nullptr);
}

TEST(KltMaterial, DifferencesAfterTheSeventeenthCharacterAreNotSeen)
{
    // A name of 17 or more characters cannot be stored whole; what the
    // stored name can hold is compared, and nothing after the 17th.
    KltMaterial* m = material("ABCDEFGHIJKLMNOP", false);
    char longer[40] = "ABCDEFGHIJKLMNOP";
    m->name[16] = 'Q';  // a record read with all 17 bytes used
    std::strcpy(longer, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(kltMaterialFind(longer, m), m);
    std::strcpy(longer, "ABCDEFGHIJKLMNOPQZZZZ");
    EXPECT_EQ(kltMaterialFind(longer, m), m);
    kltMaterialFree(m);
}

TEST(KltMaterial, Dot3)
{
    const double a[3] = {1, 2, 3}, b[3] = {-4, 0.5, 2};
    EXPECT_DOUBLE_EQ(dot3(a, b), -4 + 1 + 6);
}

}  // namespace
