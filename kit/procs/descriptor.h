// The descriptor parser: a descriptor string names a procedure and gives
// typed values (name=value) and links to other entries of its list
// (name@N). It becomes a procedure instance with its values in place.
#pragma once

#include <cstdint>

struct ProcInstance;
struct ProcList;
struct RenderContext;

// Answers 0 with the instance; on a failure the application's error
// callback lets go on, the instance is handed out failed and the answer is
// 120; a stop (from the callback or asked before) is answered with no
// instance.
int32_t descToProc(ProcList* list, RenderContext* rc, const char* descriptor, uint16_t group, ProcInstance** out);
