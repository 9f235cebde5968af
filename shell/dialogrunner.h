// Running the module's dialogs of its dialog file through the host's dialog
// system, and the actions and tile helpers every dialog shares.
#pragma once

#include <string>

#include "shell/msgformat.h"
#include "tv/kex.h"

using DialogHook = void (*)(kex_hdlg dialog);

// Opens the named dialog of the module's dialog file with the default
// action, calls setup, runs it, calls finish (the dialog has ended then) and
// answers its done status. A dialog that cannot be opened is reported with
// message 30/1 through the host's failure report: TV_ERROR.
int runDialog(const char* name, kex_callback defaultAction, DialogHook setup, DialogHook finish);
// 1 with the new dialog, or 0 after message 15/5 with the name.
int newDialogChecked(const char* name, kex_callback defaultAction, kex_hdlg* dialog);
// Message 15/6.
void printDialogFailed();

// Ends the dialog with 1 for the "accept" tile (told by its client data,
// the key, or else by its key), with 0 for any other.
void acceptCancelAction(kex_callback_packet* packet);
void doneDialog18(kex_callback_packet* packet);
void doneDialog19(kex_callback_packet* packet);

// Actions run inside the host's dialog system, which no exception may
// cross. guardedAction runs one: an abort or exception it lets out is kept
// and ends the dialog with 0, and startDialog raises it again once the
// dialog's run has returned to the module, so that it ends the module's
// call as it would have without the host between.
void keepActionThrow(kex_callback_packet* packet) noexcept;
template <kex_callback Action> void guardedAction(kex_callback_packet* packet) noexcept
{
    try {
        Action(packet);
    } catch (...) {
        keepActionThrow(packet);
    }
}
// kex_start_dialog, then what an action of the dialog kept raised again.
int startDialog(kex_hdlg dialog, int* status);

// Opens the host's help at the topic; no topic opens its contents. 1.
int showDialogHelp(kex_hdlg dialog, const char* topic);

// Sets the tile to the formatted text, cut to the module's tile text size.
inline constexpr std::size_t tileTextSize = 2036;
void setTileText(kex_hdlg dialog, const char* key, const std::string& text);
template <class... A> void setTilef(kex_hdlg dialog, const char* key, const char* format, const A&... args)
{
    setTileText(dialog, key, formatText(format, args...));
}
