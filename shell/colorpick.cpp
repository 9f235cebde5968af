/*
 * Lets the user choose a colour in one of two dialogs and hands it back only when it is valid.
 * pickColor gives a copy to the chooser for the mode and checks the colour before and after, so a
 * cancel or a refused result leaves the caller's colour alone. The Windows chooser also carries
 * the custom colours from one call to the next.
 */
#include "shell/colorpick.h"

#include "drawingdata/renderdata.h"
#include "shell/msgprint.h"
#include "shell/names.h"
#include "tv/kex.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "w32/windows.h"

unsigned long customColors[16] = {
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
};

namespace {

constexpr int invalidComponent = -100;

int chooseWindowsColor(double* colour)
{
    HWND focus = GetFocus();
    // The dialog edits this copy, so a cancel leaves customColors as they were.
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = static_cast<COLORREF>(customColors[i]);
    CHOOSECOLORA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = kexw_tvrlMainWnd();
    // The casts cut instead of rounding: 0.5 becomes 127 and, if accepted, comes back as 127/255,
    // about 0.498.
    choose.rgbResult = RGB(
        static_cast<int>(colour[0] * 255.0), static_cast<int>(colour[1] * 255.0), static_cast<int>(colour[2] * 255.0));
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    int answer = 0;
    if (ChooseColorA(&choose)) {
        for (int i = 0; i < 16; ++i)
            customColors[i] = custom[i];
        colour[0] = GetRValue(choose.rgbResult) / 255.0;
        colour[1] = GetGValue(choose.rgbResult) / 255.0;
        colour[2] = GetBValue(choose.rgbResult) / 255.0;
        answer = 1;
    }
    SetFocus(focus);
    return answer;
}

int chooseTciColor(double* colour)
{
    convertColor(0, 2, colour);
    // The conversion leaves the index in the first component; adding 0.5 rounds it to the nearest
    // whole number.
    int index = static_cast<short>(colour[0] + 0.5);
    tvResbuf* call = tvutBuildList(TVT_STR, "TVRL_COLORDLG", TVT_SHORT, index, TVT_NIL, 0);
    tvResbuf* result = nullptr;
    // A list that could not be built counts as an error, so it raises the same alert as a failed
    // call.
    int status = call != nullptr ? tvedInvoke(call, &result) : TV_ERROR;
    tvutRelRb(call);
    if (status == TV_ERROR)
        tvedAlert(msgFormat(26, 2).c_str());
    int answer = 0;
    if (status == TV_NORMAL && result != nullptr && result->code == TVT_SHORT && result->value.i16 >= 1 &&
        result->value.i16 <= 255) {
        colour[0] = result->value.i16;
        answer = 1;
    }
    tvutRelRb(result);
    // Runs on every path, because the colour was turned into an index above; without a choice, the
    // old index is converted back.
    convertColor(2, 0, colour);
    return answer;
}

}  // namespace

int pickColor(double rgb[3], int mode)
{
    if (!isValidColor(rgb))
        return invalidComponent;
    double copy[3] = {rgb[0], rgb[1], rgb[2]};
    int answer = 0;
    if (mode == 0)
        answer = chooseWindowsColor(copy);
    else if (mode == 1)
        answer = chooseTciColor(copy);
    else
        return 0;
    if (answer != 1)
        return answer;
    if (!isValidColor(copy))
        return invalidComponent;
    rgb[0] = copy[0];
    rgb[1] = copy[1];
    rgb[2] = copy[2];
    return 1;
}
