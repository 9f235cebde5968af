// What the parts of the host share among themselves: the transcript, the
// trace, ERRNO, and the small text helpers. Not part of the interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tv/tvcore.h"

namespace tvplat {

// The transcript: one ordered stream for everything the host shows.
void transcript(std::string_view text);
void transcriptf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Trace kinds of tvhost::setTrace.
enum TraceKind {
    TraceSetvar = 1,
    TraceCommand = 2,
    TraceReturn = 4,
    TraceBracket = 8,
    TraceDefun = 16,
    TraceDocument = 32,
    TraceModule = 64,
    TraceService = 128,
    TraceDebug = 256,
    TraceGraphics = 512,
};
bool tracing(int kind);
void tracef(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ERRNO, the host's code of the last failed call.
void setErrno(int code);

// Text helpers.
bool equalNoCase(std::string_view a, std::string_view b);
std::string upper(std::string_view text);
// The folder part of a path, with its last "/"; "" when there is none.
std::string folderOf(const std::string& path);
// The file name part of a path.
std::string fileNameOf(const std::string& path);
// The path of the running program ("" when the system does not tell).
std::string runningProgramPath();
bool hasFolder(const std::string& path);
bool isFile(const std::string& path);
bool isFolder(const std::string& path);
// A path with "\" taken as "/", the way the module's original platform
// writes its paths.
std::string normalisePath(std::string_view path);
std::string joinPath(const std::string& folder, const std::string& name);
// A text allocated with the host allocator.
char* hostStrDup(std::string_view text);

// Result-buffer text of a value, for traces: "CMDECHO 0", "\"text\"".
std::string describeValue(const tvResbuf* item);

}  // namespace tvplat
