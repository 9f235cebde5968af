// The 31 built-in procedures: each is made by name with its slot set, its
// variable mask and output type, and its parameter defaults; names are
// exact.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "kit/procs/proc_template.h"
#include "proc_fixture.h"

namespace {

// Slot numbers as bits.
constexpr uint32_t S(int i) { return 1u << i; }
// Slots 0 to 4, or 0x1f. The sets below build on it, and a table row compares the whole set, so a
// procedure that fills one slot more or less fails its test.
constexpr uint32_t kBase = S(0) | S(1) | S(2) | S(3) | S(4);
constexpr uint32_t kSurface = kBase | S(11);
// Slot 6 is left out on purpose of the check: it must still hold the stub in a light.
constexpr uint32_t kSimpleLight = kBase | S(5) | S(7) | S(8) | S(9) | S(10);
constexpr uint32_t kShadowLight = kSimpleLight | S(12) | S(13) | S(14) | S(15) | S(16);

// One row of expectations for a procedure made from its bare name, without any parameter text.
struct Builtin {
    const char* name;
    uint16_t output;
    uint32_t mask;    // with the default parameters
    // A slot named neither here nor in absent must hold the shared stub, so the two masks together
    // describe the whole slot table.
    uint32_t slots;   // the slots the procedure fills itself
    uint32_t absent;  // the slots it has not at all
};

// userDef has no row because it cannot be made from its bare name; it has a test of its own below.
// Only shadow lacks slots altogether: it has null in 2 and 4, which is why it does not use kBase.
const Builtin kBuiltins[] = {
    {"ADS", 34, 0x6a00, kSurface, 0},
    {"ambient", 0, 0x100, kSimpleLight, 0},
    {"bumpmap", 0, 0x29f200, kBase, 0},
    {"cinterp", 34, 0x40600, kSurface, 0},
    {"diffuse", 34, 0x2a00, kSurface, 0},
    {"directed", 0, 0x1200, kSimpleLight, 0},
    {"environment", 34, 0x4200, kSurface, 0},
    {"errorShader", 34, 0, kSurface, 0},
    {"flat", 34, 0, kSurface, 0},
    {"fog", 0, 0x1000, kBase, 0},
    {"granite", 34, 0x20200, kSurface, 0},
    {"grooves", 0, 0x9f000, kBase, 0},
    {"infinite", 0, 0, kShadowLight, 0},
    {"inset", 34, 0x10200, kSurface, 0},
    {"lirp", 34, 0, kSurface, 0},
    {"local", 0, 0x1200, kShadowLight, 0},
    {"marble", 34, 0x20200, kSurface, 0},
    {"metal", 34, 0xea00, kSurface, 0},
    {"opacity", 26, 0x10600, kBase, 0},
    {"overlay", 34, 0, kSurface, 0},
    {"phong", 34, 0x6a00, kSurface, 0},
    {"ramp", 34, 0x100600, kSurface, 0},
    {"shadow", 0, 0, S(0) | S(1) | S(3) | S(11), S(2) | S(4)},
    {"select", 34, 0, kSurface, 0},
    {"spot", 0, 0x1200, kShadowLight, 0},
    {"texture", 34, 0x10600, kSurface, 0},
    {"trueFlat", 34, 0x200, kBase, 0},
    {"trueGouraudR", 34, 0x200, kBase, 0},
    {"trueGouraudRT", 34, 0x200, kBase, 0},
    {"wood", 34, 0x20200, kSurface, 0},
};

// Which slots hold something else than the shared stub, and which are null.
void slotSets(const ProcSlots& s, uint32_t* own, uint32_t* absent)
{
    // A value-initialized table supplies the stub pointers to compare with.
    const ProcSlots stub{};
    // Reads the struct as an array of pointers. The assertion below holds this up: the size must
    // be exactly kProcSlotCount pointers, with no padding or other member.
    const void* const* a = reinterpret_cast<const void* const*>(&s);
    const void* const* b = reinterpret_cast<const void* const*>(&stub);
    static_assert(sizeof(ProcSlots) == kProcSlotCount * sizeof(void*));
    *own = *absent = 0;
    for (int i = 0; i < kProcSlotCount; ++i) {
        // Null is tested first, so a missing slot is never taken for one the procedure fills
        // merely because it differs from the stub.
        if (!a[i])
            *absent |= S(i);
        else if (a[i] != b[i])
            *own |= S(i);
    }
}

// Adds the table row to the plain fixture, so that ProcWorld itself stays usable with TEST_F in
// the tests below.
class BuiltinProcs : public ProcWorld, public ::testing::WithParamInterface<Builtin> {};

TEST_P(BuiltinProcs, InstantiateByNameWithSlotsMaskAndOutput)
{
    const Builtin& b = GetParam();
    ProcInstance* p = one(b.name);
    ASSERT_NE(p, nullptr);
    // An instance can come back non-null and still have failed, so the pointer alone proves
    // nothing.
    EXPECT_EQ(p->state & kProcFailed, 0u);
    EXPECT_EQ(p->outputType, b.output);
    EXPECT_EQ(p->mask, b.mask) << std::hex << p->mask;
    uint32_t own = 0, absent = 0;
    // The expected sets are compared exactly: a slot that goes back to the stub is caught as well
    // as one newly filled.
    slotSets(p->slots, &own, &absent);
    EXPECT_EQ(own, b.slots) << std::hex << own;
    EXPECT_EQ(absent, b.absent) << std::hex << absent;
    EXPECT_EQ(p->destroy, destroyProcInst);
    EXPECT_NE(p->params, nullptr);
    EXPECT_TRUE(ErrorLog::codes().empty());
    // Lights keep within the light mask.
    if (b.output == 0 && (b.slots & S(10))) {
        // Output 0 alone does not mark a light, since bumpmap, fog, grooves and shadow have it
        // too. Slot 10 tells them apart, as only the two light sets include it.
        EXPECT_EQ(p->mask & ~kLightMask, 0u);
    }
}

// Each test takes the procedure's name as its suffix. GoogleTest needs these suffixes to be unique
// and free of punctuation, so a name added to the table must be too.
INSTANTIATE_TEST_SUITE_P(All, BuiltinProcs, ::testing::ValuesIn(kBuiltins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcWorld, TheTableHoldsThirtyOneNamesInOrderAndEnds)
{
    int n = 0;
    // The table ends at a null name. Code that walks it relies on that entry, so the count is
    // taken this way and then compared with the constant.
    while (kBuiltinProcs[n].name)
        ++n;
    EXPECT_EQ(n, kBuiltinProcCount);
    EXPECT_STREQ(kBuiltinProcs[0].name, "ADS");
    EXPECT_STREQ(kBuiltinProcs[30].name, "userDef");
    // Entry 31 is the terminator, one past the last of the 31 names.
    EXPECT_EQ(kBuiltinProcs[31].slots, nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(kBuiltinProcs[i].flags, 0u);
}

TEST_F(ProcWorld, UnknownAndWronglyCasedNamesAreNotAvailable)
{
    // Wrong case, a name with something appended, an unknown name and an empty one: no prefix or
    // caseless match may succeed.
    for (const char* name : {"Flat", "ads", "FOG", "plastic", "flat2", ""}) {
        ProcInstance* p = newProcInstance(rc);
        // The two lookups report the same miss with different codes: the built-in search has its
        // own, and the search by name turns it into the general one.
        EXPECT_EQ(findBuiltinProc(name, p), kVlUnknownBuiltin) << name;
        EXPECT_EQ(findProcByName(kit, name, p), kVlNotAvailable) << name;
        EXPECT_EQ(p->slots.create, nullptr);  // the instance is left untouched
        // This instance was made directly and belongs to no list, so the test destroys it itself;
        // otherwise the leak check would fail.
        p->destroy(p);
    }
    // Through a descriptor the failure is reported and the instance fails.
    int32_t status = 0;
    ProcInstance* p = proc(list({"Flat color=1,1,1,1"}), 0, &status);
    EXPECT_EQ(status, kVlProcFailed);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->state & kProcFailed, 0u);
    // Exactly one code is in the log. The direct lookups in the loop therefore logged nothing;
    // only the path through a descriptor reports.
    EXPECT_EQ(ErrorLog::codes(), std::vector<int32_t>{kVlModProcs | kVlNotAvailable});
}

// One float out of a parameter's default value, together with the type and kind of its entry.
struct Default {
    const char* proc;
    const char* param;
    uint16_t type, kind;
    // Written as 8 * i + c where the value is a run of blocks of eight floats: 8 * 31 + 4 is float
    // 252, the fifth float of the last block. Checking a late block shows that the default fills
    // the whole run and not just its start.
    int index;  // float index into the value
    float value;
};

// Several rows probe the same parameter at different indices, because one float could be right
// while its neighbours are not.
const Default kDefaults[] = {
    {"ADS", "ambColor", 13, 1, 0, 1.0f},
    {"ADS", "ambColor", 13, 1, 1, 0.0f},
    {"ADS", "specColor", 13, 1, 1, 1.0f},
    {"ADS", "shininess", 6, 1, 0, 0.32f},
    {"ADS", "ior", 6, 1, 0, 1.0f},
    {"ADS", "txtColor", 34, 4, 8 * 31 + 4, 1.0f},
    {"ADS", "txtColor", 34, 4, 8 * 31 + 5, 0.0f},
    {"ADS", "shadowColor", 14, 1, 7, -1.0f},
    {"ADS", "opacValue", 26, 4, 0, 0.0f},
    {"ambient", "intensity", 6, 1, 0, 1.0f},
    {"ambient", "color", 13, 1, 3, 1.0f},
    {"bumpmap", "amp", 6, 1, 0, 1.0f},
    {"bumpmap", "scale", 10, 1, 1, 1.0f},
    {"diffuse", "ka", 6, 1, 0, 0.3f},
    {"diffuse", "kd", 6, 1, 0, 0.4f},
    {"directed", "falloff", 9, 1, 0, 1.0f},
    {"environment", "shininess", 6, 1, 0, 0.32f},
    {"flat", "color", 34, 4, 8 * 17, 1.0f},
    {"fog", "nearDist", 6, 1, 0, 100.0f},
    {"fog", "farDist", 6, 1, 0, 32768.0f},
    {"fog", "farPct", 6, 1, 0, 1.0f},
    {"fog", "color", 13, 1, 0, 0.7f},
    {"fog", "color", 13, 1, 3, 0.0f},
    {"granite", "color2", 34, 4, 8 * 5 + 1, 0.5f},
    {"granite", "amount3", 6, 1, 0, 1.0f},
    {"granite", "sharpness", 6, 1, 0, 1.0f},
    {"grooves", "D", 6, 1, 0, 0.25f},
    {"infinite", "direction", 9, 1, 2, -1.0f},
    {"infinite", "camOrigin", 9, 1, 1, FLT_MAX},
    {"infinite", "projPlaneSize", 6, 1, 0, -1.0f},
    {"inset", "maxUV", 10, 1, 1, 1.0f},
    {"inset", "outside", 34, 5, 8 * 9 + 6, 1.0f},
    {"lirp", "shader1", 34, 5, 8 * 31 + 7, 1.0f},
    {"lirp", "shader0", 34, 5, 3, 0.0f},
    {"lirp", "blend", 26, 4, 31, 1.0f},
    {"local", "noise", 6, 1, 0, 0.2f},
    {"local", "resFactor", 6, 1, 0, 3.0f},
    {"marble", "sharpness", 6, 1, 0, 0.5f},
    {"marble", "stoneColor", 34, 4, 8 * 3 + 2, 1.0f},
    {"metal", "ka", 6, 1, 0, 0.4f},
    {"metal", "ks", 6, 1, 0, 0.6f},
    {"metal", "sp", 6, 1, 0, 0.2f},
    {"metal", "hilite", 26, 5, 0, 0.0f},
    {"overlay", "foreground", 34, 4, 8 * 2 + 4, 1.0f},
    {"phong", "ka", 6, 1, 0, 0.3f},
    {"phong", "ks", 6, 1, 0, 0.3f},
    {"phong", "color", 34, 4, 8 * 31 + 3, 1.0f},
    {"phong", "lineColor", 14, 1, 0, -1.0f},
    {"select", "shader1", 34, 5, 8 * 4 + 2, 1.0f},
    {"select", "select", 34, 4, 8 * 4 + 3, 1.0f},
    {"shadow", "color", 13, 1, 2, 1.0f},
    {"spot", "inner", 6, 1, 0, 45.0f},
    {"spot", "outer", 6, 1, 0, 45.0f},
    {"spot", "aspect", 6, 1, 0, -1.0f},
    {"spot", "maxBias", 6, 1, 0, 4.0f},
    {"spot", "falloff", 9, 1, 0, 1.0f},
    {"texture", "color", 13, 1, 3, 0.0f},
    {"texture", "matrix", 40, 1, 4, 1.0f},
    {"texture", "matrix", 40, 1, 1, 0.0f},
    {"wood", "ringDensity", 6, 1, 0, 6.0f},
    {"wood", "darkColor", 34, 4, 8 * 30 + 1, 0.2f},
    {"wood", "lightDarkRatio", 6, 1, 0, 0.5f},
};

TEST_F(ProcWorld, FloatDefaultsTypesAndKinds)
{
    for (const Default& d : kDefaults) {
        ProcInstance* p = one(d.proc);
        ParamEntry* e = param(p, d.param);
        // Must be fatal, since the lines below read through the entry; the message names the row
        // at which the loop stopped.
        ASSERT_NE(e, nullptr) << d.proc << " " << d.param;
        EXPECT_EQ(e->type, d.type) << d.proc << " " << d.param;
        EXPECT_EQ(e->kind, d.kind) << d.proc << " " << d.param;
        EXPECT_FLOAT_EQ(floats(p, d.param)[d.index], d.value) << d.proc << " " << d.param << "[" << d.index << "]";
    }
}

// Defaults held as integers, where the type also decides how many bytes are read.
struct IntDefault {
    const char* proc;
    const char* param;
    uint16_t type;
    int32_t value;
};

// Type 1 is read unsigned, so a byte with every bit set is expected as 255 (bumpmap repeat), while
// a type 3 value can be -1 (bumpmap sampletype).
const IntDefault kIntDefaults[] = {
    {"ADS", "type", 2, 3},
    {"ADS", "twosided", 2, 1},
    {"ADS", "selfIllum", 2, 0},
    {"ambient", "flags", 2, 0},
    {"bumpmap", "repeat", 1, 255},
    {"bumpmap", "sampletype", 3, -1},
    {"bumpmap", "mappingMode", 1, 255},
    {"environment", "type", 2, 2},
    {"environment", "flip", 3, 0},
    {"flat", "twosided", 2, 1},
    {"granite", "seed", 2, 1},
    {"marble", "turbulence", 2, 3},
    {"marble", "grain", 2, 1},
    {"phong", "twosided", 2, 1},
    {"ramp", "slot", 3, 0},
    {"spot", "shape", 2, 1},
    {"spot", "xRes", 3, 256},
    {"spot", "numSamples", 3, 10},
    {"texture", "blend", 1, 1},
    {"opacity", "blend", 1, 0},
    {"texture", "autocache", 1, 0},
    {"local", "yRes", 3, 256},
    {"wood", "grain", 2, 1},
};

TEST_F(ProcWorld, IntegerDefaults)
{
    for (const IntDefault& d : kIntDefaults) {
        ProcInstance* p = one(d.proc);
        ParamEntry* e = param(p, d.param);
        ASSERT_NE(e, nullptr) << d.proc << " " << d.param;
        EXPECT_EQ(e->type, d.type) << d.proc << " " << d.param;
        // Reads one byte for type 1, two for type 2 and four otherwise. The width has to match the
        // stored value, since a wider read would take in bytes that do not belong to it. A row of
        // any other type needs a new branch here.
        int32_t v = d.type == 1   ? *static_cast<uint8_t*>(e->holder->value)
                    : d.type == 2 ? *static_cast<int16_t*>(e->holder->value)
                                  : *static_cast<int32_t*>(e->holder->value);
        EXPECT_EQ(v, d.value) << d.proc << " " << d.param;
    }
}

TEST_F(ProcWorld, TemplatesAndTheirLinkEntries)
{
    ProcInstance* ads = one("ADS");
    int n = 0;
    // Parameter tables end at a null name, like the table of procedures.
    while (ads->params[n].name)
        ++n;
    EXPECT_EQ(n, 24);
    EXPECT_STREQ(ads->params[0].name, "before");
    EXPECT_EQ(ads->params[0].kind, kPkBefore);
    // A link entry has no value storage behind it, so code that reads values has to pass it over.
    EXPECT_EQ(ads->params[0].holder->value, nullptr);
    EXPECT_STREQ(ads->params[23].name, "after");
    EXPECT_EQ(ads->params[23].kind, kPkAfter);
    // userDef writes where txtColor is read.
    EXPECT_EQ(param(ads, "userDef")->holder->value, param(ads, "txtColor")->holder->value);

    ProcInstance* phong = one("phong");
    n = 0;
    while (phong->params[n].name)
        ++n;
    EXPECT_EQ(n, 16);
    // In phong both links stand at the end, while ADS has one at each end. Links must therefore be
    // found by kind or name and not by position.
    EXPECT_STREQ(phong->params[14].name, "before");
    EXPECT_STREQ(phong->params[15].name, "after");
    // The same aliasing as in ADS, here with color as the parameter that shares its storage.
    EXPECT_EQ(param(phong, "userDef")->holder->value, param(phong, "color")->holder->value);
    ASSERT_NE(phong->sideParams, nullptr);
    EXPECT_EQ(phong->sideParams[2].size, 12u);
    EXPECT_EQ(phong->sideParams[2].varying, 1u);

    for (const char* name : {"spot", "infinite", "local"}) {
        ProcInstance* light = one(name);
        n = 0;
        while (light->params[n].name)
            ++n;
        // Expects 23 entries for spot, 20 for local and 16 for infinite, though the three fill the
        // same slots.
        EXPECT_EQ(n, std::string(name) == "spot" ? 23 : std::string(name) == "local" ? 20 : 16) << name;
    }
    ProcInstance* gouraud = one("trueGouraudR");
    // A procedure without parameters still has a table, which consists of the terminator alone.
    EXPECT_EQ(gouraud->params[0].name, nullptr);
}

// Covers two ways to fail and then success. Both failures return the same status, so only the
// logged code tells a missing name from an unregistered one.
TEST_F(ProcWorld, UserDefNeedsANameThatIsRegistered)
{
    int32_t status = 0;
    proc(list({"userDef"}), 0, &status);
    EXPECT_EQ(status, kVlProcFailed);
    proc(list({"userDef name=marbleize"}), 0, &status);
    EXPECT_EQ(status, kVlProcFailed);
    // One entry for each failure, in order: code 3 for the missing name, then kVlNoDescriptor for
    // a name nobody has registered.
    EXPECT_EQ(ErrorLog::codes(), (std::vector<int32_t>{kVlModProcs | 3, kVlModProcs | kVlNoDescriptor}));

    // The name is registered only now, so the same descriptor that failed above succeeds below.
    // The flags passed here, 0x314 in total, decide the mask expected of the instance.
    ASSERT_EQ(addUserProc(kit, "marbleize", nullptr, nullptr, nullptr, 4 | 16 | 0x300), 0);
    ProcInstance* p = proc(list({"userDef name=marbleize"}), 0, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(p->outputType, 34);
    // The sum is 0x13600. It differs from the flags given at registration, so those are translated
    // into mask bits and not copied.
    EXPECT_EQ(p->mask, 0x2000u | 0x10000 | 0x200 | 0x1000 | 0x400);
    UserProcRecord* r = nullptr;
    EXPECT_EQ(findUserProc(kit, "marbleize", &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(findUserProc(kit, "other", &r), kVlNoDescriptor);
    // A miss clears the result: r still held the record of marbleize before the call, and a caller
    // must not go on with a stale one.
    EXPECT_EQ(r, nullptr);
    // The registry goes with the kit context (leak check).
}

TEST_F(ProcWorld, UserProceduresAreAppendedInOrderAndFreed)
{
    ASSERT_EQ(addUserProc(kit, "first", nullptr, nullptr, nullptr, 0), 0);
    // A name of 100 characters is accepted, not refused, though it is longer than a record can
    // hold.
    ASSERT_EQ(addUserProc(kit, std::string(100, 'n').c_str(), nullptr, nullptr, nullptr, 0), 0);
    ASSERT_NE(kit->userProcs, nullptr);
    // The head is still the first name registered, so new records go to the tail.
    EXPECT_STREQ(kit->userProcs->name, "first");
    ASSERT_NE(kit->userProcs->next, nullptr);
    EXPECT_EQ(std::strlen(kit->userProcs->next->name), 63u);  // cut to the record's room
    EXPECT_EQ(freeUserProcs(kit), 0);
    // The head must be cleared after the records are freed, because the kit context releases its
    // registry too and would otherwise free them twice.
    EXPECT_EQ(kit->userProcs, nullptr);
}

// Each case gives the whole mask, so a bit that wrongly stays set fails as surely as a missing
// one. Comparing a row with the default shows what a parameter does: shininess=0 takes ADS from
// 0x6a00 to 0x2a00, dropping 0x4000, and opacBlend=1 adds 0x400. In flat, an alpha of 0.5 gives
// 0x400 and twosided=0 gives 0x8, together 0x408.
TEST_F(ProcWorld, MasksFollowTheParameters)
{
    struct Case {
        const char* desc;
        uint32_t mask;
    } cases[] = {
        {"ADS type=0", 0x10},
        {"ADS type=0 transparency=0.5", 0x410},
        {"ADS type=7 twosided=0 specularOpacity=0.5", 0x6a00 | 0x8 | 0x8000},
        {"ADS shininess=0 opacBlend=1", 0x2a00 | 0x400},
        {"ADS shininess=-0.5 transparency=-0", 0x2a00},
        {"ADS reflBlend=0.5", 0x6a00 | 0x1000 | 0x800000 | 0x1000000},
        {"flat color=1,1,1,0.5 twosided=0", 0x408},
        {"diffuse color=1,1,1,-0.5", 0x2a00 | 0x400},
        {"metal kt=0.5", 0xea00 | 0x1000 | 0x800000 | 0x1000000},
        {"phong kr=1", 0x6a00 | 0x1000 | 0x800000 | 0x1000000},
        {"granite useXYZ=1", 0x1200},
        {"wood darkColor=0,0,0,0.5", 0x20600},
        {"spot flags=2", 0x3200},
        {"spot flags=32", 0x1200 | 0x2000 | 0x800000 | 0x1000000},
        {"local flags=34", 0x1200 | 0x2000 | 0x800000 | 0x1000000},
        {"infinite flags=2", 0x3200},
        {"infinite flags=32", 0x3200 | 0x1000000},
        {"bumpmap sampletype=2", 0x9f200},
        {"texture sampletype=3", 0x210600},
        {"opacity sampletype=1", 0x10600},
    };
    // Every case makes a fresh instance, so no parameter carries over from the row before.
    for (const Case& c : cases) {
        ProcInstance* p = one(c.desc);
        ASSERT_NE(p, nullptr) << c.desc;
        EXPECT_EQ(p->mask, c.mask) << c.desc << std::hex << " got " << p->mask;
    }
    ProcInstance* ads = one("ADS type=7");
    // A type of 7 is stored as 3, the default, which is why the type=7 case above has the 0x6a00
    // of a plain ADS in its mask.
    EXPECT_EQ(*static_cast<int16_t*>(param(ads, "type")->holder->value), 3);
}

TEST_F(ProcWorld, RayTracingAddsRefractionBits)
{
    // Has to be set before the instances are made, because the masks are read straight after
    // creation.
    renderer->flags = 16;
    EXPECT_EQ(one("ADS transBlend=0.5")->mask,
              0x6a00u | 0x1000 | 0x800000 | 0x1000000 | 0x8000000 | 0x8000 | 0x2000000);
    EXPECT_EQ(one("phong kt=0.5")->mask, 0x6a00u | 0x1000 | 0x800000 | 0x1000000 | 0x8000000 | 0x2000000 | 0x8000);
    // Against the same descriptor in the test above, the flag adds 0x8000000 and 0x2000000. The
    // 0x8000 spelled out for ADS and phong is already part of metal's 0xea00.
    EXPECT_EQ(one("metal kt=0.5")->mask, 0xea00u | 0x1000 | 0x800000 | 0x1000000 | 0x8000000 | 0x2000000);
    // Reflection alone gains nothing from the flag: the mask has neither of the two bits that kt
    // brings.
    EXPECT_EQ(one("metal kr=0.5")->mask, 0xea00u | 0x1000 | 0x800000 | 0x1000000);
}

// The last argument selects what is asked for, and the answer goes to a buffer of eight floats,
// room for two colours of four.
TEST_F(ProcWorld, ColourQueries)
{
    float c[8];
    ProcInstance* flat = one("flat color=0.2,0.4,0.6,1");
    ASSERT_EQ(flat->slots.colorQuery(flat, c, 3), 0);
    EXPECT_FLOAT_EQ(c[1], 0.4f);
    ASSERT_EQ(flat->slots.colorQuery(flat, c, 1), 0);
    EXPECT_FLOAT_EQ(c[2], 0.6f);
    ProcInstance* flatShadow = one("flat shadowColor=0.1,0.1,0.1,1,0.5,0.5,0.5,1");
    // With a shadowColor of eight floats, query 1 answers from it: its fifth float, 0.5, arrives
    // in c[4].
    ASSERT_EQ(flatShadow->slots.colorQuery(flatShadow, c, 1), 0);
    EXPECT_FLOAT_EQ(c[4], 0.5f);

    ProcInstance* wood = one("wood");
    // A procedure may refuse one query and answer another: wood has no colour for 3 but gives one
    // for 2.
    EXPECT_EQ(wood->slots.colorQuery(wood, c, 3), kVlNoColour);
    ASSERT_EQ(wood->slots.colorQuery(wood, c, 2), 0);
    EXPECT_FLOAT_EQ(c[0], 1.0f);

    ProcInstance* ads = one("ADS diffColor=0.5,0.25,0,1 transparency=0.25");
    ASSERT_EQ(ads->slots.colorQuery(ads, c, 2), 0);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);  // the opacity of a transparency of 0.25
    EXPECT_FLOAT_EQ(c[4], 0.5f);
    ASSERT_EQ(ads->slots.colorQuery(ads, c, 1), 0);
    // Each channel is colour * opacity - opacity + 1, here 0.375 - 0.75 + 1 = 0.625. An opacity of
    // 0 would give 1, and an opacity of 1 the colour itself.
    EXPECT_FLOAT_EQ(c[4], 0.75f * 0.5f - 0.75f + 1.0f);  // the filter fades to white

    ProcInstance* shadow = one("shadow color=0.3,0.3,0.3,0.5");
    ASSERT_EQ(shadow->slots.colorQuery(shadow, c, 7), 0);
    // Query 7 fills both halves of the buffer, so the alpha of 0.5 shows up in c[3] and again in
    // c[7].
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    EXPECT_FLOAT_EQ(c[7], 0.5f);

    ProcInstance* err = one("errorShader");
    ASSERT_EQ(err->slots.colorQuery(err, c, 1), 0);
    // The error colour is opaque magenta: 1, 0, 1, 1.
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

}  // namespace
