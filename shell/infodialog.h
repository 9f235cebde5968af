// The program information dialog: the render header and the module's extras.
#pragma once

// Runs "pref_info" of the dialog file: 0, or TV_ERROR (message 32/1 through
// the host's failure report) when it cannot be opened.
int infoDialog(int dialogFile);
