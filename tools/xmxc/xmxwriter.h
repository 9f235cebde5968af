// Writer of the compiled message catalogue (layout in shell/xmxformat.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xmxc/xmxsource.h"

struct XmxOptions {
    int perBlock = 8;                                  // messages per record block
    long long budget = -1;                             // cache budget in bytes, -1 none
    XmxRecordKind records = XmxRecordKind::Scrambled;  // kind of messages that name none
    std::size_t prefix = 0;                            // bytes before the block, which readers skip
    std::string name = "render";
};

// The catalogue's bytes, or false with the reason in error.
bool writeXmx(const XmxSource& source, const XmxOptions& options, std::vector<std::uint8_t>& out, std::string& error);
