// Tavrel host interface: the dialog system. Dialog files are DCL: dialog
// definitions and tile prototypes, with the host's base definitions
// ("base.dcl": ok_cancel, errtile and the other standard rows) always
// known. This host runs dialogs without a screen.
#pragma once

#include "tv/tvcore.h"

TV_BEGIN_C

// Loads a dialog file (a name found on the search path, or a path) and
// checks it. TV_NORMAL with a handle (a positive number) when it loaded;
// TV_ERROR when it is missing or has an error, which is printed with the
// file name and line.
TV_EXPORT int kex_load_dialog(const char* file, int* handle);
// Forgets a loaded dialog file. TV_NORMAL, or TV_ERROR for a handle that
// is not loaded.
TV_EXPORT int kex_unload_dialog(int handle);

// ---- running dialogs ------------------------------------------------------------------
// A dialog is made from a definition of a loaded file, given its tiles'
// actions and values, and run with kex_start_dialog until an action ends
// it with kex_done_dialog. This host has no screen: the steps a user takes
// (set a value, click, pick from a list, end) come from the script, which
// queues them per dialog name. A dialog started with none queued ends at
// once with 0 and fails the script's line.
typedef struct kexDialog* kex_hdlg;
typedef struct kexTile* kex_htile;

// What an action is told.
typedef struct kex_callback_packet {
    kex_hdlg dialog;
    kex_htile tile;
    char* value;        // the tile's value text
    void* client_data;  // the tile's client data
    int reason;         // KEX_CBR_...
    long x, y;          // the click position in an image button
} kex_callback_packet;
typedef void (*kex_callback)(kex_callback_packet* packet);

// Reasons.
enum {
    KEX_CBR_SELECT = 1,        // the value was chosen (a click, Enter in an edit box)
    KEX_CBR_LOST_FOCUS = 2,    // the user left an edit box
    KEX_CBR_DRAG = 3,          // a slider is being dragged
    KEX_CBR_DOUBLE_CLICK = 4,  // a list entry or image button double-clicked
};
// Modes of kex_mode_tile.
enum {
    KEX_MODE_ENABLE = 0,
    KEX_MODE_DISABLE = 1,
    KEX_MODE_SETFOCUS = 2,
    KEX_MODE_SETSEL = 3,
    KEX_MODE_FLIP = 4,
};
// Operations of kex_start_list.
enum {
    KEX_LIST_CHANGE = 1,
    KEX_LIST_APPEND = 2,
    KEX_LIST_NEW = 3,
};
// Done statuses the dialog system itself gives.
enum {
    KEX_DLGCANCEL = 0,
    KEX_DLGOK = 1,
};
// Dialog colours of the image calls besides the indexed colours 0-255.
enum {
    KEX_COLOR_GRAPHICS_BACKGROUND = -2,
    KEX_COLOR_DIALOG_BACKGROUND = -15,
    KEX_COLOR_DIALOG_FOREGROUND = -16,
    KEX_COLOR_DIALOG_LINE = -18,
};

// Makes the dialog of that name of a loaded file; the default action (or
// null) serves every tile without an action of its own. TV_NORMAL, or
// TV_ERROR when the file or the dialog is not there.
TV_EXPORT int kex_new_dialog(const char* name, int file, kex_callback defaultAction, kex_hdlg* dialog);
// Runs the dialog until it is done; status is what kex_done_dialog gave
// (or 0). The dialog is gone after it. TV_NORMAL, TV_ERROR for a dialog
// that is not new.
TV_EXPORT int kex_start_dialog(kex_hdlg dialog, int* status);
// Ends a running dialog (from an action: the current one or one that
// holds it) with a status. TV_NORMAL.
TV_EXPORT int kex_done_dialog(kex_hdlg dialog, int status);
// Ends every running dialog with 0 (the host's cancel).
TV_EXPORT int kex_term_dialog(void);

// Tiles by key. TV_NORMAL, or TV_ERROR for a key the dialog has not.
TV_EXPORT int kex_action_tile(kex_hdlg dialog, const char* key, kex_callback action);
TV_EXPORT int kex_client_data_tile(kex_hdlg dialog, const char* key, void* data);
// Values are texts: toggles and radio buttons "0"/"1", a radio row or
// column the key of its chosen button, lists and popups positions ("" for
// none), sliders whole numbers within their range.
TV_EXPORT int kex_set_tile(kex_hdlg dialog, const char* key, const char* value);
// The value cut to size - 1 characters and terminated.
TV_EXPORT int kex_get_tile(kex_hdlg dialog, const char* key, char* value, int size);
// An attribute of the tile as the dialog file gives it ("label", "key",
// "light_types", ...); TV_ERROR when it has none.
TV_EXPORT int kex_get_attr(kex_hdlg dialog, const char* key, const char* attribute, char* value, int size);
TV_EXPORT int kex_get_attr_string(kex_htile tile, const char* attribute, char* value, int size);
TV_EXPORT int kex_mode_tile(kex_hdlg dialog, const char* key, int mode);

// A list or popup's entries: start (KEX_LIST_NEW, _APPEND, or _CHANGE of
// the entry at index), add texts, end.
TV_EXPORT int kex_start_list(kex_hdlg dialog, const char* key, int operation, int index);
TV_EXPORT int kex_add_list(const char* text);
TV_EXPORT int kex_end_list(void);

// Image tiles: a raster of colour numbers of the tile's size (8 pixels a
// character of width, 16 a line of height).
TV_EXPORT int kex_dimensions_tile(kex_hdlg dialog, const char* key, short* width, short* height);
TV_EXPORT int kex_start_image(kex_hdlg dialog, const char* key);
TV_EXPORT int kex_vector_image(int x1, int y1, int x2, int y2, int color);
TV_EXPORT int kex_fill_image(int x, int y, int width, int height, int color);
TV_EXPORT int kex_end_image(void);

// The host's main window: owner of the system's dialogs.
TV_EXPORT struct TvW32Window* kexw_tvrlMainWnd(void);

TV_END_C
