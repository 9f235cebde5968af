// The external message catalogue: opened once per module life, every
// user-visible text looked up by (set, number) with msgGet. Record blocks are
// read on first use and kept; a cache budget frees the non-resident ones, but
// only once the running host call has returned, so that no text a caller still
// holds is freed under it. Every count, offset and size of the file is checked
// against the file and the block before it is used, and every text handed out
// ends with a terminator inside its own buffer.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "shell/msgformat.h"

// Receives the text of each catalogue error. The module's routine never
// returns (it ends the running call); a routine that does return makes the
// failing call answer -1 or null.
using XmfErrorRoutine = void (*)(const char* text);

// 0 when the catalogue is open, -1 after an error.
int xmfOpenCatalog(const char* path, XmfErrorRoutine errorRoutine);

// Text of message (set, number); number 0 gives null and -1 an empty text.
// lengthOut receives body bytes for types 1 and 7, 16-bit units for type 9,
// body bytes less one for other types.
const char* msgGet(int set, int number, int* lengthOut = nullptr);

void msgCacheFlush(bool keepResident);
void msgCatalogClose();
bool msgCatalogIsOpen();

// Called by the entry points when the outermost host call returns: runs the
// flush that the budget asked for during the call.
void msgCacheIdle();

// Forms "XMFLIB :%2d <text>\n" for the code and hands it to the error routine.
void xmfError(int code, std::initializer_list<MsgArg> values = {});
const char* xmfErrorText(int code);

struct MsgCatalogStats {
    long blockLoads = 0;    // record blocks read from the file
    long unscrambles = 0;   // record bodies unscrambled
    long loadedBlocks = 0;  // blocks held now
    long residentBlocks = 0;
    bool flushDue = false;
};
MsgCatalogStats msgCatalogStats();
int msgCatalogAlphabetMode();
