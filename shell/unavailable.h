// The dispatcher's answer for a function number that no handler takes:
// message 83/15 with the module's tag and the number, then failure. Entries
// of subsystems whose work is not in the module yet answer the same way.
#pragma once

int functionNotAvailable(int code);
