// Byte streams on descriptors and memory, the file wrappers and row streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"

namespace {

// A scratch file, removed at the end of the test.
class TempFile {
public:
    // mkstemp replaces the X's in the array itself, so the path is copied after the call.
    TempFile()
    {
        char name[] = "/tmp/tvkit-stream-XXXXXX";
        fd_ = ::mkstemp(name);
        path_ = name;
    }
    // The descriptor belongs to this object: closeStream leaves it open, and several tests go on
    // using fd() after closing a stream on it.
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Reads through a descriptor of its own, which starts at byte 0 and leaves the offset of fd_
    // where the stream under test put it.
    std::string contents() const
    {
        std::string out;
        int fd = ::open(path_.c_str(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        ::close(fd);
        return out;
    }
    // pwrite does not move the offset of fd_, so a stream opened on it afterwards starts reading
    // at the first byte.
    void write(const std::string& data) const
    {
        ASSERT_EQ(::pwrite(fd_, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    }

private:
    int fd_;
    std::string path_;
};

// Letters a to z over and over, so a misplaced piece shows up unless it is off by a multiple of
// 26. Byte 30, for example, is 'e', since 30 % 26 is 4.
std::string pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(KitStream, OpeningRefusesBadArguments)
{
    EXPECT_EQ(openStreamFd(-1, 64, kStreamRead), nullptr);
    EXPECT_EQ(openStreamFd(0, 0, kStreamRead), nullptr);
    EXPECT_EQ(openStreamFd(0, 64, 0), nullptr);
    VlStream* s = openStreamFd(0, 1000, kStreamRead);
    ASSERT_NE(s, nullptr);
    // The threshold follows the buffer size up to 256: a buffer of 1000 gives 256, while the one
    // of 100 below gives 100.
    EXPECT_EQ(s->threshold, 256);
    EXPECT_EQ(s->mode, kStreamRead | kStreamDescriptor | kStreamOwnsBuffer);
    closeStream(s);
    s = openStreamFd(0, 100, kStreamRead);
    EXPECT_EQ(s->threshold, 100);
    closeStream(s);
}

TEST(KitStream, DescriptorWritesKeepTheirOrder)
{
    TempFile f;
    VlStream* s = openStreamFd(f.fd(), 16, kStreamWrite);
    ASSERT_NE(s, nullptr);
    std::string big = pattern(100);  // above the threshold: written directly
    // These five bytes wait in the buffer. The large store that follows bypasses it, so they have
    // to be written out first or they would land behind the 100 bytes.
    ASSERT_EQ(storeStream(s, "12345", 5), 0);
    ASSERT_EQ(storeStream(s, big.data(), 100), 0);
    ASSERT_EQ(storeStream(s, "xyz", 3), 0);
    // The count takes in buffered bytes as well: 5 + 100 + 3.
    EXPECT_EQ(s->count, 108);
    EXPECT_EQ(f.contents(), "12345" + big);  // "xyz" still buffered
    EXPECT_EQ(closeStream(s), 0);
    EXPECT_EQ(f.contents(), "12345" + big + "xyz");
}

TEST(KitStream, StoringNothingSetsNoErrorBit)
{
    char buffer[4];
    VlStream* s = openStreamMem(buffer, sizeof buffer, kStreamWrite);
    EXPECT_EQ(storeStream(s, "ab", 0), 0);
    EXPECT_EQ(s->mode & kStreamError, 0u);
    // A null pointer is no proof of failure here; the error bit tells a refused request from an
    // empty one.
    EXPECT_EQ(reserveStream(s, 0), nullptr);
    EXPECT_EQ(s->mode & kStreamError, 0u);
    // Four bytes still fit into the buffer of four, so the empty requests above used up no room.
    EXPECT_EQ(storeStream(s, "abcd", 4), 0);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    closeStream(s);
}

TEST(KitStream, FullMemoryStreamFailsTheStore)
{
    char buffer[4];
    VlStream* s = openStreamMem(buffer, sizeof buffer, kStreamWrite);
    EXPECT_EQ(storeStream(s, "abc", 3), 0);
    // Three of the four bytes are taken, so two more do not fit. The reservation just reports
    // that, while the store of the same size below counts as an error.
    EXPECT_EQ(reserveStream(s, 2), nullptr);  // full: no error bit from the reservation
    EXPECT_EQ(s->mode & kStreamError, 0u);
    EXPECT_EQ(storeStream(s, "de", 2), kVlStoreFailed);
    EXPECT_NE(s->mode & kStreamError, 0u);
    EXPECT_EQ(flushStream(s), kVlFlushFailed);  // in error: the end bit joins it
    EXPECT_NE(s->mode & kStreamEnd, 0u);
    closeStream(s);
}

TEST(KitStream, MemoryReadsAndTheirEndBits)
{
    char text[] = "hello";
    VlStream* s = openStreamMem(text, 5, kStreamRead);
    char out[8] = {};
    EXPECT_EQ(readStream(s, out, 3), 0);
    EXPECT_EQ(std::string(out, 3), "hel");
    // The two end cases differ in their bits: running out in the middle of a request sets error
    // and end, while asking when nothing is left, as in the second half of this test, sets the end
    // bit alone.
    EXPECT_EQ(fetchStream(s, 4), nullptr);  // only two left: a partial read
    EXPECT_EQ(s->mode & (kStreamError | kStreamEnd), kStreamError | kStreamEnd);
    EXPECT_EQ(readStream(s, out, 1), kVlReadFailed);  // errors stay
    closeStream(s);

    s = openStreamMem(text, 5, kStreamRead);
    EXPECT_NE(fetchStream(s, 5), nullptr);
    EXPECT_EQ(fetchStream(s, 1), nullptr);  // nothing left at all
    EXPECT_EQ(s->mode & (kStreamError | kStreamEnd), kStreamEnd);
    closeStream(s);
}

TEST(KitStream, OwnedMemoryBuffer)
{
    // Taken before the stream exists, so the comparison at the end covers the stream as well as
    // the buffer it allocated.
    int64_t before = vlBytesInUse();
    VlStream* s = openStreamMem(nullptr, 32, kStreamWrite);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->mode & kStreamOwnsBuffer, 0u);
    EXPECT_EQ(storeStream(s, "abc", 3), 0);
    EXPECT_EQ(flushStream(s), 0);  // nothing to do for memory
    closeStream(s);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitStream, DescriptorReadsRefillAndEnd)
{
    TempFile f;
    std::string data = pattern(50);
    f.write(data);
    VlStream* s = openStreamFd(f.fd(), 8, kStreamRead);
    std::string got;
    // Eight fetches of 6 bytes through a buffer of 8 make most pieces straddle a refill: after the
    // first fetch 2 bytes are left over and must be joined with new ones. The piece is copied out
    // at once because the next fetch may reuse the buffer.
    for (int i = 0; i < 8; ++i) {
        char* p = static_cast<char*>(fetchStream(s, 6));
        ASSERT_NE(p, nullptr) << i;
        got.append(p, 6);
    }
    EXPECT_EQ(got, data.substr(0, 48));
    EXPECT_EQ(s->count, 48);
    EXPECT_EQ(fetchStream(s, 6), nullptr);  // two bytes left
    EXPECT_EQ(s->mode & (kStreamError | kStreamEnd), kStreamError | kStreamEnd);
    EXPECT_EQ(seekStream(s, 0, 0), -1);  // errors stay
    closeStream(s);

    s = openStreamFd(f.fd(), 8, kStreamRead);
    // Puts the shared descriptor at the end of the file, so that the first fetch meets a clean end
    // with no bytes in hand.
    ASSERT_EQ(::lseek(f.fd(), 0, SEEK_END), 50);
    EXPECT_EQ(fetchStream(s, 1), nullptr);
    EXPECT_EQ(s->mode & (kStreamError | kStreamEnd), kStreamEnd);
    closeStream(s);

    s = openStreamFd(f.fd(), 8, kStreamRead);
    // The descriptor still stands at the end of the file, where a fetch that fits would set the
    // end bit alone; the error bit therefore comes from the size.
    EXPECT_EQ(fetchStream(s, 9), nullptr);  // larger than the buffer
    EXPECT_NE(s->mode & kStreamError, 0u);
    closeStream(s);
}

TEST(KitStream, LargeReadsGoStraightToTheDescriptor)
{
    TempFile f;
    std::string data = pattern(700);
    f.write(data);
    VlStream* s = openStreamFd(f.fd(), 300, kStreamRead);
    std::vector<char> out(600);
    ASSERT_EQ(readStream(s, out.data(), 10), 0);  // fills the buffer
    // The first read left 290 bytes in the buffer. They must come out first; the other 300 exceed
    // the threshold of 256 and can go straight to the caller's memory.
    ASSERT_EQ(readStream(s, out.data() + 10, 590), 0);
    EXPECT_EQ(std::string(out.data(), 600), data.substr(0, 600));
    EXPECT_EQ(s->count, 600);
    EXPECT_EQ(readStream(s, out.data(), 300), kVlReadFailed);  // only 100 remain
    closeStream(s);
}

TEST(KitStream, SeekingFilesAndMemory)
{
    TempFile f;
    std::string data = pattern(40);
    f.write(data);
    VlStream* s = openStreamFd(f.fd(), 16, kStreamRead);
    char* p = static_cast<char*>(fetchStream(s, 4));  // buffer holds 16, 12 unread
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(seekStream(s, 2, 1), 6);  // relative to what was read, not to the descriptor
    p = static_cast<char*>(fetchStream(s, 2));
    EXPECT_EQ(std::string(p, 2), data.substr(6, 2));
    // Position 30 lies beyond the 16 bytes buffered first, so the old buffer contents must not
    // serve the next fetch.
    EXPECT_EQ(seekStream(s, 30, 0), 30);
    p = static_cast<char*>(fetchStream(s, 3));
    EXPECT_EQ(std::string(p, 3), data.substr(30, 3));
    // Origin 2, the end of the file, is not supported, though origins 0 and 1 are.
    EXPECT_EQ(seekStream(s, 1, 2), -1);
    closeStream(s);

    char mem[10] = "abcdefghi";
    s = openStreamMem(mem, 10, kStreamRead);
    EXPECT_EQ(seekStream(s, 4, 0), 4);
    EXPECT_EQ(*static_cast<char*>(fetchStream(s, 1)), 'e');
    // Fetching 'e' moved the position from 4 to 5, and two back from there is 3.
    EXPECT_EQ(seekStream(s, -2, 1), 3);
    // The buffer has 10 bytes, so 11 is out of range; the failed seek also leaves the error bit
    // set.
    EXPECT_EQ(seekStream(s, 11, 0), -1);
    EXPECT_NE(s->mode & kStreamError, 0u);
    closeStream(s);
}

TEST(KitStream, WritingStreamFlushesBeforeSeeking)
{
    TempFile f;
    VlStream* s = openStreamFd(f.fd(), 64, kStreamWrite);
    storeStream(s, "0123456789", 10);
    // The ten digits are still buffered here. Were they not written out before the move, they
    // would land at offset 2 instead of 0.
    EXPECT_EQ(seekStream(s, 2, 0), 2);
    storeStream(s, "AB", 2);
    closeStream(s);
    EXPECT_EQ(f.contents(), "01AB456789");
}

TEST(KitStream, FlushingAReadingStreamFails)
{
    char mem[4] = "abc";
    VlStream* s = openStreamMem(mem, 4, kStreamRead);
    // A flush on a stream opened for reading is an error rather than a call without effect.
    EXPECT_EQ(flushStream(s), kVlFlushFailed);
    EXPECT_EQ(s->mode & (kStreamError | kStreamEnd), kStreamError | kStreamEnd);
    closeStream(s);
}

TEST(KitStream, ShortWriteSetsTheErrorBits)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // nobody reads: writes fail
    // By default the signal would end the whole test process before write could return its error.
    // The setting stays in force after this test.
    signal(SIGPIPE, SIG_IGN);
    VlStream* s = openStreamFd(fds[1], 8, kStreamWrite);
    // Three bytes fit into the buffer of 8, so the broken pipe first shows at the flush.
    storeStream(s, "abc", 3);
    EXPECT_EQ(flushStream(s), kVlFlushFailed);
    EXPECT_NE(s->mode & kStreamError, 0u);
    EXPECT_EQ(storeStream(s, "0123456789abcdef", 16), kVlStoreFailed);
    closeStream(s);
    ::close(fds[1]);
}

TEST(KitStream, SkipAndCopy)
{
    TempFile in;
    std::string data = pattern(100);
    in.write(data);
    VlStream* from = openStreamFd(in.fd(), 16, kStreamRead);
    EXPECT_EQ(skipStream(from, 40, 1), 40);
    EXPECT_EQ(skipStream(from, 1, 0), -1);  // only relative skips
    closeStream(from);

    from = openStreamFd(in.fd(), 16, kStreamRead);
    // The first stream moved the offset that both streams share, so it is set back before the new
    // one reads. Opening a stream reads nothing yet, which is why this may come after it.
    ASSERT_EQ(::lseek(in.fd(), 0, SEEK_SET), 0);
    skipStream(from, 40, 1);
    char out[64] = {};
    VlStream* to = openStreamMem(out, sizeof out, kStreamWrite);
    EXPECT_EQ(copyStream(from, to, 50), 0);
    // The skip of 40 went through a buffer of 16, so the copy has to start with what is left in
    // that buffer and go on with refills.
    EXPECT_EQ(std::string(out, 50), data.substr(40, 50));
    EXPECT_EQ(copyStream(from, to, 20), kVlCopyFailed);  // ten bytes left in the source
    closeStream(to);
    closeStream(from);
}

TEST(KitFiles, DashNamesTheStandardStreams)
{
    struct Case {
        const char* name;
        int flags;
        int expected;
    };
    // The access mode picks the stream: reading gives descriptor 0, writing gives 1, and
    // read-write gives -1. The binary flag must be masked out before that choice, and a null name
    // counts as a dash.
    const Case cases[] = {
        {"-", 0, 0},
        {nullptr, 0, 0},
        {"-", 1, 1},
        {"-", kOpenBinary, 0},
        {"-", kOpenBinary | 1, 1},
        {"-", 2, -1},
        {"-", O_RDWR | kOpenBinary, -1},
    };
    // The message replaces a null name by a word, since streaming a null character pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(openNamed(nullptr, c.name, c.flags), c.expected) << (c.name ? c.name : "null") << " " << c.flags;
    EXPECT_EQ(creatNamed("-", 0644), 1);
    EXPECT_EQ(creatNamed(nullptr, 0644), 1);
    EXPECT_EQ(fopenNamed(nullptr, "-", "rb"), stdin);
    EXPECT_EQ(fopenNamed(nullptr, "-", "wb"), stdout);
}

TEST(KitFiles, NamesAreTriedAlongTheDirectory)
{
    char dir[] = "/tmp/tvkit-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/map.tga";
    // Flag and permissions arrive in one argument, and the flag has to be removed before the file
    // is created.
    int fd = ourCreat(path.c_str(), kOpenBinary | 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the binary flag is no permission bit

    fd = openNamed(dir, "map.tga", O_RDONLY | kOpenBinary);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    // Without a directory the name is tried as it stands, and a missing file gives -1.
    EXPECT_EQ(openNamed(nullptr, "map.tga-none", O_RDONLY), -1);
    FILE* f = fopenNamed(dir, "map.tga", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

TEST(KitRowStream, WritesAndReadsItemsWithAFilter)
{
    TempFile f;
    // Room for 4 items of 3 bytes, so the ten items below go out as blocks of 4, 4 and 2.
    VlFileStream* w = newFileStream(4, 3);
    ASSERT_NE(w, nullptr);
    // Flipping bit 0x20 changes the case of an ASCII letter: 'a' (0x61) becomes 'A' (0x41). The
    // filter gets a count of items, not bytes, hence the factor 3.
    w->filter = [](void* items, int32_t count) {
        char* p = static_cast<char*>(items);
        for (int32_t i = 0; i < count * 3; ++i)
            p[i] = static_cast<char>(p[i] ^ 0x20);
    };
    attachFileStream(w, f.fd(), 0);
    for (int i = 0; i < 10; ++i) {
        char* slot = static_cast<char*>(nextRowSlot(w));
        ASSERT_NE(slot, nullptr);
        slot[0] = static_cast<char>('a' + i), slot[1] = 'x', slot[2] = 'y';
    }
    // Writes out the last block, which holds just two items and would not go out by being full.
    EXPECT_EQ(w->write(w, 1), nullptr);
    EXPECT_EQ(w->itemsMoved, 10);
    destroyFileStream(w);
    EXPECT_EQ(f.contents().substr(0, 6), "AXYBXY");

    ASSERT_EQ(::lseek(f.fd(), 0, SEEK_SET), 0);
    VlFileStream* r = newFileStream(4, 3);
    // Seven items end inside the second block of 4, so the total has to cut that block short. This
    // stream has no filter, so the letters come back in upper case.
    attachFileStream(r, f.fd(), 7);  // a total: the rest is not read
    int read = 0;
    while (char* item = static_cast<char*>(nextRowItem(r))) {
        EXPECT_EQ(item[0], static_cast<char>('A' + read));
        ++read;
    }
    EXPECT_EQ(read, 7);
    destroyFileStream(r);
}

TEST(KitRowStream, PartialItemsCarryOver)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    VlFileStream* r = newFileStream(8, 4);
    attachFileStream(r, fds[0], 0);
    // A read from a pipe returns what is there, so the stream gets 6 bytes instead of its full 32
    // and has to keep "BB" for the next read.
    ASSERT_EQ(::write(fds[1], "AAAABB", 6), 6);  // one item and half of the next
    char* item = static_cast<char*>(r->read(r));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item, 4), "AAAA");
    EXPECT_EQ(r->itemsLeft, 0);
    ASSERT_EQ(::write(fds[1], "BBCCCC", 6), 6);
    item = static_cast<char*>(r->read(r));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item, 4), "BBBB");
    // The kept 2 bytes and the 6 new ones make two items; itemsLeft counts those behind the one
    // returned.
    EXPECT_EQ(r->itemsLeft, 1);
    ::close(fds[1]);
    EXPECT_EQ(std::string(static_cast<char*>(nextRowItem(r)), 4), "CCCC");
    // The write end is closed by now, so the read finds the end; with it open the call would
    // block.
    EXPECT_EQ(nextRowItem(r), nullptr);
    destroyFileStream(r);
    ::close(fds[0]);
}

TEST(KitRowStream, BadGeometryGivesNoStream)
{
    EXPECT_EQ(newFileStream(0, 4), nullptr);
    EXPECT_EQ(newFileStream(4, 0), nullptr);
}

}  // namespace
