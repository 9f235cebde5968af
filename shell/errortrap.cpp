// Error trap: the frame stack and the remembered codes.
#include "shell/errortrap.h"

#include "shell/memory.h"
#include "shell/msgformat.h"
#include "shell/report.h"

namespace {
// Innermost frame first. The frames belong to the routines that pushed them, so the stack only
// links them and frees nothing.
ErrorFrame* frames = nullptr;
int firstCode = 0;
std::int16_t lastCode = 0;
bool hasArgument = false;
std::string lastArgument;

[[noreturn]] void noFrame(int code)
{
    reportInternalError(formatText("error trap code %d without a handler", code).c_str());
}
}  // namespace

void errorUnlinkFrame(ErrorFrame* frame)
{
    // The search comes before any change, so a frame no longer linked leaves the stack alone. With
    // C inside B inside A, unlinking B also drops C and leaves A innermost.
    for (ErrorFrame* f = frames; f != nullptr; f = f->link)
        if (f == frame) {
            frames = frame->link;
            return;
        }
}

void errorPushFrame(ErrorFrame* frame)
{
    frame->link = frames;
    frames = frame;
}

void errorPopFrame()
{
    if (frames == nullptr)
        noFrame(0);
    frames = frames->link;
}

void errorThrow(int code, const char* argument)
{
    // Later throws keep the first code until errorClearCodes, while the last code and argument are
    // replaced each time.
    if (firstCode == 0)
        firstCode = code;
    if (frames == nullptr)
        noFrame(code);
    lastCode = static_cast<std::int16_t>(code);
    hasArgument = argument != nullptr;
    lastArgument = argument != nullptr ? argument : "";
    // The target leaves the stack before the throw, so an error raised while it is being handled
    // goes to the next frame out.
    ErrorFrame* target = frames;
    frames = target->link;
    throw ErrorThrown{target, code};
}

int errorCheckZero(int status)
{
    if (status != 0)
        errorThrow(status, nullptr);
    return 0;
}

void errorCheckIo(int condition, const char* argument, bool isWrite)
{
    if (condition == 0)
        errorThrow(isWrite ? errWrite : errRead, argument);
}

void errorSetCode(int code, const char* argument)
{
    lastCode = static_cast<std::int16_t>(code);
    // An argument already kept wins over this one; only the code is overwritten.
    if (!hasArgument && argument != nullptr) {
        hasArgument = true;
        lastArgument = argument;
    }
}

int errorFirstCode() { return firstCode; }

int errorLastCode() { return lastCode; }

const char* errorLastArgument() { return hasArgument ? lastArgument.c_str() : nullptr; }

void errorClearCodes()
{
    firstCode = 0;
    lastCode = 0;
    hasArgument = false;
    lastArgument.clear();
}

void errorResetFrames() { frames = nullptr; }

void freeAndClearBlock(void** variable)
{
    void* block = *variable;
    *variable = nullptr;
    if (block != nullptr)
        rendFree(block);
}

void closeAndClear(std::FILE*& stream)
{
    std::FILE* s = stream;
    // The variable is cleared before the close, so a second call finds null and does nothing.
    stream = nullptr;
    if (s != nullptr)
        std::fclose(s);
}
