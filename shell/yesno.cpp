#include "shell/yesno.h"

#include <cstdio>
#include <string>

#include "shell/dialogrunner.h"
#include "shell/msgprint.h"

namespace {

// The title has the room a dialog's title bar gives it.
constexpr std::size_t titleSize = 40;

char acceptKey[] = "accept";
char cancelKey[] = "cancel";

}  // namespace

int askYesNo(kex_hdlg* parent, const char* title, const char* line)
{
    kex_hdlg dialog = nullptr;
    if (newDialogChecked("cancel_ok_32", acceptCancelAction, &dialog) == 0)
        return TV_ERROR;
    std::string formed = msgFormat(15, 2, title != nullptr ? title : "");
    if (formed.size() >= titleSize)
        formed.resize(titleSize - 1);
    kex_set_tile(dialog, "dialog", formed.c_str());
    setTileText(dialog, "line1", msgFormat(15, 3, line != nullptr ? line : ""));
    setTileText(dialog, "line2", msgFormat(15, 4));
    kex_client_data_tile(dialog, "cancel", cancelKey);
    kex_client_data_tile(dialog, "accept", acceptKey);
    int status = 0;
    startDialog(dialog, &status);
    if (status == 1 && parent != nullptr)
        return kex_done_dialog(*parent, 12);
    return status;
}
