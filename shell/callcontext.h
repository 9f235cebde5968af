// The running host-callable function, as every subsystem sees it. The
// dispatcher sets the function code and argsGiven for each function; the
// numbered programmatic entry sets the API fields for the length of its call.
#pragma once

#include "tv/tvcore.h"

struct CallContext {
    int functionCode = 0;
    // Called with a non-empty argument list: the argument form runs, no
    // dialog opens, a value is answered.
    bool argsGiven = false;
    // A programmatic call runs: results go to apiResult, failures to
    // apiError, host errors are not printed, no UNDO group is opened.
    bool inApiCall = false;
    int apiError = 0;
    tvResbuf** apiResult = nullptr;
    // RENDER with arguments, or the RPREF argument form, is running: the end
    // of a render's output does not wait for the user.
    bool renderWithArguments = false;
};

// The one record of the running call.
CallContext& callContext();
