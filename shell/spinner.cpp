/*
 * Draws each spinner frame over the last by returning to the line start.
 */
#include "shell/spinner.h"

#include "tv/tvut.h"

void spinnerStep(int* counter, const char* prefix)
{
    static const char frames[4] = {'|', '/', '-', '\\'};
    if (counter == nullptr || *counter < 0)
        return;
    tvutPrintf("\r%s%c", prefix != nullptr ? prefix : "", frames[*counter % 4]);
    ++*counter;
}
