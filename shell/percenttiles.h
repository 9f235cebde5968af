// Values typed into tiles: a fraction 0..1 edited as a value and shown as a
// percentage, a percentage scaled to a fraction, and the "error" tile that
// tells the user what was corrected.
#pragma once

#include <string>

#include "tv/kex.h"

// Shows the text in the dialog's "error" tile (empty: clears it).
void showTileError(kex_hdlg dialog, const char* text);
// The tile whose value last produced a message in the "error" tile ("" for
// none), so that a good value in it clears the message.
const std::string& lastErrorTile();
void rememberErrorTile(const char* key);

// Takes the text as a fraction into value, writing it back into the value
// tile ("%.2lf") and as a percentage into the percentage tile: 1 for a valid
// fraction; 0 after a message when it was not a number (nothing stored) or
// was brought into 0..1.
int setPercentTiles(kex_hdlg dialog, const char* text, double* value, const char* valueTile, const char* percentTile);

// The packet's value (a percentage) as a fraction, written into the tile
// with two places and answered; a value that is not a number leaves the
// tile and answers 0.
double setScaledTile(const kex_callback_packet* packet, const char* tile);
