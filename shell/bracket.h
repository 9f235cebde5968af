// The bracket of host state around every dispatched function: command echo
// off, an UNDO group outside API calls, a few variables set for the length
// of the function, and the counting of drawing changes made by others.
#pragma once

// 1 begins, 0 ends.
void beginEndFunction(int begin);

long readEntmods();
void entmodsBefore();
void entmodsAfter();
void entmodsReset();
// Something other than the module's own functions changed the drawing since
// the last function.
bool isDrawingChanged();
void clearDrawingChanged();
