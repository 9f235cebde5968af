// The module's one way of writing a file. The standard library gives no
// sync to disk: what is checked is every write, the flush that hands the
// bytes to the system, the close and the rename.
#include "shell/filewrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Scripts reach the seam through the process environment: while this
// names a number n, every file begun fails at its n-th write (tvrl's
// (fail-file-write n) sets it).
constexpr const char* failWriteVariable = "TVRENDER_FAIL_FILE_WRITE";

void armSeamFromEnvironment()
{
    const char* text = std::getenv(failWriteVariable);
    if (text == nullptr)
        return;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n > 0 && n <= 1000000000L)
        failIn[static_cast<int>(FileWriteStep::Write)] = static_cast<int>(n);
}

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

struct FileWriteStream {
    std::string path;       // the file as named
    std::string temporary;  // beside the target, renamed over it at the end
    fs::path target;
    std::FILE* file;
    int failure;  // errno of the first step that failed, 0 while all went well
};

namespace {

bool failWith(std::string* error, const std::string& path, const std::string& why)
{
    if (error)
        *error = "can't write " + path + ": " + why;
    return false;
}

// The target behind the links, checked: a regular file or none yet.
bool resolveTarget(const std::string& path, fs::path* target, fs::file_status* status, std::string* error)
{
    if (path.empty()) {
        if (error)
            *error = "can't write a file without a name";
        return false;
    }
    std::error_code ec;
    if (!followLinks(path, target, &ec))
        return failWith(error, path, ec.message());
    *status = fs::status(*target, ec);
    if (fs::exists(*status) && !fs::is_regular_file(*status))
        return failWith(error, path, "it is not a regular file");
    return true;
}

void keepFailure(FileWriteStream* stream, int code)
{
    if (stream->failure == 0)
        stream->failure = code ? code : EIO;
}

}  // namespace

FileWriteStream* fileWriteBegin(const std::string& path, std::string* error)
{
    fs::path target;
    fs::file_status status;
    if (!resolveTarget(path, &target, &status, error))
        return nullptr;
    armSeamFromEnvironment();
    auto* stream = new FileWriteStream{path, {}, target, nullptr, 0};
    stream->file = openTemporary(target, &stream->temporary);
    if (!stream->file) {
        failWith(error, path, std::strerror(errno));
        delete stream;
        return nullptr;
    }
    if (fs::exists(status)) {
        std::error_code ec;
        fs::permissions(stream->temporary, status.permissions(), ec);
        if (ec) {
            failWith(error, path, ec.message());
            fileWriteAbandon(stream);
            return nullptr;
        }
    }
    return stream;
}

bool fileWriteBytes(FileWriteStream* stream, const void* bytes, std::size_t count)
{
    const char* at = static_cast<const char*>(bytes);
    while (stream->failure == 0 && count > 0) {
        std::size_t n = std::min(count, writeChunk);
        if (seamFails(FileWriteStep::Write) || std::fwrite(at, 1, n, stream->file) != n)
            keepFailure(stream, errno);
        at += n;
        count -= n;
    }
    return stream->failure == 0;
}

bool fileWriteSeek(FileWriteStream* stream, long offset)
{
    if (stream->failure == 0 && std::fseek(stream->file, offset, SEEK_SET) != 0)
        keepFailure(stream, errno);
    return stream->failure == 0;
}

bool fileWriteSeekEnd(FileWriteStream* stream)
{
    if (stream->failure == 0 && std::fseek(stream->file, 0, SEEK_END) != 0)
        keepFailure(stream, errno);
    return stream->failure == 0;
}

long fileWriteTell(FileWriteStream* stream)
{
    long at = stream->failure == 0 ? std::ftell(stream->file) : -1;
    if (at < 0)
        keepFailure(stream, errno);
    return at;
}

bool fileWriteFailed(const FileWriteStream* stream) { return stream->failure != 0; }

bool fileWriteCommit(FileWriteStream* stream, std::string* error)
{
    if (stream->failure == 0 && (seamFails(FileWriteStep::Flush) || std::fflush(stream->file) != 0))
        keepFailure(stream, errno);
    bool refused = seamFails(FileWriteStep::Close);
    int code = errno;
    if (std::fclose(stream->file) != 0 && !refused) {
        refused = true;
        code = errno;
    }
    stream->file = nullptr;
    if (refused)
        keepFailure(stream, code);
    if (stream->failure == 0) {
        std::error_code ec;
        fs::rename(stream->temporary, stream->target, ec);
        if (ec)
            keepFailure(stream, ec.value());
        else
            stream->temporary.clear();
    }
    bool written = stream->failure == 0;
    if (!written)
        failWith(error, stream->path, std::strerror(stream->failure));
    fileWriteAbandon(stream);
    return written;
}

void fileWriteAbandon(FileWriteStream* stream)
{
    if (stream == nullptr)
        return;
    if (stream->file)
        std::fclose(stream->file);
    if (!stream->temporary.empty())
        std::remove(stream->temporary.c_str());
    delete stream;
}

bool writeFileWhole(const std::string& path, std::string_view bytes, std::string* error)
{
    FileWriteStream* stream = fileWriteBegin(path, error);
    if (!stream)
        return false;
    fileWriteBytes(stream, bytes.data(), bytes.size());
    return fileWriteCommit(stream, error);
}

bool fileCanBeWritten(const std::string& path, std::string* error)
{
    fs::path target;
    fs::file_status status;
    if (!resolveTarget(path, &target, &status, error))
        return false;
    std::string temporary;
    std::FILE* probe = openTemporary(target, &temporary);
    if (!probe)
        return failWith(error, path, std::strerror(errno));
    std::fclose(probe);
    std::remove(temporary.c_str());
    return true;
}

void failFileWriteStep(FileWriteStep step, int n) { failIn[static_cast<int>(step)] = n > 0 ? n : 0; }
