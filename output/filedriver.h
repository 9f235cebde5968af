// The file-output driver: it answers the output protocol like a device of
// the size and depth the file-output options choose, gathers the render's
// rows in the export frame buffer and, when the render ends, writes the
// whole picture in the chosen format. The file is written to a temporary
// and replaces the earlier one only when every write succeeded; a render
// that fails, is broken off or produces nothing leaves the earlier file.
#pragma once

#include <cstdint>

#include "output/fileoptions.h"
#include "output/output.h"
#include "tv/tvcore.h"

void fileRenderDriver(OutputRequest* request);

// Ends the file of the render: with deleteIt nonzero nothing is written
// (a failed, broken-off or empty render), else the picture is written.
void closeExportFile(int deleteIt);

// The options from the "RFile Opt" record's list; a bad stored format, or
// a depth the format has no writer for, is set right, stored and told
// (77/10).
void readFileOutputOptions(tvResbuf* list);
// Writes the options into the record: 1 stored, 5019 when the record
// cannot be read or changed.
int saveFileOutputOptions();

// A depth the format has no writer for becomes the nearest one it has,
// with the frame-buffer depth and grey flag of that choice; true when
// the options changed.
bool fileOptionsNormalise(FileOutputOptions* options);

// The 8 x 8 ordered-dither threshold (0..63) at (x, y).
int bayerThreshold(int x, int y);
