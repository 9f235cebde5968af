// The kit's statistics log and timer. The renderers write a line with a fixed
// label at each stage; nothing is written unless the log is open.
#pragma once

#include <cstdint>

// "stdout"/"STDOUT" and "stderr"/"STDERR" select the standard streams; any
// other path is opened for writing; null switches the log off. The timer then
// counts from this moment; answers the new base.
int64_t openStatsLog(const char* path);
// Closes the stream when the log opened it itself.
void closeStatsLog();
// "%s secs: %8ld curr, %8ld high" with the elapsed seconds and the
// allocator's counts, then ",  %s\n" with the label or "\n" without one.
void printStats(const char* label);
// Whether the log is open.
bool statsLogOpen();

// Centiseconds of processor time since the base.
int64_t timerNow();
// The timer in seconds, "%7.2f", in a static buffer.
const char* elapsedText();
// Polls the timer until that many centiseconds have passed.
void busyWait(int64_t centiseconds);
// The local date and time as the standard 24-character text with its newline,
// starting at the month (the weekday left out), in a static buffer.
const char* timeStamp();
