// Feeds arbitrary bytes to the packet reader as a log: headers of either
// byte order, payloads and their own counts, includes (refused here, so that
// no file is read). Every packet reaches a handler that reads its payload
// to its last byte, or the copy log, which is a memory stream that fills up.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/core/system/stream.h"
#include "kit/procs/packet_log.h"

namespace {

int32_t touch(void* user, const PacketHeader* h, const uint8_t* payload)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < h->length; ++i)
        sum += payload[i];
    *static_cast<uint32_t*>(user) += sum;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> log(data, data + size);
    uint32_t sum = 0;
    // Geometry packets go to the handler, the rest to the copy.
    PacketHandlerEntry handler{0x0, 0x0, 0, 0, touch, &sum};
    PacketReader reader{};
    parsePacketFilter("T=0x100000/0xfff000 T=128 T=256 T=1024", &reader.filter);
    reader.handlers = &handler;
    reader.handlerCount = 1;
    VlStream* copy = openStreamMem(nullptr, 4096, kStreamWrite);
    reader.copy = copy;
    reader.followIncludes = false;
    readPacketLogData(&reader, log.data(), log.size());
    closeStream(copy);
    return 0;
}
