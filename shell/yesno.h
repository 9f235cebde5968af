// The yes/no question asked from inside another dialog.
#pragma once

#include "tv/kex.h"

// Shows "cancel_ok_32" with the title and the question; when it is accepted
// the parent dialog ends with 12. Answers the box's status (1 accepted, 0
// cancelled), or TV_ERROR when it cannot be opened.
int askYesNo(kex_hdlg* parent, const char* title, const char* line);
