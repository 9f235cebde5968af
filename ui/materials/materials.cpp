/*
 * Answers the materials commands with the shell's not-available reply under a function number for
 * each, 127 serving both dialog entries, and holds their zero-initialised dialog state.
 */
#include "ui/materials/materials.h"

#include "shell/unavailable.h"

MaterialsUiGlobals materialsUiData = materialsUiDefaults();

MaterialsUiGlobals materialsUiDefaults() { return MaterialsUiGlobals{}; }

int setuvCommand(tvResbuf*) { return functionNotAvailable(135); }
int rmatCommand(tvResbuf*) { return functionNotAvailable(136); }
int matlibCommand(tvResbuf*) { return functionNotAvailable(139); }
int materialsDialog() { return functionNotAvailable(127); }
int finishArgs(tvResbuf*) { return functionNotAvailable(127); }
