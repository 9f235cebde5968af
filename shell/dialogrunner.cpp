/*
 * Opens, runs and ends dialogs, and carries exceptions from their actions across the host's dialog
 * loop. An action's exception is parked in actionThrown while the dialog is told to end, and
 * startDialog raises it once the host has returned. runDialog joins these steps for dialogs with
 * setup and finish hooks.
 */
#include "shell/dialogrunner.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "shell/lifecycle.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "tv/tvdb.h"
#include "tv/tved.h"

namespace {

constexpr int helpContents = 3;
constexpr int helpTopic = 0;

// What an action of the running dialog let out, until its run returns.
std::exception_ptr actionThrown;

void endWith(kex_callback_packet* packet, int status)
{
    if (packet != nullptr)
        kex_done_dialog(packet->dialog, status);
}

}  // namespace

int runDialog(const char* name, kex_callback defaultAction, DialogHook setup, DialogHook finish)
{
    kex_hdlg dialog = nullptr;
    if (kex_new_dialog(name, dialogFileHandle(), defaultAction, &dialog) != TV_NORMAL) {
        tvdbFail(msgFormat(30, 1, name != nullptr ? name : "").c_str());
        return TV_ERROR;
    }
    // Setup runs after the dialog is opened and before it starts, so it can fill tiles before the
    // user acts.
    if (setup != nullptr)
        setup(dialog);
    int status = 0;
    // An exception kept from an action leaves from here, and finish is then not called.
    startDialog(dialog, &status);
    if (finish != nullptr)
        finish(dialog);
    return status;
}

int newDialogChecked(const char* name, kex_callback defaultAction, kex_hdlg* dialog)
{
    if (kex_new_dialog(name, dialogFileHandle(), defaultAction, dialog) == TV_NORMAL)
        return 1;
    msgPrint(15, 5, name != nullptr ? name : "");
    return 0;
}

void printDialogFailed() { msgPrint(15, 6); }

void keepActionThrow(kex_callback_packet* packet) noexcept
{
    // Must be called from within a catch block, where current_exception has something to return.
    // The first exception wins; later ones from the same run are dropped.
    if (!actionThrown)
        actionThrown = std::current_exception();
    if (packet != nullptr)
        kex_done_dialog(packet->dialog, 0);
}

int startDialog(kex_hdlg dialog, int* status)
{
    // A dialog opened by an action of another keeps its own.
    std::exception_ptr outer = std::exchange(actionThrown, nullptr);
    int answer = kex_start_dialog(dialog, status);
    // The outer dialog's exception is put back before this one is raised, so nested runs do not
    // mix theirs.
    if (std::exception_ptr thrown = std::exchange(actionThrown, outer))
        std::rethrow_exception(thrown);
    return answer;
}

void acceptCancelAction(kex_callback_packet* packet)
{
    if (packet == nullptr)
        return;
    char key[64] = "";
    // Client data takes precedence over the tile's key; text beyond 63 characters is cut.
    if (packet->client_data != nullptr)
        std::snprintf(key, sizeof key, "%s", static_cast<const char*>(packet->client_data));
    else
        kex_get_attr_string(packet->tile, "key", key, sizeof key);
    endWith(packet, std::strcmp(key, "accept") == 0 ? 1 : 0);
}

void doneDialog18(kex_callback_packet* packet) { endWith(packet, 18); }

void doneDialog19(kex_callback_packet* packet) { endWith(packet, 19); }

int showDialogHelp(kex_hdlg, const char* topic)
{
    if (topic == nullptr || topic[0] == '\0')
        tvedHelp(helpFileName(), nullptr, helpContents);
    else
        tvedHelp(helpFileName(), topic, helpTopic);
    return 1;
}

void setTileText(kex_hdlg dialog, const char* key, const std::string& text)
{
    // The size includes the terminating null: 2035 characters pass whole, 2036 are cut to 2035.
    if (text.size() < tileTextSize) {
        kex_set_tile(dialog, key, text.c_str());
        return;
    }
    kex_set_tile(dialog, key, text.substr(0, tileTextSize - 1).c_str());
}
