// Tavrel host interface: utility calls. Result-buffer lists, printing to
// the command line, characters, memory status.
#pragma once

#include "tv/tvcore.h"

TV_BEGIN_C

// A zeroed item of the type; null when memory is short.
TV_EXPORT tvResbuf* tvutNewRb(int code);
// Releases the item and every item linked after it, with their texts.
// Answers TV_NORMAL.
TV_EXPORT int tvutRelRb(tvResbuf* list);
// A list from (type, value) pairs ended by 0. Values by type: reals and
// angles double; points const double*; short and group 16-bit codes int;
// 5010 and group 32-bit codes long; texts const char*; names const
// tvdsName*; 5016, 5017, 5019, 5021, 5014 take no value. Null when a type
// is not known.
TV_EXPORT tvResbuf* tvutBuildList(int code, ...);
// The value a group code carries in a result buffer: TVT_STR, TVT_REAL,
// TVT_POINT3D, TVT_SHORT, TVT_LONG, TVT_ENAME, 1004 (a binary chunk), or
// TVT_NONE for a code without a value (-3, list marks).
TV_EXPORT int tvutGroupType(int code);
// A deep copy of one item (not its successors); null when memory is short.
TV_EXPORT tvResbuf* tvutCopyRb(const tvResbuf* item);
// A deep copy of a whole list.
TV_EXPORT tvResbuf* tvutCopyList(const tvResbuf* list);

// printf to the command line; everything printed reaches the host's
// transcript (standard output of tvrl) in order. "\r" returns to the start
// of the line. Answers TV_NORMAL.
TV_EXPORT int tvutPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Single-byte upper case; bytes from 0x80 up are left as they are.
TV_EXPORT int tvutToUpper(int c);
// Wild-card match: '*' any run, '?' one character, '#' a digit, '@' a
// letter, '.' a character that is neither, '~' (first) negates, '[...]'
// one of, '`' quotes the next; comma-separated alternatives. Answers
// TV_NORMAL on a match, TV_ERROR otherwise. Compared without regard to case.
TV_EXPORT int tvutWcMatch(const char* text, const char* pattern);
TV_EXPORT double tvutDistance(const double* p, const double* q);

// The host's wrapper of the system's memory status: available physical
// memory and available page file, in bytes.
TV_EXPORT int tvutMemoryStatus(uint64_t* availablePhysical, uint64_t* availablePageFile);

TV_END_C
