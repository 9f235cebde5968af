// Catalogue messages filled with values: the text of (set, number) is used
// as a format only when its conversions fit the values passed; one that
// does not fit is a catalogue error (7), which ends the running call like a
// missing message.
#pragma once

#include <string>

#include "shell/msgcatalog.h"
#include "shell/msgformat.h"

std::string msgFormatList(int set, int number, std::span<const MsgArg> args);
void msgPrintList(int set, int number, std::span<const MsgArg> args);

template <class... A> std::string msgFormat(int set, int number, const A&... args)
{
    const MsgArg list[] = {MsgArg(args)..., MsgArg(0)};
    return msgFormatList(set, number, std::span<const MsgArg>(list, sizeof...(A)));
}

// Prints the filled message on the host's command line.
template <class... A> void msgPrint(int set, int number, const A&... args)
{
    const MsgArg list[] = {MsgArg(args)..., MsgArg(0)};
    msgPrintList(set, number, std::span<const MsgArg>(list, sizeof...(A)));
}
