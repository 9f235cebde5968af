// Statistics log and timer. The log is a module-wide stream; the timer
// measures processor time, as the statistics of a render are about work done.
#include "kit/core/system/stats.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/core/system/memory.h"

namespace {

FILE* gLog = nullptr;
bool gOwnsLog = false;
int64_t gTimerBase = 0;

int64_t clockCentiseconds()
{
    // Milliseconds of the processor clock, then x 100 / 1000.
    int64_t ms = static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC;
    return ms * 100 / 1000;
}

}  // namespace

int64_t openStatsLog(const char* path)
{
    closeStatsLog();
    if (path != nullptr) {
        if (std::strcmp(path, "stdout") == 0 || std::strcmp(path, "STDOUT") == 0) {
            gLog = stdout;
        } else if (std::strcmp(path, "stderr") == 0 || std::strcmp(path, "STDERR") == 0) {
            gLog = stderr;
        } else {
            gLog = std::fopen(path, "w");
            gOwnsLog = gLog != nullptr;
        }
    }
    gTimerBase = clockCentiseconds();
    return gTimerBase;
}

void closeStatsLog()
{
    if (gOwnsLog && gLog != nullptr)
        std::fclose(gLog);
    gLog = nullptr;
    gOwnsLog = false;
}

bool statsLogOpen() { return gLog != nullptr; }

void printStats(const char* label)
{
    if (gLog == nullptr)
        return;
    std::fprintf(gLog,
                 "%s secs: %8ld curr, %8ld high",
                 elapsedText(),
                 static_cast<long>(vlBytesInUse()),
                 static_cast<long>(vlBytesPeak()));
    if (label != nullptr)
        std::fprintf(gLog, ",  %s\n", label);
    else
        std::fputs("\n", gLog);
}

int64_t timerNow() { return clockCentiseconds() - gTimerBase; }

const char* elapsedText()
{
    static char text[32];
    std::snprintf(text, sizeof text, "%7.2f", static_cast<double>(timerNow()) / 100.0);
    return text;
}

void busyWait(int64_t centiseconds)
{
    if (centiseconds <= 0)
        return;
    int64_t until = timerNow() + centiseconds;
    while (timerNow() < until) {}
}

const char* timeStamp()
{
    static char text[32];
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    // The standard text "Www Mmm dd hh:mm:ss yyyy\n" in English whatever the
    // locale, without the weekday: it starts at the month.
    static const char* const kMonths[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(text,
                  sizeof text,
                  "%.3s%3d %.2d:%.2d:%.2d %d\n",
                  kMonths[local.tm_mon % 12],
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  local.tm_year + 1900);
    return text;
}
