// The transcript: everything the host shows goes out through one sink, in
// order, so that a run's output can be compared line by line. The trace of
// module calls is printed into it too.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/hostcore.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

// The length comes from the view, so the text need not end in a null. Flushing after each text
// puts it out before the host goes on, even if the process then ends abruptly.
void toStdout(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Hands out a reference, so setTranscriptSink can replace the sink in place. As a local static it
// is built on first use, whatever order the static objects of other files are set up in.
tvhost::Sink& sink()
{
    static tvhost::Sink current = toStdout;
    return current;
}

int traceMask = 0;

std::string vformat(const char* format, va_list args)
{
    // The first vsnprintf uses up args, so a second pass over the same arguments needs a copy
    // taken beforehand.
    va_list again;
    va_copy(again, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (n < 0) {
        va_end(again);
        return text;
    }
    // n leaves out the terminating null: 511 characters still fit the 512 bytes, while 512 take
    // the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        text.assign(small, static_cast<size_t>(n));
    } else {
        // The extra character gives vsnprintf room for its null; the last resize cuts it off
        // again.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

}  // namespace

namespace tvplat {

void transcript(std::string_view text)
{
    if (!text.empty())
        sink()(text);
}

void transcriptf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    transcript(text);
}

bool tracing(int kind) { return (traceMask & kind) != 0; }

void tracef(int kind, const char* format, ...)
{
    // Tested before formatting, so a trace that is switched off costs no more than a mask test.
    if (!tracing(kind))
        return;
    va_list args;
    va_start(args, format);
    std::string text = "[host] " + vformat(format, args) + "\n";
    va_end(args);
    transcript(text);
}

}  // namespace tvplat

// An empty sink brings back standard output, so sink() holds something callable after this.
void tvhost::setTranscriptSink(Sink newSink) { sink() = newSink ? std::move(newSink) : Sink(toStdout); }

void tvhost::print(std::string_view text) { tvplat::transcript(text); }

void tvhost::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    tvplat::transcript(text);
}

// The kind is compared without regard to case. An unknown kind answers false and leaves the mask
// as it was; "all" sets or clears the ten lowest bits at once.
bool tvhost::setTrace(const std::string& kind, bool on)
{
    static const struct {
        const char* name;
        int bit;
    } kinds[] = {
        {"setvar", tvplat::TraceSetvar},
        {"command", tvplat::TraceCommand},
        {"return", tvplat::TraceReturn},
        {"bracket", tvplat::TraceBracket},
        {"defun", tvplat::TraceDefun},
        {"document", tvplat::TraceDocument},
        {"module", tvplat::TraceModule},
        {"service", tvplat::TraceService},
        {"debug", tvplat::TraceDebug},
        {"graphics", tvplat::TraceGraphics},
        {"all", 0x3FF},
    };
    for (const auto& k : kinds) {
        if (tvplat::equalNoCase(kind, k.name)) {
            traceMask = on ? (traceMask | k.bit) : (traceMask & ~k.bit);
            return true;
        }
    }
    return false;
}

int tvutPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    tvplat::transcript(text);
    return TV_NORMAL;
}
