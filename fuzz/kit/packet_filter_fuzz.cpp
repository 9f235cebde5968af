// Feeds arbitrary text to the packet reader's filter parser and matches the
// filter it gives against a few headers.
#include <cstdint>
#include <string>

#include "kit/procs/packet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    PacketFilter filter;
    parsePacketFilter(text.c_str(), &filter);
    for (uint32_t type : {0u, 1u, 128u, 0x40000000u, 0xffffffffu}) {
        PacketHeader h{kPacketMark, 1, 1, 1, 0, type, type ^ 5u, 0};
        packetPasses(&filter, &h);
    }
    return 0;
}
