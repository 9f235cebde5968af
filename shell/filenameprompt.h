// Asking for a file name: on the command line while a script runs, else
// through the host's file dialog.
#pragma once

#include <cstddef>

// Reads a name into the buffer (its text is the default the dialog offers;
// the dialog's answer is put there without its extension). 1 when a name
// was obtained.
int promptFileName(const char* title, char* buffer, std::size_t size);

// The name without the extension of its last part (from its last ".", when
// that "." stands after the last folder separator).
void stripExtension(char* name);
