// SHOWMAT on a drawing with materials M1 to M3: colour 5 bound to M1,
// layer L9 attached to M3, a face attached to M2; what it prints, what it
// answers, and the list a programmatic call gets.
#include <cstring>
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/drawingfixture.h"
#include "drawingdata/materialstorage.h"
#include "pipeline/pipeline.h"
#include "shell/memory.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "tv/tvhost.h"

namespace {

// Calls cmdShowmat with argument lists built by hand and compares the returned status, the
// transcript and, for a programmatic call, the result list with the bindings made in the setup. A
// colour, a layer name or an entity goes in as a single resbuf on the stack, a pick as an answer
// queued with the host. The setup's order matters: materials exist before anything is bound to
// them, and the transcript is emptied last, so that a test sees only what follows the setup.
class Showmat : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        for (const char* name : {"M1", "M2", "M3"}) {
            MaterialRecord* r = materialSetDefaults(materialRecordNew());
            strReplace(&r->name, name);
            ASSERT_EQ(materialRecordToEntry(r), 1);
            materialRecordRelease(&r);
        }
        // L5 is made alongside L9 but gets no material; it is the unbound layer of a later test.
        ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_NEW", TVT_STR, "L5,L9", TVT_STR, "", 0), TV_NORMAL);
        ASSERT_EQ(tciBindMaterialByName(5, "M1"), 1);
        ASSERT_EQ(materialAttachToLayer("L9", "M3"), 1) << transcript;
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
        // The fourth corner repeats the third, which makes the face a triangle.
        tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", TVG_LAYER, "0", 10, a, 11, b, 12, c, 13, c, 0);
        ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdbEntLast(&face);
        int index = 0;
        tvResbuf* reference = finishXdataBuild(materialIndexByName("M2", &index, nullptr));
        tvResbuf* head = tvutBuildList(TVG_ENAME, &face, 0);
        // The material reference is chained behind the entity name, so the one release of head
        // below frees both parts.
        head->next = reference;
        ASSERT_EQ(tvdbEntMod(head), TV_NORMAL);
        tvutRelRb(head);
        transcript.clear();
    }
    void TearDown() override
    {
        tvutRelRb(apiAnswer);
        DrawingFixture::TearDown();
    }
    int showmat(tvResbuf* args)
    {
        int status = 0;
        // An abort inside the command makes runProtected return false and fails the test here;
        // status then keeps its 0.
        EXPECT_TRUE(runProtected([&] { status = cmdShowmat(args); }));
        return status;
    }
    tvdsName face{};
    tvResbuf* apiAnswer = nullptr;
};

TEST_F(Showmat, AColourALayerAndAnEntity)
{
    tvResbuf colour{};
    colour.code = TVT_SHORT;
    colour.value.i16 = 5;
    EXPECT_EQ(showmat(&colour), TV_T);
    EXPECT_EQ(transcript, msgFormat(56, 21, "M1", 5));
    transcript.clear();
    std::string layer = "L9";
    tvResbuf text{};
    text.code = TVT_STR;
    // The resbuf takes a writable char pointer, so the name lives in a string that outlasts the
    // call.
    text.value.text = layer.data();
    EXPECT_EQ(showmat(&text), TV_T);
    EXPECT_EQ(transcript, msgFormat(56, 27, "M3", "L9"));
    transcript.clear();
    tvResbuf entity{};
    entity.code = TVT_ENAME;
    entity.value.name = face;
    EXPECT_EQ(showmat(&entity), TV_T);
    EXPECT_EQ(transcript, msgFormat(56, 23, "M2"));
}

TEST_F(Showmat, UnboundColourAndLayerPrintNothing)
{
    std::string layer = "L5";
    tvResbuf text{};
    text.code = TVT_STR;
    text.value.text = layer.data();
    // Finding no material is still an answer: the status is TV_T as for a bound layer, and only
    // the empty transcript tells them apart.
    EXPECT_EQ(showmat(&text), TV_T);
    tvResbuf colour{};
    colour.code = TVT_SHORT;
    colour.value.i16 = 6;
    EXPECT_EQ(showmat(&colour), TV_T);
    EXPECT_EQ(transcript, "");
}

TEST_F(Showmat, APickAndACancelledPick)
{
    tvhost::Answer pick;
    pick.kind = tvhost::Answer::Pick;
    pick.names.push_back(face);
    // The answer must be queued before the call, since the command asks for a pick as soon as it
    // gets no arguments.
    tvhost::queueAnswer(pick);
    EXPECT_EQ(showmat(nullptr), TV_NORMAL);
    std::string attached = msgFormat(56, 23, "M2");
    // Other output may come before the message, so only the transcript's tail is compared. Without
    // this check a shorter transcript would wrap the unsigned subtraction and make substr throw.
    ASSERT_GE(transcript.size(), attached.size());
    EXPECT_EQ(transcript.substr(transcript.size() - attached.size()), attached) << transcript;
    transcript.clear();
    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    EXPECT_EQ(showmat(nullptr), TV_NORMAL);
    // Only the host's echo of the cancel.
    EXPECT_EQ(transcript.find("material"), std::string::npos) << transcript;
}

TEST_F(Showmat, TheNestedPickListAndAnEmptyOne)
{
    const double point[3] = {0.5, 0.2, 0};
    // Reads as (face (0.5 0.2 0) ((1.0))): the entity name comes first, and its material M2 is the
    // one expected.
    tvResbuf* list = tvutBuildList(
        TVT_LB, TVT_ENAME, &face, TVT_POINT3D, point, TVT_LB, TVT_LB, TVT_REAL, 1.0, TVT_LE, TVT_LE, TVT_LE, 0);
    EXPECT_EQ(showmat(list), TV_T);
    tvutRelRb(list);
    EXPECT_EQ(transcript, msgFormat(56, 23, "M2"));
    tvResbuf* empty = tvutBuildList(TVT_LB, TVT_LE, 0);
    EXPECT_EQ(showmat(empty), TV_NIL);
    tvutRelRb(empty);
}

TEST_F(Showmat, TheProgrammaticAnswer)
{
    callContext().inApiCall = true;
    callContext().apiResult = &apiAnswer;
    tvResbuf colour{};
    colour.code = TVT_SHORT;
    colour.value.i16 = 5;
    EXPECT_EQ(showmat(&colour), TV_T);
    ASSERT_NE(apiAnswer, nullptr);
    EXPECT_EQ(apiAnswer->code, TVT_SHORT);
    EXPECT_EQ(apiAnswer->value.i16, 1);
    ASSERT_NE(apiAnswer->next, nullptr);
    EXPECT_STREQ(apiAnswer->next->value.text, "M1");
    // An entity that is gone: no entity (kind 5) answers code 3.
    tvdsName gone = face;
    ASSERT_EQ(tvdbEntDel(&gone), TV_NORMAL);
    tvResbuf entity{};
    entity.code = TVT_ENAME;
    entity.value.name = gone;
    EXPECT_EQ(showmat(&entity), TV_T);
    ASSERT_NE(apiAnswer, nullptr);
    EXPECT_EQ(apiAnswer->value.i16, 3);
    // Nothing clears the transcript between the two calls, so this proves that neither of them
    // printed.
    EXPECT_EQ(transcript, "");
}

}  // namespace
