// Run tables (type 2): a row is a list of runs of one colour. Memory run
// tables keep their rows back to back with an index of each row's first run;
// the run builders turn rows of texels into run lists.
#pragma once

#include <cstdint>

struct Table;

// One run: a count, then red, green, blue, alpha. Six bytes in a table.
struct Run {
    uint16_t count;
    uint8_t rgba[4];
};
static_assert(sizeof(Run) == 6, "runs are stored as six bytes");

// The run index of a memory run table: rows indexed, high-water mark, then
// one byte offset per row.
enum : int32_t { kRunIndexRows = 0, kRunIndexHigh = 1, kRunIndexFirstRow = 2 };

// The run index words a table of that height needs.
int64_t runIndexWords(int32_t height);

int32_t writeRuns(Table* table, int32_t x, int32_t y, int32_t count, int32_t* done, const Run* runs);
int32_t readRuns(Table* table, int32_t x, int32_t y, int32_t count, int32_t* done, Run* runs);
int32_t indexRunRows(Table* table, int32_t y);

int32_t rgbsbrn(const uint8_t* texels, int32_t n, Run* runs, int32_t* runCount);
int32_t rgbasbrn(const uint8_t* texels, int32_t n, Run* runs, int32_t* runCount);
int32_t compactSBrun(Run* runs, int32_t* runCount);
