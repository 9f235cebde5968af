// The host's one way of writing a file: a temporary beside the target,
// each step checked, the temporary renamed over the target last, so that
// a full disk, a failing device or a refused rename leaves the earlier
// file byte for byte as it was and no temporary behind.
#include "core/filewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "core/hostcore.h"
#include "tv/tvhost.h"

namespace tvplat {

namespace {

// The system's own bound on the links one path may pass through.
constexpr int mostLinks = 40;
// Bytes handed to the system in one write.
constexpr size_t writeChunk = size_t(1) << 20;

// Steps still to go before the seam fails one, per kind (0: never).
int failIn[3] = {0, 0, 0};

// True when the test seam fails this step now, with errno set as the
// system would set it.
bool seamFails(tvhost::WriteStep step)
{
    int& n = failIn[static_cast<int>(step)];
    if (n <= 0 || --n > 0)
        return false;
    errno = step == tvhost::WriteStep::Close ? EIO : ENOSPC;
    return true;
}

// The path a file is written at once the links of path are followed (the
// last one may name a file that does not exist yet).
bool followLinks(std::string path, std::string* target, int* code)
{
    for (int hops = 0; hops <= mostLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        std::vector<char> buffer(PATH_MAX);
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<size_t>(n) >= buffer.size()) {
            *code = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string link(buffer.data(), static_cast<size_t>(n));
        path = link[0] == '/' ? link : folderOf(path) + link;
    }
    *code = ELOOP;
    return false;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        if (seamFails(tvhost::WriteStep::Write))
            return false;
        ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), writeChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

WholeFileWriter::~WholeFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool WholeFileWriter::fail(int code, std::string* error)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    *error = "can't write " + path_ + ": " + std::strerror(code);
    return false;
}

bool WholeFileWriter::open(const std::string& path, std::string* error, bool durable)
{
    path_ = path;
    durable_ = durable;
    if (path.empty()) {
        *error = "can't write a file without a name";
        return false;
    }
    int code = 0;
    if (!followLinks(path, &target_, &code))
        return fail(code, error);
    struct stat st;
    bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        *error = "can't write " + path + ": it is not a regular file";
        return false;
    }
    std::string name = target_ + ".XXXXXX";
    std::vector<char> temporary(name.begin(), name.end());
    temporary.push_back('\0');
    fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail(errno, error);
    temporary_ = temporary.data();
    // The file keeps its permissions; a new one takes those of any new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, exists ? st.st_mode & 07777 : 0666 & ~mask) != 0)
        return fail(errno, error);
    return true;
}

bool WholeFileWriter::write(std::string_view bytes, std::string* error)
{
    if (fd_ < 0) {
        *error = "can't write " + path_ + ": it is not open";
        return false;
    }
    return writeAll(fd_, bytes) || fail(errno, error);
}

bool WholeFileWriter::commit(std::string* error)
{
    if (fd_ < 0) {
        *error = "can't write " + path_ + ": it is not open";
        return false;
    }
    if (durable_ && (seamFails(tvhost::WriteStep::Sync) || ::fsync(fd_) != 0))
        return fail(errno, error);
    bool refused = seamFails(tvhost::WriteStep::Close);
    int code = errno;
    if (::close(fd_) != 0 && !refused) {
        refused = true;
        code = errno;
    }
    fd_ = -1;
    if (refused)
        return fail(code, error);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(errno, error);
    temporary_.clear();
    if (durable_) {
        // The rename itself reaches the disk with its folder.
        std::string folder = folderOf(target_);
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

bool writeFileWhole(const std::string& path, std::string_view bytes, std::string* error)
{
    WholeFileWriter file;
    return file.open(path, error) && file.write(bytes, error) && file.commit(error);
}

}  // namespace tvplat

void tvhost::failFileWriteStep(WriteStep step, int n) { tvplat::failIn[static_cast<int>(step)] = n > 0 ? n : 0; }
