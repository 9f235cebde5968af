// The error trap of long readers and writers: a protected routine runs its
// work under a frame, any failed check throws a code and an argument back to
// the innermost frame, and the routine turns the code into a message.
//
//     if (int code = errorProtect([&] { ... errorCheckIo(ok, path, false); ... })) {
//         report(code, errorLastArgument());   // the frame is gone already
//         release owned blocks and streams (freeAndClear, closeAndClear)
//     }
//
// A throw with no frame pushed is an internal error, which ends the call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ErrorFrame {
    ErrorFrame* link = nullptr;
};

// What a throw carries up to its frame.
struct ErrorThrown {
    ErrorFrame* frame;
    int code;
};

inline constexpr int errOutOfMemory = 1;
inline constexpr int errRead = 57;
inline constexpr int errWrite = 58;

void errorPushFrame(ErrorFrame* frame);
void errorPopFrame();
[[noreturn]] void errorThrow(int code, const char* argument);

template <class T> T* errorCheckNotNull(T* pointer)
{
    if (pointer == nullptr)
        errorThrow(errOutOfMemory, nullptr);
    return pointer;
}
int errorCheckZero(int status);
void errorCheckIo(int condition, const char* argument, bool isWrite);
void errorSetCode(int code, const char* argument);

// The first code thrown since errorClearCodes (0: none), and the last code
// and argument. The argument is kept as a copy, so it outlives the buffer
// the thrower passed.
int errorFirstCode();
int errorLastCode();
const char* errorLastArgument();
void errorClearCodes();

// Clears the frame stack; the recovery point calls it when a host call ends.
void errorResetFrames();

// Unlinks the frame and every frame inside it, if still linked.
void errorUnlinkFrame(ErrorFrame* frame);

// Runs body under a frame of its own: 0 when it finished, else the code
// thrown to this frame (the callers' codes are never 0). A throw to an
// outer frame, or any other exception, passes on with this frame unlinked.
template <class F> int errorProtect(F&& body)
{
    ErrorFrame frame;
    errorPushFrame(&frame);
    try {
        body();
    } catch (const ErrorThrown& thrown) {
        if (thrown.frame == &frame)
            return thrown.code;
        throw;
    } catch (...) {
        errorUnlinkFrame(&frame);
        throw;
    }
    errorPopFrame();
    return 0;
}

// Frees the block the variable points to (module memory) and leaves null.
void freeAndClearBlock(void** variable);
template <class T> void freeAndClear(T*& variable)
{
    void* block = variable;
    variable = nullptr;
    freeAndClearBlock(&block);
}

// Closes the stream the variable holds and leaves null.
void closeAndClear(std::FILE*& stream);
