#include "shell/unavailable.h"

#include "shell/msgprint.h"
#include "tv/tvcore.h"

int functionNotAvailable(int code)
{
    msgPrint(83, 15, "RX4_RENDER", code);
    return TV_ERROR;
}
