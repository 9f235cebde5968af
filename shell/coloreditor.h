// The colour editor shared by the dialogs that edit a colour: a colour
// system switch ("color_system": 0 RGB, 1 HLS), three sliders (0..100) and
// three edit boxes (0..1) working on an RGB colour in the chosen system.
#pragma once

#include "tv/kex.h"

using ColorChanged = void (*)(kex_hdlg dialog, double* rgb);

// Attaches the editor to the colour (three doubles, RGB, 0..1), which it
// edits in place; changed is called after every change; systemFlag (null:
// the editor's own) holds the colour system and persists. Sets the tiles'
// actions and fills them.
void attachColorEditor(kex_hdlg dialog, double* rgb, ColorChanged changed, int* systemFlag);
// Points the editor at another colour and fills the tiles.
void refreshColorEditor(kex_hdlg dialog, double* rgb);
// Fills the tiles from the colour in the current system, then calls changed.
void fillColorEditorTiles(kex_hdlg dialog);

// The value brought into 0..1, with message 0/18 (above) or 0/19 (below)
// in the "error" tile, which is cleared for a value inside.
double clampUnitValue(kex_hdlg dialog, double value);

// The actions, for dialogs that route them themselves.
void colorSystemAction(kex_callback_packet* packet);
