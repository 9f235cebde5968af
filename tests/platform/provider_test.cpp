// The test geometry provider: each call fills the exchange buffer with the
// next batch of its plan at the offsets of the buffer's layout, answers
// the batch's answer, answers 8 to the stop call and once its plan is
// spent, and never writes past the size it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::List;

// Drives the provider as a renderer would and reads the raw bytes it leaves. Small builders nest
// result buffers into points, records and batches; plan() sends the finished list, call() makes
// one request, and calls() fetches the provider's log as text. A plan has to be set before the
// calls it serves, and setting one also empties the log. Buffers are filled with a known byte
// pattern first, so bytes that were never written can be told from zeros that were.
int16_t i16At(const unsigned char* b, size_t at)
{
    int16_t v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

// Copied rather than dereferenced because the layout does not align doubles: the first record's
// vertices start at 12 + 40 = 52, not a multiple of 8.
double realAt(const unsigned char* b, size_t at)
{
    double v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

// Lists joined end to end.
tvResbuf* join(std::initializer_list<tvResbuf*> parts)
{
    // Links the parts in place without copying, so each part may be used once and only the
    // returned head is released.
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    for (tvResbuf* part : parts) {
        *tail = part;
        // Walks to the part's last link. A null part leaves the link empty and the next part takes
        // its place, which is how record() drops absent points or normals.
        while (*tail)
            tail = &(*tail)->next;
    }
    return head;
}

// Each pointer must lead to three doubles.
tvResbuf* points(std::initializer_list<const double*> ps)
{
    tvResbuf* list = tvutBuildList(TVT_LB, 0);
    for (const double* p : ps)
        list = join({list, tvutBuildList(TVT_POINT3D, p, 0)});
    return join({list, tvutBuildList(TVT_LE, 0)});
}

// (letter colour flags vertexCount [points] [normals])
tvResbuf* record(const char* letter, int colour, int flags, int count, tvResbuf* pts = nullptr,
                 tvResbuf* normals = nullptr)
{
    // The provider takes the first list after the numbers as points, so normals need points before
    // them.
    return join({tvutBuildList(TVT_LB, TVT_STR, letter, TVT_SHORT, colour, TVT_SHORT, flags, TVT_SHORT, count, 0),
                 pts,
                 normals,
                 tvutBuildList(TVT_LE, 0)});
}

// (answer [count] record ...)
tvResbuf* batch(int answer, int count, std::vector<tvResbuf*> records)
{
    // A negative count is left out of the list, and the provider then writes the number of records
    // instead.
    tvResbuf* list = count >= 0 ? tvutBuildList(TVT_LB, TVT_SHORT, answer, TVT_SHORT, count, 0)
                                : tvutBuildList(TVT_LB, TVT_SHORT, answer, 0);
    for (tvResbuf* r : records)
        list = join({list, r});
    return join({list, tvutBuildList(TVT_LE, 0)});
}

// Opens a drawing whose single face, handle 40, is the entity named in each call and so the handle
// seen in the log.
class ProviderTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::string path = write("d.tvds", R"((tvdrawing 1
 (tables (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0))))
 (entities ((0 . "3DFACE") (5 . "40") (8 . "0") (10 0 0 0) (11 1 0 0) (12 0 1 0)))))");
        std::string error;
        ASSERT_NE(tvhost::newDocument(path, &error), 0) << error;
        ASSERT_TRUE(tvhost::loadModule(PROVIDER_MODULE, &error)) << error;
        ASSERT_EQ(tvdbHandEnt("40", &entity), TV_NORMAL);
    }

    // Takes over batches and releases them once the provider has read its plan.
    void plan(tvResbuf* batches)
    {
        tvResbuf* result = nullptr;
        ASSERT_EQ(tvhost::invoke("c:tvprovider-plan", batches, &result), tvhost::Outcome::Value);
        tvutRelRb(result);
        tvutRelRb(batches);
    }

    // One call as a renderer makes it; the answer.
    int call(int second, unsigned char* buffer, long size)
    {
        // The buffer's address travels as a plain integer that the provider casts back, so the
        // buffer must outlive the call. The provider ignores the slot, here 3.
        List args(tvutBuildList(TVT_SHORT,
                                1,
                                TVT_SHORT,
                                second,
                                TVT_ENAME,
                                &entity,
                                TVT_LONG,
                                3L,
                                TVT_LONG,
                                static_cast<long>(reinterpret_cast<intptr_t>(buffer)),
                                TVT_LONG,
                                size,
                                0));
        tvResbuf* result = nullptr;
        EXPECT_EQ(tvhost::invoke("c:tvprovider", args.rb, &result), tvhost::Outcome::Value);
        // -1 stands for a missing or mistyped answer; no plan here answers it.
        int answer = result && result->code == TVT_SHORT ? result->value.i16 : -1;
        tvutRelRb(result);
        return answer;
    }

    // Flattens the log to one line a call, such as "1 2 40 8192".
    std::vector<std::string> calls()
    {
        tvResbuf* result = nullptr;
        EXPECT_EQ(tvhost::invoke("c:tvprovider-calls", nullptr, &result), tvhost::Outcome::Value);
        std::vector<std::string> found;
        std::string line;
        for (const tvResbuf* rb = result; rb; rb = rb->next) {
            if (rb->code == TVT_SHORT)
                line += std::to_string(rb->value.i16) + " ";
            else if (rb->code == TVT_STR)
                line += std::string(rb->value.text) + " ";
            else if (rb->code == TVT_LONG)
                line += std::to_string(rb->value.i64);
            else if (rb->code == TVT_LE && !line.empty()) {
                // The inner list's end closes a line; the outer list's end finds the line empty
                // and adds nothing.
                found.push_back(line);
                line.clear();
            }
        }
        tvutRelRb(result);
        return found;
    }

    tvdsName entity{};
};

TEST_F(ProviderTest, BatchesFillTheBufferAtTheLayoutsOffsets)
{
    double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    double n[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // The second batch lists its points backwards, so its first vertex differs from the one the
    // first batch left in the same place.
    plan(join({batch(6,
                     -1,
                     {record("U", 3, 0, 3, points({p[0], p[1], p[2]})),
                      record("V", 4, 1, 4, points({p[0], p[1], p[2], p[3]}), points({n[0], n[1], n[2], n[3]})),
                      record("W", 5, 2, 3, points({p[1], p[2], p[3]}))}),
               batch(7, -1, {record("U", 9, 0, 3, points({p[3], p[2], p[1]}))})}));
    std::vector<unsigned char> buffer(8192, 0xAA);
    ASSERT_EQ(call(2, buffer.data(), 8192), 6);
    const unsigned char* b = buffer.data();
    EXPECT_EQ(i16At(b, 4), 3);
    struct Slot {
        size_t at;
        char letter;
        int flags, count, colour;
        size_t colourAt;
        // Index in p of the record's first point; 'W' starts at p[1].
        int first;
    };
    // 'V' keeps its colour at 240 because its four normals fill 136 to 231, over the place where
    // the others have theirs.
    const Slot slots[] = {
        {12, 'U', 0, 3, 3, 144, 0}, {12 + 168, 'V', 1, 4, 4, 240, 0}, {12 + 168 + 264, 'W', 2, 3, 5, 144, 1}};
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.letter);
        EXPECT_EQ(i16At(b, s.at), s.letter);
        EXPECT_EQ(i16At(b, s.at + 4), s.flags);
        EXPECT_EQ(i16At(b, s.at + 8), s.count);
        EXPECT_EQ(i16At(b, s.at + s.colourAt), s.colour);
        for (int v = 0; v < s.count; ++v)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(realAt(b, s.at + 40 + 24 * v + 8 * c), p[s.first + v][c]);
    }
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(realAt(b, 12 + 168 + 136 + 24 * v + 8 * c), n[v][c]);
    ASSERT_EQ(call(2, buffer.data(), 8192), 7);
    EXPECT_EQ(i16At(b, 4), 1);
    EXPECT_EQ(i16At(b, 12 + 144), 9);
    EXPECT_EQ(realAt(b, 12 + 40), 0.0);
    // The y of p[3]; the first batch had 0 here.
    EXPECT_EQ(realAt(b, 12 + 48), 1.0);
    // Spent: an empty batch and 8.
    ASSERT_EQ(call(2, buffer.data(), 8192), 8);
    EXPECT_EQ(i16At(b, 4), 0);
    // The call made after the plan was spent is logged too.
    EXPECT_EQ(calls(), (std::vector<std::string>{"1 2 40 8192", "1 2 40 8192", "1 2 40 8192"}));
}

TEST_F(ProviderTest, TheStopCallTakesNoBatch)
{
    // Two equal batches: had the stop call used one up, the last call would answer 8 instead of 6.
    plan(join({batch(6, -1, {}), batch(6, -1, {})}));
    unsigned char buffer[8192];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(call(2, buffer, 8192), 6);
    EXPECT_EQ(i16At(buffer, 4), 0);
    EXPECT_EQ(call(8, buffer, 8192), 8);
    EXPECT_EQ(call(2, buffer, 8192), 6);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1 2 40 8192", "1 8 40 8192", "1 2 40 8192"}));
}

TEST_F(ProviderTest, BadLettersAndOversizedCountsStayInsideTheBuffer)
{
    double p[3] = {2, 3, 4};
    // A bad letter, a record claiming nine vertices, a batch claiming 200
    // records; then forty 'V' records, more than 8 KB holds.
    std::vector<tvResbuf*> many;
    // Forty slots of 264 bytes need 10560, more than the 8180 left after the header.
    for (int i = 0; i < 40; ++i)
        many.push_back(record("V", 2, 0, 3));
    tvResbuf* batches = join(
        {batch(6, 200, {record("Z", 1, 0, 3), record("U", 1, 0, 9, points({p, p, p, p, p, p}))}), batch(7, -1, many)});
    plan(batches);
    // The 808 bytes past the stated size act as a guard area.
    std::vector<unsigned char> buffer(9000, 0xAA);
    const unsigned char* b = buffer.data();
    ASSERT_EQ(call(2, buffer.data(), 8192), 6);
    EXPECT_EQ(i16At(b, 4), 200);
    EXPECT_EQ(i16At(b, 12), 'Z');
    EXPECT_EQ(i16At(b, 12 + 168), 'U');
    EXPECT_EQ(i16At(b, 12 + 168 + 8), 9);
    // Four vertices fit a slot: the colour at 144 is not overwritten.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(realAt(b, 12 + 168 + 40 + 24 * v), 2.0);
    // A fifth vertex would start at 40 + 4 x 24 = 136 and its y would cover this colour.
    EXPECT_EQ(i16At(b, 12 + 168 + 144), 1);
    ASSERT_EQ(call(2, buffer.data(), 8192), 7);
    // The count is the number of records planned, not the number that fitted.
    EXPECT_EQ(i16At(b, 4), 40);
    // 8180 / 264 gives 30 whole slots, ending at 7932; the bytes from there on must keep their
    // pattern.
    const size_t fit = (8192 - 12) / 264;
    EXPECT_EQ(i16At(b, 12 + 264 * (fit - 1)), 'V');
    for (size_t at = 12 + 264 * fit; at < 8192; ++at)
        EXPECT_EQ(b[at], 0xAA) << at;
    for (size_t at = 8192; at < buffer.size(); ++at)
        ASSERT_EQ(b[at], 0xAA) << at;
    // A buffer smaller than its header is left alone.
    std::vector<unsigned char> small(16, 0xAA);
    // With 8 bytes, short of the 12-byte header, the provider zeroes those 8 and writes neither
    // count nor records. The answer is 8 because both batches are used up.
    EXPECT_EQ(call(2, small.data(), 8), 8);
    for (size_t at = 8; at < small.size(); ++at)
        EXPECT_EQ(small[at], 0xAA);
}

}  // namespace
