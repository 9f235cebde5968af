// The module's 22 host-callable functions: global name, number of the local
// name in message set 83, internal function code. The command table, the
// function definitions and the demand-load registry entries are all made
// from it.
#pragma once

struct FunctionTableEntry {
    const char* globalName;
    int localNameMessage;
    int functionCode;
};

extern const FunctionTableEntry functionTable[];
int functionTableCount();

inline constexpr int nameBufferSize = 32;

// Normalises a name in place in its 32-byte buffer: "c:" dropped, first
// character upper case, the rest lower case, cut at 26 characters when a
// prefix was dropped and at 30 otherwise.
void normaliseCommandName(char* name);
// The normalised global and local names of row i, in 32-byte buffers.
void functionNamesAt(int i, char* global, char* local);
