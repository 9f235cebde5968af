// The descriptor grammar: items, values by type, links, groups, quotes and
// the token limit, and the failures with what the application is told.
#include <gtest/gtest.h>

#include <string>

#include "kit/procs/descriptor.h"
#include "proc_fixture.h"

namespace {

using Codes = std::vector<int32_t>;

// Each descriptor below covers one or two ways a value is stored. The empty error log at the end
// spans them all: a value that is missing or unreadable falls back quietly and does not fail its
// descriptor.
TEST_F(ProcWorld, ValuesByType)
{
    ProcInstance* amb = one("ambient color=1,1,1");
    EXPECT_FLOAT_EQ(floats(amb, "color")[3], 1.0f);  // the fourth place takes its default

    ProcInstance* fog = one("fog nearDist=10 farDist=");
    EXPECT_FLOAT_EQ(floats(fog, "nearDist")[0], 10.0f);
    EXPECT_FLOAT_EQ(floats(fog, "farDist")[0], 0.0f);  // an empty value reads as missing

    // A sample takes eight floats, the colour in the first four and the filter in the last four,
    // and the parsed value is repeated for all 32 samples. The second number, 0.25, is therefore
    // found at 8 * i + 1 and again at 8 * i + 5.
    ProcInstance* flat = one("flat color=0.5,0.25,0,1");
    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(floats(flat, "color")[8 * i + 1], 0.25f) << i;
        EXPECT_FLOAT_EQ(floats(flat, "color")[8 * i + 5], 0.25f) << i;  // the filter repeats the colour
    }

    // A blend has a single float per sample, so the stride here is 1 and not 8.
    ProcInstance* lirp = one("lirp blend=0.25");
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(floats(lirp, "blend")[i], 0.25f);

    // Five numbers fill places 0 to 4 and the sixth keeps its default of 1. The two switches are
    // 16-bit integers, so they must be read through int16_t.
    ProcInstance* ads = one("ADS shadowColor=0.1,0.2,0.3,0.4,0.5 type=0 selfIllum=x");
    const float* sc = floats(ads, "shadowColor");
    EXPECT_FLOAT_EQ(sc[4], 0.5f);
    EXPECT_FLOAT_EQ(sc[5], 1.0f);
    EXPECT_EQ(*static_cast<int16_t*>(param(ads, "type")->holder->value), 0);
    EXPECT_EQ(*static_cast<int16_t*>(param(ads, "selfIllum")->holder->value), 0);  // not a number: default

    ProcInstance* ramp = one("ramp ramp=10,20 slot=3");
    const auto* r = static_cast<int32_t*>(param(ramp, "ramp")->holder->value);
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[1], 20);

    // Text value k lands in element 3 * (k % 3) + k / 3, so 1, 2, 3 go to elements 0, 3 and 6,
    // while element 4, not given, stays 1. In offset the empty first place still counts, which
    // puts 0.5 in the second.
    ProcInstance* tex = one("texture matrix=1,2,3 repeat=1 scale=2 offset=,0.5");
    const float* m = floats(tex, "matrix");
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[3], 2.0f);  // the text lists the matrix column by column
    EXPECT_FLOAT_EQ(m[6], 3.0f);
    EXPECT_FLOAT_EQ(m[4], 1.0f);
    EXPECT_EQ(*static_cast<uint8_t*>(param(tex, "repeat")->holder->value), 1);
    EXPECT_FLOAT_EQ(floats(tex, "scale")[1], 0.0f);
    EXPECT_FLOAT_EQ(floats(tex, "offset")[0], 0.0f);
    EXPECT_FLOAT_EQ(floats(tex, "offset")[1], 0.5f);

    // These names are held through a pointer, hence the char** casts. When an item is repeated,
    // the later value wins.
    ProcInstance* spot = one("spot name=wood.tga sMapName=a sMapName=bb");
    EXPECT_STREQ(*static_cast<char**>(param(spot, "name")->holder->value), "wood.tga");
    EXPECT_STREQ(*static_cast<char**>(param(spot, "sMapName")->holder->value), "bb");
    EXPECT_TRUE(ErrorLog::codes().empty());
}

TEST_F(ProcWorld, ItemsThatAreNotParametersAreIgnored)
{
    // An unknown name does not end the parsing: ka, after three ignored items, is still set.
    ProcInstance* phong = one("phong colour=1,0,0 junk nearDist=3 ka=0.5");
    EXPECT_FLOAT_EQ(floats(phong, "color")[1], 0.0f);  // its default red
    EXPECT_FLOAT_EQ(floats(phong, "ka")[0], 0.5f);
    // Tabs and blanks separate items alike, a run of them counts as one separator, and trailing
    // blanks add no item.
    ProcInstance* fog = one("fog\t nearDist=5\t\tfarDist=6  ");
    EXPECT_FLOAT_EQ(floats(fog, "farDist")[0], 6.0f);
    // Since the names are not found, the index after the @ raises no report either.
    ProcInstance* amb = one("ambient before=1 after@0");  // no such entries in ambient
    EXPECT_EQ(amb->linkFlags, 0u);
    EXPECT_TRUE(ErrorLog::codes().empty());
}

TEST_F(ProcWorld, AtMostThirtyTwoTokens)
{
    // The number given to each item equals its token position, and repeats overwrite one another,
    // so the value held at the end names the last token that was read. Items 32 to 40 are dropped
    // without failing the descriptor.
    std::string d = "ambient";
    for (int i = 1; i <= 40; ++i)
        d += " intensity=" + std::to_string(i);
    EXPECT_FLOAT_EQ(floats(one(d.c_str()), "intensity")[0], 31.0f);  // token 0 and 31 items
}

struct StringCase {
    const char* value;
    const char* stored;  // null: the descriptor fails
};

// An item with a quote that is not closed is not a token at all: the
// parameter keeps its default (empty).
class InPlaceStrings : public ProcWorld, public ::testing::WithParamInterface<StringCase> {};

TEST_P(InPlaceStrings, AreBoundedAndLoseOnePairOfQuotes)
{
    std::string d = std::string("spot properties=") + GetParam().value;
    int32_t status = -1;
    // Status starts at -1 so that a success has to be written by the call. An instance is expected
    // even for a string that is too long.
    ProcInstance* p = proc(list({d.c_str()}), 0, &status);
    ASSERT_NE(p, nullptr);
    // This string lies inside the value itself, so the holder is read as char* and not as char**.
    const char* held = static_cast<const char*>(param(p, "properties")->holder->value);
    if (GetParam().stored) {
        EXPECT_EQ(status, 0);
        EXPECT_STREQ(held, GetParam().stored);
    } else {
        EXPECT_EQ(status, kVlProcFailed);
        EXPECT_NE(p->state & kProcFailed, 0u);
        EXPECT_EQ(ErrorLog::codes(), Codes{kVlModProcs | kVlNoDescriptor});
        EXPECT_EQ(std::strlen(held), kPtStringBytes - 1);  // cut and terminated, nothing past it
    }
}

// The cases keep bare pointers into these strings, so the strings must live as long as the test
// program.
const std::string k63(63, 'p'), k64(64, 'q'), k200(200, 'r');
const std::string k62(62, 's'), kQuoted62 = "\"" + k62 + "\"";

// The limit falls between 63 characters, which fit, and 64, which fail. The quoted string of 62 is
// 64 characters long as written but passes, because its quotes are not counted.
INSTANTIATE_TEST_SUITE_P(Values, InPlaceStrings,
                         ::testing::Values(StringCase{"\"a b\"", "a b"}, StringCase{"\"\"", ""}, StringCase{"\"", ""},
                                           StringCase{"\"abc", ""}, StringCase{"abc\"", ""}, StringCase{"", ""},
                                           StringCase{k63.c_str(), k63.c_str()}, StringCase{k64.c_str(), nullptr},
                                           StringCase{k200.c_str(), nullptr},
                                           StringCase{kQuoted62.c_str(), k62.c_str()}));

TEST_F(ProcWorld, QuotesKeepBlanksTogether)
{
    // Quotes may enclose a whole item or just its value. In the first form only the first equals
    // sign parts name from value; the later ones belong to the text.
    ProcInstance* p = one("spot \"properties=curlevel=2 aspect=1,1\" name=\"my map.tga\"");
    EXPECT_STREQ(static_cast<const char*>(param(p, "properties")->holder->value), "curlevel=2 aspect=1,1");
    EXPECT_STREQ(*static_cast<char**>(param(p, "name")->holder->value), "my map.tga");
}

TEST_F(ProcWorld, LinksStoreTheLinkedProcedureAndItsMask)
{
    // The link is the one counted reference to the texture. Linking into a plain parameter raises
    // kLinkHasBefore, as before@ does. The masks are joined by OR: 0x6a00 with 0x10600 gives
    // 0x16e00.
    ProcList* l = list({"ADS txtColor@1 txtBlend=1", "texture", "bumpmap", "fog"});
    ProcInstance* ads = proc(l, 0);
    ASSERT_NE(ads, nullptr);
    ProcInstance* tex = l->entries[1].instance;
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(param(ads, "txtColor")->linked, tex);
    EXPECT_EQ(tex->refCount, 1);
    EXPECT_EQ(tex->owner, &l->entries[1]);
    EXPECT_EQ(ads->linkFlags, kLinkHasBefore);
    EXPECT_EQ(ads->mask, 0x6a00u | 0x10600);
    EXPECT_EQ(l->entries[2].instance, nullptr);  // lazily: nothing else was made

    // A link may point back to an earlier entry as well as forward. The joined mask here is
    // 0x29fa00.
    ProcList* l2 = list({"bumpmap", "ADS before@0 after@2", "fog"});
    ProcInstance* ads2 = proc(l2, 1);
    ASSERT_NE(ads2, nullptr);
    EXPECT_EQ(ads2->linkFlags, kLinkHasBefore | kLinkHasAfter);
    EXPECT_EQ(ads2->mask, 0x6a00u | 0x29f200 | 0x1000);
}

TEST_F(ProcWorld, LinksCountFromTheDescriptorsOwnGroup)
{
    // The second group starts at entry 2, so its @1 means entry 2 + 1 = 3, the blue one. Counted
    // from the start of the list it would be the green entry 1.
    ProcList* l = list({"flat color=1,0,0,1", "flat color=0,1,0,1", "phong color@1", "flat color=0,0,1,1"}, {0, 2});
    ProcInstance* phong = proc(l, 0, nullptr, 1);
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(param(phong, "color")->linked, l->entries[3].instance);
    ProcList* whole = list({"flat", "phong color@0"});
    ProcInstance* p2 = proc(whole, 1);
    EXPECT_EQ(param(p2, "color")->linked, whole->entries[0].instance);
}

TEST_F(ProcWorld, ASecondLinkReplacesTheFirstAndReleasesIt)
{
    ProcList* l = list({"flat color@1 color@2", "flat", "flat"});
    ProcInstance* p = proc(l, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(param(p, "color")->linked, l->entries[2].instance);
    EXPECT_EQ(l->entries[2].instance->refCount, 1);
    // The first link's only holder was the link: the instance went, and its
    // entry would make it anew.
    EXPECT_EQ(l->entries[1].instance, nullptr);
}

// The reported codes are compared as a whole sequence, so both their order and their number
// matter.
struct FailCase {
    const char* name;
    std::vector<const char*> descs;
    Codes reported;
};

class FailingDescriptors : public ProcWorld, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingDescriptors, ReportAndHandOutAFailedInstance)
{
    std::vector<const char*> d = GetParam().descs;
    ProcList* fl = nullptr;
    // The descriptors are passed as a braced list, so each length is spelled out. A case must have
    // one to three descriptors, because the default branch reads d[2].
    switch (d.size()) {
    case 1: fl = list({d[0]}); break;
    case 2: fl = list({d[0], d[1]}); break;
    default: fl = list({d[0], d[1], d[2]}); break;
    }
    int32_t status = 0;
    ProcInstance* p = proc(fl, 0, &status);
    EXPECT_EQ(status, kVlProcFailed);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->state & kProcFailed, 0u);
    EXPECT_EQ(ErrorLog::codes(), GetParam().reported);
    // A failed entry answers 120 at once, parsing nothing again.
    EXPECT_EQ(proc(fl, 0, &status), p);
    EXPECT_EQ(status, kVlProcFailed);
    EXPECT_EQ(ErrorLog::codes(), GetParam().reported);
}

const int32_t P = kVlModProcs;
// A fault is reported where it is found, and each entry that links to the failed one then adds
// kVlProcFailed. In LongCycle the third entry finds the loop back to entry 0, then the second and
// the first each report a failed link, giving three codes. A type mismatch gives one code, as the
// linked entry itself was made without trouble.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingDescriptors,
    ::testing::Values(FailCase{"TypeMismatch", {"ADS txtColor@1", "bumpmap"}, {P | kVlTypeMismatch}},
                      FailCase{"OpacityIntoColour", {"flat color@1", "opacity"}, {P | kVlTypeMismatch}},
                      FailCase{"SurfaceIntoBefore", {"ADS before@1", "flat"}, {P | kVlTypeMismatch}},
                      FailCase{"LightIntoBefore", {"ADS before@1", "ambient"}, {P | kVlTypeMismatch}},
                      FailCase{"LightIntoAfter", {"flat after@1", "spot"}, {P | kVlTypeMismatch}},
                      FailCase{"AtWithoutNumber", {"ADS txtColor@"}, {P | kVlBadListIndex}},
                      FailCase{"AtWithText", {"ADS txtColor@one", "flat"}, {P | kVlBadListIndex}},
                      FailCase{"IndexOutsideTheList", {"ADS txtColor@5", "flat"}, {P | kVlBadListIndex}},
                      FailCase{"NegativeIndex", {"ADS txtColor@-2", "flat"}, {P | kVlBadListIndex}},
                      FailCase{"SelfLink", {"phong color@0"}, {P | kVlBadListIndex}},
                      FailCase{"Cycle", {"flat color@1", "flat color@0"}, {P | kVlBadListIndex, P | kVlProcFailed}},
                      FailCase{"LongCycle",
                               {"flat color@1", "flat color@2", "flat userDef@0"},
                               {P | kVlBadListIndex, P | kVlProcFailed, P | kVlProcFailed}},
                      FailCase{
                          "LinkToAFailedEntry", {"flat color@1", "Flat"}, {P | kVlNotAvailable, P | kVlProcFailed}},
                      FailCase{"LinkToAnEntryWithoutDescriptor", {"flat color@1", nullptr}, {P | kVlNoDescriptor}},
                      FailCase{"Empty", {""}, {P | kVlNoDescriptor}},
                      FailCase{"Blank", {" \t "}, {P | kVlNoDescriptor}},
                      FailCase{"Unknown", {"plastic color=1,1,1"}, {P | kVlNotAvailable}},
                      FailCase{"WrongCase", {"Ambient"}, {P | kVlNotAvailable}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcWorld, NullDescriptorAndNoList)
{
    // With no list there is no entry to keep the instance, so the test destroys each one itself,
    // the first before p is overwritten. Without a list, a link is reported as kVlNoList and not
    // as a bad index.
    ProcInstance* p = nullptr;
    EXPECT_EQ(descToProc(nullptr, rc, nullptr, 0, &p), kVlProcFailed);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->state & kProcFailed, 0u);
    p->destroy(p);
    EXPECT_EQ(descToProc(nullptr, rc, "ADS txtColor@1", 0, &p), kVlProcFailed);
    EXPECT_EQ(ErrorLog::codes(), (Codes{P | kVlNoDescriptor, P | kVlNoList}));
    p->destroy(p);
}

TEST_F(ProcWorld, AStopFromTheApplicationLeavesNoInstance)
{
    // A nonzero answer turns the failure into a stop: the status is the reported code with
    // kVlCallbackStop added, not kVlProcFailed, and the entry stays empty instead of holding a
    // failed instance.
    ErrorLog::answer() = 1;
    int32_t status = 0;
    ProcList* l = list({"plastic"});
    EXPECT_EQ(proc(l, 0, &status), nullptr);
    EXPECT_EQ(status, P | kVlNotAvailable | kVlCallbackStop);
    EXPECT_EQ(l->entries[0].instance, nullptr);
}

TEST_F(ProcWorld, EyeReflectionsAskForPositionsNormalsAndRays)
{
    // The flag is set before the descriptors are parsed, since the masks are checked straight
    // after. It adds 0x1000 and 0x800000 to the 0x6a00 of ADS, while flat still asks for nothing.
    renderer->flags = 0x4000;
    EXPECT_EQ(one("ADS")->mask, 0x6a00u | 0x1000 | 0x800000);
    EXPECT_EQ(one("flat")->mask, 0u);
}

}  // namespace
