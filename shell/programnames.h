// The names the module goes by: the host's program and product names, the
// help file named after the program, the base name that names the module's
// files and the display name shown in messages and box titles.
#pragma once

void initProgramNames();
void freeProgramNames();

const char* programName();   // PROGRAM, default "tvrl"
const char* productName();   // PRODUCT, default "Tavrel"
const char* helpFileName();  // "<program>.hlp"
const char* baseName();      // "render"
const char* displayName();   // "Render"
