/*
 * Lets the user change one colour in a dialog through three sliders and three edit boxes, shown as
 * RGB or HLS. attachColorEditor comes first: it stores the caller's colour, callback and system
 * flag in variables shared by the tile actions, so one editor is served at a time. An action turns
 * its input into a component value, storeComponent writes it to the colour, the tiles are brought
 * into line and the callback is told. The colour is kept as RGB; HLS serves display and the moment
 * of a change.
 */
#include "shell/coloreditor.h"

#include <cstdlib>

#include "drawingdata/renderdata.h"
#include "shell/dialogrunner.h"
#include "shell/msgprint.h"
#include "shell/percenttiles.h"
#include "tv/tvdb.h"

namespace {

// The caller's own three doubles, not a copy; they must stay alive while the dialog's tiles can
// act.
double* edited = nullptr;
ColorChanged changedCallback = nullptr;
int ownSystem = 0;
// Never null: attachColorEditor falls back to ownSystem, whose choice then carries over to the
// next dialog attached without a flag.
int* colourSystem = &ownSystem;

constexpr int decimalMode = 2;
const char* const sliderKeys[3] = {"red_slider", "green_slider", "blue_slider"};
const char* const editKeys[3] = {"red_edit", "green_edit", "blue_edit"};
const char* const labelKeys[3] = {"Red_txt", "Green_txt", "Blue_txt"};

bool hls() { return *colourSystem == 1; }

void notify(kex_hdlg dialog)
{
    if (changedCallback != nullptr && edited != nullptr)
        changedCallback(dialog, edited);
}

// Sets component c of the edited colour to v in the current system; in HLS
// the other two components are those of their edit boxes.
void storeComponent(kex_hdlg dialog, int c, double v)
{
    if (!hls()) {
        edited[c] = v;
        return;
    }
    // The conversion gives a fallback for a box that cannot be read. Readable boxes win because a
    // grey holds no hue in RGB: converting alone would lose the hue shown there.
    convertColor(0, 1, edited);
    for (int other = 0; other < 3; ++other) {
        if (other == c)
            continue;
        char text[64] = "";
        double typed = 0.0;
        if (kex_get_tile(dialog, editKeys[other], text, sizeof text) == TV_NORMAL &&
            tvdbDisToF(text, decimalMode, &typed) == TV_NORMAL)
            edited[other] = typed;
    }
    edited[c] = v;
    convertColor(1, 0, edited);
}

// The component index is a template argument because the callback receives nothing but the packet.
// Position 37 gives 0.37.
template <int C> void sliderAction(kex_callback_packet* packet)
{
    if (edited == nullptr || packet == nullptr)
        return;
    int position = packet->value != nullptr ? std::atoi(packet->value) : 0;
    double v = position * 0.01;
    storeComponent(packet->dialog, C, v);
    setTilef(packet->dialog, editKeys[C], "%3.2f", v);
    showTileError(packet->dialog, "");
    notify(packet->dialog);
}

template <int C> void editAction(kex_callback_packet* packet)
{
    if (edited == nullptr || packet == nullptr)
        return;
    kex_hdlg dialog = packet->dialog;
    double typed = 0.0;
    // Unreadable text leaves the colour as it was and puts the user back in the box.
    if (packet->value == nullptr || tvdbDisToF(packet->value, decimalMode, &typed) != TV_NORMAL) {
        kex_mode_tile(dialog, editKeys[C], KEX_MODE_SETFOCUS);
        showTileError(dialog, msgGet(30, 3));
        return;
    }
    double v = clampUnitValue(dialog, typed);
    storeComponent(dialog, C, v);
    setTilef(dialog, editKeys[C], "%3.2f", v);
    setTilef(dialog, sliderKeys[C], "%d", static_cast<int>(v * 100.0));
    notify(dialog);
    // A typed 1.5 was stored as 1.0; the focus returns to the box while the message from
    // clampUnitValue still stands.
    if (v != typed)
        kex_mode_tile(dialog, editKeys[C], KEX_MODE_SETFOCUS);
}

}  // namespace

double clampUnitValue(kex_hdlg dialog, double value)
{
    if (value > 1.0) {
        showTileError(dialog, msgGet(0, 18));
        return 1.0;
    }
    if (value < 0.0) {
        showTileError(dialog, msgGet(0, 19));
        return 0.0;
    }
    showTileError(dialog, "");
    return value;
}

void fillColorEditorTiles(kex_hdlg dialog)
{
    if (edited == nullptr)
        return;
    // A copy, so converting for display does not touch the edited RGB values.
    double shown[3] = {edited[0], edited[1], edited[2]};
    if (hls())
        convertColor(0, 1, shown);
    kex_set_tile(dialog, "color_system", hls() ? "1" : "0");
    // The labels are messages 15 to 17 for HLS and 11 to 13 for RGB.
    const int labels = hls() ? 15 : 11;
    for (int c = 0; c < 3; ++c) {
        kex_set_tile(dialog, labelKeys[c], msgGet(0, labels + c));
        setTilef(dialog, editKeys[c], "%3.2f", shown[c]);
        setTilef(dialog, sliderKeys[c], "%d", static_cast<int>(shown[c] * 100.0));
    }
    notify(dialog);
}

void colorSystemAction(kex_callback_packet* packet)
{
    if (packet == nullptr || packet->value == nullptr)
        return;
    int chosen = -1;
    if (packet->value[0] == '0' && packet->value[1] == '\0')
        chosen = 0;
    else if (packet->value[0] == '1' && packet->value[1] == '\0')
        chosen = 1;
    // Any text but "0" or "1" leaves -1 and is ignored, as is choosing the current system again.
    if (chosen < 0 || chosen == *colourSystem)
        return;
    *colourSystem = chosen;
    fillColorEditorTiles(packet->dialog);
}

void attachColorEditor(kex_hdlg dialog, double* rgb, ColorChanged changed, int* systemFlag)
{
    edited = rgb;
    changedCallback = changed;
    colourSystem = systemFlag != nullptr ? systemFlag : &ownSystem;
    // Their texts come from the catalogue and their formatting allocates:
    // each runs guarded.
    kex_action_tile(dialog, "color_system", guardedAction<colorSystemAction>);
    kex_action_tile(dialog, sliderKeys[0], guardedAction<sliderAction<0>>);
    kex_action_tile(dialog, sliderKeys[1], guardedAction<sliderAction<1>>);
    kex_action_tile(dialog, sliderKeys[2], guardedAction<sliderAction<2>>);
    kex_action_tile(dialog, editKeys[0], guardedAction<editAction<0>>);
    kex_action_tile(dialog, editKeys[1], guardedAction<editAction<1>>);
    kex_action_tile(dialog, editKeys[2], guardedAction<editAction<2>>);
    fillColorEditorTiles(dialog);
}

// The callback and colour system stay as attached; filling the tiles also passes the new colour to
// the callback.
void refreshColorEditor(kex_hdlg dialog, double* rgb)
{
    edited = rgb;
    fillColorEditorTiles(dialog);
}
