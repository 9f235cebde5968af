// Writing packets: a header of little-endian fields, the payload, and zero
// bytes up to the next 4-byte boundary.
#include "kit/core/system/stream.h"
#include "kit/procs/packet_bytes.h"
#include "kit/procs/packet_log.h"

int32_t writePacket(VlStream* stream, uint8_t packetClass, uint32_t type, uint32_t value, const void* payload,
                    uint32_t length)
{
    if (stream == nullptr)
        return kPacketWriteFailed;
    PacketBytes h;
    h.u32(kPacketMark);
    h.u8(packetClass);
    h.u8(kPacketVersion);
    h.u8(1);
    h.u8(0);
    h.u32(type);
    h.u32(value);
    h.u32(length);
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const uint32_t pad = (4 - length % 4) % 4;
    if (storeStream(stream, h.bytes.data(), h.size()) != 0 ||
        (length > 0 && storeStream(stream, payload, length) != 0) || (pad > 0 && storeStream(stream, kZeros, pad) != 0))
        return kPacketWriteFailed;
    return 0;
}
