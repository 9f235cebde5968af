// The module's one way of writing a file. The standard library gives no
// sync to disk: what is checked is every write, the flush that hands the
// bytes to the system, the close and the rename.
#include "shell/filewrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The system's own bound on the links one path may pass through.
constexpr int mostLinks = 40;
constexpr size_t writeChunk = size_t(1) << 20;
// Temporaries tried beside one file before the write gives up.
constexpr int mostTemporaries = 100;

int failIn[3] = {0, 0, 0};

bool seamFails(FileWriteStep step)
{
    int& n = failIn[static_cast<int>(step)];
    if (n <= 0 || --n > 0)
        return false;
    errno = step == FileWriteStep::Close ? EIO : ENOSPC;
    return true;
}

bool followLinks(fs::path path, fs::path* target, std::error_code* ec)
{
    for (int hops = 0; hops <= mostLinks; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(path, *ec))) {
            ec->clear();
            *target = path;
            return true;
        }
        fs::path link = fs::read_symlink(path, *ec);
        if (*ec)
            return false;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    *ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return false;
}

// A temporary of its own beside the target, opened for writing ("x": made
// here, never an existing file).
std::FILE* openTemporary(const fs::path& target, std::string* name)
{
    for (int k = 0; k < mostTemporaries; ++k) {
        *name = target.string() + ".tmp" + (k ? std::to_string(k) : std::string());
        if (std::FILE* f = std::fopen(name->c_str(), "wbx"))
            return f;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

bool writeFileWhole(const std::string& path, std::string_view bytes, std::string* error)
{
    auto fail = [&](const std::string& why) {
        *error = "can't write " + path + ": " + why;
        return false;
    };
    if (path.empty()) {
        *error = "can't write a file without a name";
        return false;
    }
    fs::path target;
    std::error_code ec;
    if (!followLinks(path, &target, &ec))
        return fail(ec.message());
    fs::file_status status = fs::status(target, ec);
    bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status))
        return fail("it is not a regular file");
    std::string temporary;
    std::FILE* file = openTemporary(target, &temporary);
    if (!file)
        return fail(std::strerror(errno));
    auto abandon = [&](int code) {
        if (file)
            std::fclose(file);
        std::remove(temporary.c_str());
        return fail(std::strerror(code));
    };
    if (exists) {
        fs::permissions(temporary, status.permissions(), ec);
        if (ec)
            return abandon(ec.value());
    }
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(bytes.size() - at, writeChunk);
        if (seamFails(FileWriteStep::Write) || std::fwrite(bytes.data() + at, 1, n, file) != n)
            return abandon(errno ? errno : EIO);
        at += n;
    }
    if (seamFails(FileWriteStep::Flush) || std::fflush(file) != 0)
        return abandon(errno ? errno : EIO);
    bool refused = seamFails(FileWriteStep::Close);
    int code = errno;
    if (std::fclose(file) != 0 && !refused) {
        refused = true;
        code = errno ? errno : EIO;
    }
    file = nullptr;
    if (refused)
        return abandon(code);
    fs::rename(temporary, target, ec);
    if (ec)
        return abandon(ec.value());
    return true;
}

void failFileWriteStep(FileWriteStep step, int n) { failIn[static_cast<int>(step)] = n > 0 ? n : 0; }
