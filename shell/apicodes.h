// The error codes the numbered programmatic entry answers its caller. The
// argument forms of other subsystems add codes of their own.
#pragma once

enum ApiError {
    apiErrNone = 0,
    // SCENE refused a name or a value of its argument list.
    apiErrSceneArgument = 6,
    // LIGHT refused in paper space.
    apiErrPaperSpace = 15,
    // The function ended with nil or an error and set no code of its own.
    apiErrFailed = 16,
    // The dialog palette entries are reserved already, or released while
    // not reserved.
    apiErrPaletteState = 27,
};
