// Writing a file whole or not at all, for every file the module writes
// (raster files, images, reports to come) and the build tools: the bytes
// go to a temporary beside the file, every write, the flush and the close
// are checked, and only then is the temporary renamed over the file. A
// failure removes the temporary, leaves the earlier file as it was and
// says why ("can't write out.tga: No space left on device"). Standard
// library only, as the module is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Writes bytes as the whole of the file at path. A path that is a link is
// written through to its target; a target that exists and is not a
// regular file is refused. An existing file keeps its permissions.
bool writeFileWhole(const std::string& path, std::string_view bytes, std::string* error);

// The same written in pieces, for writers that produce a file as they go
// (the raster writers, which also seek back to fill in offsets). Begin
// opens the temporary; every later step is checked and the first failure
// is kept, so that a writer may go on and ask once at the end. Commit
// flushes, closes and renames the temporary over the file and frees the
// stream whatever happened; abandon removes the temporary and frees it.
struct FileWriteStream;
FileWriteStream* fileWriteBegin(const std::string& path, std::string* error);
bool fileWriteBytes(FileWriteStream* stream, const void* bytes, std::size_t count);
bool fileWriteSeek(FileWriteStream* stream, long offset);
bool fileWriteSeekEnd(FileWriteStream* stream);
long fileWriteTell(FileWriteStream* stream);
bool fileWriteFailed(const FileWriteStream* stream);
bool fileWriteCommit(FileWriteStream* stream, std::string* error);
void fileWriteAbandon(FileWriteStream* stream);

// True when a file could be written at path (its folder takes a new file
// and the path names no folder or special file), found without touching
// a file that is there already.
bool fileCanBeWritten(const std::string& path, std::string* error);

// The test seam: the n-th step of that kind from now (1: the next) fails
// as a full disk would; 0 clears it. Scripts set it through the process
// environment: while TVRENDER_FAIL_FILE_WRITE names a number n, every file
// begun fails at its n-th write.
enum class FileWriteStep { Write, Flush, Close };
void failFileWriteStep(FileWriteStep step, int n);
