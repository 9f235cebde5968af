// The message source: a readable text of (set, number, text) that xmxc
// compiles into a catalogue.
//
//   # a comment
//   set 83
//   91 "Another renderer is already loaded; %s does not start.\n"
//   92 resident plain "a text that stays loaded and is stored in clear"
//   93 "a text that goes on"
//      " over a second line"
//
// A message is its number, optional words (plain, scrambled, wide: how the
// record is stored; resident: its block survives a budget flush), and a
// quoted text with C escapes. Lines that start with a quoted part continue
// the message above.
#pragma once

#include <map>
#include <string>
#include <string_view>

enum class XmxRecordKind { Default, Plain, Scrambled, Wide };

struct XmxMessage {
    std::string text;
    XmxRecordKind kind = XmxRecordKind::Default;
    bool resident = false;
};

struct XmxSource {
    std::map<int, std::map<int, XmxMessage>> sets;
};

// False with "line N: why" in error when the source is not well formed.
bool parseXmxSource(std::string_view text, XmxSource& out, std::string& error);
