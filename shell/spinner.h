// Progress on the command line: a spinner of "|/-\" after a prefix.
#pragma once

// Prints the frame chosen by the counter modulo 4 and counts on; a negative
// counter prints nothing.
void spinnerStep(int* counter, const char* prefix);
