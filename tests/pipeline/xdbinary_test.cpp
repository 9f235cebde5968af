// Blocks read back from binary chunks of extended data: the chunks copied
// in order up to the count and never past it, the empty chunk after a
// block of whole chunks taken, and a list that ends or turns to another
// item early refused with one message.
#include <string>
#include <vector>

#include "pipeline/xdbinary.h"
#include "shell/hostfixture.h"
#include "shell/xdata.h"

namespace {

class Chunks : public HostFixture {
protected:
    void TearDown() override
    {
        tvutRelRb(list);
        xdClearMissingCode();
        HostFixture::TearDown();
    }
    // Appends a chunk of the given bytes.
    void chunk(const std::string& bytes)
    {
        tvResbuf* item = tvutNewRb(TVG_XD_BINARY);
        item->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(bytes.size() + 1));
        bytes.copy(reinterpret_cast<char*>(item->value.binary.bytes), bytes.size());
        item->value.binary.length = static_cast<int>(bytes.size());
        append(item);
    }
    void append(tvResbuf* item)
    {
        tvResbuf** tail = &list;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = item;
    }
    tvResbuf* list = nullptr;
};

TEST_F(Chunks, TheBlockTakesItsChunksUpToItsSize)
{
    chunk("abc");
    chunk("defgh");
    append(tvutBuildList(TVG_XD_CONTROL, "}", 0));
    // Exactly the count: the destination holds nothing more, and the walk
    // goes on after the last chunk read.
    std::vector<unsigned char> five(5);
    const tvResbuf* after = xdataReadBinary(5, five.data(), list);
    EXPECT_EQ(std::string(five.begin(), five.end()), "abcde");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->code, TVG_XD_CONTROL);
    std::vector<unsigned char> eight(8);
    after = xdataReadBinary(8, eight.data(), list);
    EXPECT_EQ(std::string(eight.begin(), eight.end()), "abcdefgh");
    EXPECT_EQ(after, list->next->next);
    EXPECT_EQ(transcript, "");
}

TEST_F(Chunks, TheEmptyChunkAfterWholeChunksIsTaken)
{
    chunk("ab");
    chunk("");
    append(tvutBuildList(TVG_XD_STRING, "next", 0));
    std::vector<unsigned char> two(2);
    const tvResbuf* after = xdataReadBinary(2, two.data(), list);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->code, TVG_XD_STRING);
}

TEST_F(Chunks, AShortListIsRefusedWithOneMessage)
{
    chunk("abc");
    append(tvutBuildList(TVG_XD_INT16, 4, 0));
    std::vector<unsigned char> six(6);
    EXPECT_EQ(xdataReadBinary(6, six.data(), list), nullptr);
    EXPECT_EQ(transcript, "\nThe render data lack binary data of group 1004; group 1070 stands there.\n");
    EXPECT_EQ(xdMissingCode(), TVG_XD_BINARY);
    // Marked already: the next refusal is silent; the end of the list
    // stands as group 0.
    EXPECT_EQ(xdataReadBinary(6, six.data(), list->next->next), nullptr);
    EXPECT_EQ(transcript, "\nThe render data lack binary data of group 1004; group 1070 stands there.\n");
    xdClearMissingCode();
    EXPECT_EQ(xdataReadBinary(1, six.data(), nullptr), nullptr);
    EXPECT_NE(transcript.find("group 0 stands there"), std::string::npos);
}

}  // namespace
