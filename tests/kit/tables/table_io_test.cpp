// Opening along the search path, and the row functions of memory and file
// tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "kit/core/system/stream.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_status.h"
#include "table_fixture.h"

namespace {

// Covers opening along a list of folders, the translation of open flags, seeks beneath a row
// stream, and the row functions of memory and file tables. The file cases use real descriptors
// inside a ScratchDir, so contents and sizes on disk can be checked. The RowTest cases share a
// registry context and give positions as {column, row}. A memory table answers from its own texel
// block, while a file table passes the call on to the functions installed by setFormatOps.
TEST(OpenAlongPath, FindsTheNameInTheFirstDirectoryThatHasIt)
{
    ScratchDir dir;
    dir.file("textures/wood.tga", "wood in textures");
    dir.file("maps/stone.tga", "stone in maps");
    // Folders are separated by blanks, and two in a row must not count as a folder of their own.
    // The first folder lacks wood.tga, so the hit has to come from the second.
    std::string path = dir.at("maps") + "  " + dir.at("textures");
    int fd = -1;
    ASSERT_EQ(openAlongPath("wood.tga", kKitOpenRead, path.c_str(), &fd), 0);
    char buf[32] = {};
    ASSERT_GT(::read(fd, buf, sizeof buf - 1), 0);
    EXPECT_STREQ(buf, "wood in textures");
    ::close(fd);
    EXPECT_EQ(openAlongPath("pine.tga", kKitOpenRead, path.c_str(), &fd), kTblNotFound);
    // Before the failed open fd still held the number of the closed descriptor; a failure has to
    // overwrite it.
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(openAlongPath("wood.tga", kKitOpenRead, nullptr, &fd), kTblNotFound);
    EXPECT_EQ(openAlongPath("", kKitOpenRead, path.c_str(), &fd), kTblNotFound);
}

TEST(OpenAlongPath, CreatingNeverLooksAlongThePath)
{
    ScratchDir dir;
    std::string path = dir.at("maps");
    std::filesystem::create_directories(path);
    int fd = -1;
    std::string target = dir.at("missing-folder/new.map");
    // The parent folder does not exist and is not made on demand. The create flag turns the
    // failure into kTblNotCreated instead of kTblNotFound.
    EXPECT_EQ(openAlongPath(target.c_str(), kKitOpenWrite | kKitOpenCreate, path.c_str(), &fd), kTblNotCreated);
    target = dir.at("new.map");
    ASSERT_EQ(openAlongPath(target.c_str(), kKitOpenWrite | kKitOpenCreate | kKitOpenTruncate, path.c_str(), &fd), 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.at("maps/new.map")));
    // The file exists by now, so an exclusive create has to fail.
    EXPECT_EQ(openAlongPath(target.c_str(), kKitOpenWrite | kKitOpenCreate | kKitOpenExclusive, nullptr, &fd),
              kTblNotCreated);
}

TEST(KitOpenFlags, MapToTheRuntimeFlags)
{
    EXPECT_EQ(kitOpenFlags(kKitOpenRead), O_RDONLY);
    EXPECT_EQ(kitOpenFlags(kKitOpenWrite), O_WRONLY);
    // Access modes are values rather than bits to combine: on Linux O_RDONLY | O_WRONLY is 1,
    // while O_RDWR is 2.
    EXPECT_EQ(kitOpenFlags(kKitOpenReadWrite), O_RDWR);
    EXPECT_EQ(kitOpenFlags(kKitOpenWrite | kKitOpenCreate | kKitOpenTruncate), O_WRONLY | O_CREAT | O_TRUNC);
    EXPECT_EQ(kitOpenFlags(kKitOpenReadWrite | kKitOpenExclusive | kKitOpenCreate), O_RDWR | O_EXCL | O_CREAT);
}

TEST(StreamSeek, PlacesAFileUnderItsRowStream)
{
    ScratchDir dir;
    std::string path = dir.file("rows.bin", "AAAABBBBCCCCDDDD");
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    VlFileStream* s = newFileStream(2, 4);
    ASSERT_NE(s, nullptr);
    attachFileStream(s, fd, 0);
    const char* item = static_cast<const char*>(s->read(s));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item[0], 'A');
    // Byte 12 lies behind three groups of four letters. If buffered data survived the seek, the
    // next read could still hand out a B.
    ASSERT_EQ(streamSeekRead(fd, s, 12), 0);  // what was buffered is dropped
    item = static_cast<const char*>(s->read(s));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item[0], 'D');
    // The stream is still attached to a good file; the failure comes from the descriptor argument.
    EXPECT_EQ(streamSeekRead(-1, s, 0), kTblReadFailed);
    destroyFileStream(s);
    ::close(fd);

    // A writing stream writes out what it holds before the file moves.
    std::string out = dir.at("written.bin");
    fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    s = newFileStream(2, 4);
    attachFileStream(s, fd, 0);
    std::memcpy(nextRowSlot(s), "WXYZ", 4);
    // WXYZ goes to offset 0 first, then the file moves to 8. Bytes 4 to 7 are never written and
    // read back as zeros.
    ASSERT_EQ(streamSeekWrite(fd, s, 8), 0);
    std::memcpy(nextRowSlot(s), "QRST", 4);
    // No seek follows the second row, so this call writes it while the descriptor is still open.
    s->write(s, 1);
    destroyFileStream(s);
    ::close(fd);
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the literal holds zero bytes; without it the string would end
    // after WXYZ.
    EXPECT_EQ(bytes, std::string("WXYZ\0\0\0\0QRST", 12));
}

// The registry has to be set up before a table is made, since makeMemoryTable takes the texel size
// from the context.
struct RowTest : ::testing::Test {
    RegistryContext reg;
};

TEST_F(RowTest, MemoryRowsMayRunIntoTheNextRowButNotOutOfTheBlock)
{
    Table* t = makeMemoryTable(&reg.ctx, kTblTypeRGBA8, 3, 2);
    uint8_t px[6 * 4];
    for (int i = 0; i < 24; ++i)
        px[i] = static_cast<uint8_t>(i + 1);
    int32_t done = 0;
    int32_t xy[2] = {1, 0};
    ASSERT_EQ(writeRow2D(t, xy, 5, &done, px), 0);  // columns 1, 2 of row 0 and all of row 1
    EXPECT_EQ(done, 5);
    EXPECT_EQ(t->texels[4], 1);
    // Row 1, column 0 is texel 3, at byte 12. It is the third texel written, so its first byte is
    // px[8], which is 9.
    EXPECT_EQ(t->texels[12], 9);  // row 1, column 0
    uint8_t back[4] = {};
    xy[0] = 2;
    xy[1] = 1;
    ASSERT_EQ(readRow2D(t, xy, 1, &done, back), 0);
    EXPECT_EQ(back[0], 17);
    xy[0] = 1;
    // The start is texel 1 * 3 + 1 = 4, and 4 + 3 = 7 exceeds the 6 texels. The buffer holds one
    // texel, so the refusal has to come before any copying.
    EXPECT_EQ(readRow2D(t, xy, 3, &done, back), kTblOutOfRange);
    EXPECT_EQ(done, 0);
    xy[0] = -1;
    EXPECT_EQ(readRow2D(t, xy, 1, &done, back), kTblOutOfRange);
    releaseTable(t);
}

TEST_F(RowTest, MipMappedRowsAreReadAtTheCurrentLevel)
{
    Table* t = makeMemoryTable(&reg.ctx, kTblTypeByte, 4, 4);  // 16 bytes: levels 4x4 and ...
    MipDirectory dir{};
    dir.levelCount = 2;
    dir.totalBytes = 16;
    dir.levels[0] = {2, 2, 0};
    // Width, height and byte offset: the 2x2 level takes bytes 0 to 3, so this one starts at 4 and
    // reads back 100 + 4 = 104.
    dir.levels[1] = {1, 1, 4};
    t->flags |= kTblMipMapped;
    t->mipInfo.mip = &dir;
    for (int i = 0; i < 16; ++i)
        t->texels[i] = static_cast<uint8_t>(100 + i);
    ASSERT_EQ(setTableLevel(t, 1), 0);
    uint8_t b = 0;
    int32_t done = 0;
    int32_t xy[2] = {0, 0};
    ASSERT_EQ(readRow2D(t, xy, 1, &done, &b), 0);
    EXPECT_EQ(b, 104);
    // The directory lives on the stack, so it is unhooked before the table is released.
    t->flags &= ~kTblMipMapped;
    t->mipInfo.mip = nullptr;
    releaseTable(t);
}

TEST_F(RowTest, OneDimensionalRowsIgnoreTheRow)
{
    Table* t = makeMemoryTable(&reg.ctx, kTblTypeByte, 8, 0);
    uint8_t v[3] = {5, 6, 7};
    int32_t done = 0;
    int32_t xy[2] = {5, 99};
    ASSERT_EQ(writeRow1D(t, xy, 3, &done, v), 0);
    EXPECT_EQ(t->texels[7], 7);
    xy[0] = 6;
    // Columns 6 to 8 would be needed, but the last one is 7.
    EXPECT_EQ(writeRow1D(t, xy, 3, &done, v), kTblOutOfRange);
    releaseTable(t);
}

int32_t gCalls = 0;
// Serves as both get and put. The position is recorded as one number, so {3, 2} gives 203 and a
// swapped pair would give 302.
int32_t fakeGet(Table*, int32_t xy[2], int32_t count, int32_t* done, void*)
{
    gCalls += 100 * xy[1] + xy[0];
    *done = count;
    return 0;
}

TEST_F(RowTest, FileRowsGoThroughTheFormatAndStorageOneRefuses)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblFile), 0);
    int32_t xy[2] = {3, 2};
    int32_t done = -1;
    uint8_t buf[8];
    EXPECT_EQ(readRow2D(t, xy, 2, &done, buf), kTblUnsupported);  // no format installed
    setFormatOps(t, fakeGet, fakeGet, nullptr, nullptr, nullptr, nullptr, nullptr);
    gCalls = 0;
    ASSERT_EQ(readRow2D(t, xy, 2, &done, buf), 0);
    EXPECT_EQ(gCalls, 203);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(t->flags & kTblUnflushed, 0u);
    ASSERT_EQ(writeRow2D(t, xy, 2, &done, buf), 0);
    EXPECT_NE(t->flags & kTblUnflushed, 0u);
    // The format functions stay installed, so the refusal can only come from the storage kind.
    t->storage = kTblReserved;
    EXPECT_EQ(readRow2D(t, xy, 1, &done, buf), kTblUnsupported);
    EXPECT_EQ(writeRow1D(t, xy, 1, &done, buf), kTblUnsupported);
    releaseTable(t);
}

TEST_F(RowTest, EmptyTablesMoveNothing)
{
    int32_t done = 9;
    int32_t xy[2] = {0, 0};
    // Neither the table nor the buffer is touched, so both may be null; done still has to be
    // reset.
    EXPECT_EQ(emptyRow(nullptr, xy, 10, &done, nullptr), 0);
    EXPECT_EQ(done, 0);
}

}  // namespace
