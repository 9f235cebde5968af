/*
 * Fills and runs one dialog from a dialog file that is already loaded. Seven header tiles take the
 * rows of a fixed-size table, a list box takes eight catalogue messages (32/2 to 32/9), and the
 * accept button ends the dialog.
 */
#include "shell/infodialog.h"

#include "pipeline/pipeline.h"
#include "shell/dialogrunner.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "tv/kex.h"
#include "tv/tvdb.h"

namespace {

const char* const headerTiles[7] = {"prodname", "cyears", "release", "rendering", "rendname", "hardcopy", "hardname"};

void endWithOne(kex_callback_packet* packet) { kex_done_dialog(packet->dialog, 1); }

}  // namespace

int infoDialog(int dialogFile)
{
    kex_hdlg dialog = nullptr;
    if (kex_new_dialog("pref_info", dialogFile, nullptr, &dialog) != TV_NORMAL) {
        tvdbFail(msgFormat(32, 1).c_str());
        return TV_ERROR;
    }
    char header[7][60];
    renderHeaderInit(header);
    for (int i = 0; i < 7; ++i) {
        // The last byte of the 60-byte row is zeroed before the row goes to its tile, so the text
        // ends inside its row however long the header text is.
        header[i][59] = '\0';
        kex_set_tile(dialog, headerTiles[i], header[i]);
    }
    kex_start_list(dialog, "extras", KEX_LIST_NEW, 0);
    for (int number = 2; number <= 7; ++number)
        kex_add_list(msgFormat(32, number).c_str());
    kex_add_list(msgFormat(32, 8, displayName()).c_str());
    kex_add_list(msgFormat(32, 9).c_str());
    kex_end_list();
    kex_action_tile(dialog, "accept", endWithOne);
    int status = 0;
    startDialog(dialog, &status);
    return 0;
}
