// What the system calls of the host keep behind a module handle: the host
// program's own handle, a loaded module's record, or a library loaded by
// name. Not part of the interface.
#pragma once

struct TvW32Module {
    int unused;
    void* library;  // a library's handle for dlsym; null for the host program
};

namespace tvplat {

// The dlsym handle of a library that LoadLibraryExA loaded; null for any
// other module handle.
void* libraryOf(const TvW32Module* module);
// Forgets the libraries' handles and hidden names (each start of the host).
void librariesReset();

}  // namespace tvplat
