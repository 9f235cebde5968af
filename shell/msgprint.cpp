// Filling and printing catalogue messages.
#include "shell/msgprint.h"

#include "tv/tvut.h"

std::string msgFormatList(int set, int number, std::span<const MsgArg> args)
{
    const char* format = msgGet(set, number);
    if (format == nullptr)
        return {};
    if (auto text = formatChecked(format, args))
        return *std::move(text);
    // If the error routine returns, the caller gets an empty text.
    xmfError(7, {set, number});
    return {};
}

void msgPrintList(int set, int number, std::span<const MsgArg> args)
{
    std::string text = msgFormatList(set, number, args);
    // Printed through "%s" so that percent signs in the filled text are not read as conversions.
    if (!text.empty())
        tvutPrintf("%s", text.c_str());
}
