/*
 * Reads typed tile text with tvdbDisToF in decimal mode and writes the normalised number back into
 * the dialog. The key of the tile that last caused a message is kept in one string for the whole
 * module, not per dialog. A valid value in that same tile clears the message, while one in another
 * tile leaves it standing.
 */
#include "shell/percenttiles.h"

#include "shell/dialogrunner.h"
#include "shell/msgprint.h"
#include "tv/tvdb.h"

namespace {

constexpr int decimalMode = 2;
std::string remembered;

// Here v is the fraction: 0.256 shows as 0.26 in the value tile, but the percentage is made from
// the unrounded 25.6.
void writeBoth(kex_hdlg dialog, double v, const char* valueTile, const char* percentTile)
{
    setTilef(dialog, valueTile, "%.2lf", v);
    char percent[64] = "";
    tvdbRToS(v * 100.0, decimalMode, 2, percent, sizeof percent);
    kex_set_tile(dialog, percentTile, percent);
}

}  // namespace

void showTileError(kex_hdlg dialog, const char* text) { kex_set_tile(dialog, "error", text != nullptr ? text : ""); }

const std::string& lastErrorTile() { return remembered; }

void rememberErrorTile(const char* key) { remembered = key != nullptr ? key : ""; }

int setPercentTiles(kex_hdlg dialog, const char* text, double* value, const char* valueTile, const char* percentTile)
{
    double v = 0.0;
    if (text == nullptr || tvdbDisToF(text, decimalMode, &v) != TV_NORMAL) {
        kex_mode_tile(dialog, valueTile, KEX_MODE_SETFOCUS);
        showTileError(dialog, msgGet(15, 7));
        rememberErrorTile(valueTile);
        return 0;
    }
    // Out of range is corrected and stored: 1.7 gives message 9 and becomes 1, yet the answer is
    // 0.
    if (v < 0.0 || v > 1.0) {
        showTileError(dialog, msgGet(15, v < 0.0 ? 8 : 9));
        v = v < 0.0 ? 0.0 : 1.0;
        rememberErrorTile(valueTile);
        writeBoth(dialog, v, valueTile, percentTile);
        *value = v;
        kex_mode_tile(dialog, valueTile, KEX_MODE_SETFOCUS);
        return 0;
    }
    writeBoth(dialog, v, valueTile, percentTile);
    *value = v;
    if (remembered == valueTile) {
        showTileError(dialog, "");
        remembered.clear();
    }
    return 1;
}

double setScaledTile(const kex_callback_packet* packet, const char* tile)
{
    double v = 0.0;
    if (packet == nullptr || packet->value == nullptr || tvdbDisToF(packet->value, decimalMode, &v) != TV_NORMAL)
        return 0.0;
    v *= 0.01;
    char text[64] = "";
    tvdbRToS(v, decimalMode, 2, text, sizeof text);
    kex_set_tile(packet->dialog, tile, text);
    return v;
}
