/*
 * Joins binary chunks of extended data into one block of known size by walking the item list until
 * enough bytes are there.
 */
#include "pipeline/xdbinary.h"

#include <cstring>

#include "shell/msgprint.h"
#include "shell/xdata.h"

const tvResbuf* xdataReadBinary(int count, unsigned char* destination, const tvResbuf* item)
{
    int copied = 0;
    while (copied < count) {
        if (item == nullptr || item->code != TVG_XD_BINARY) {
            const int found = item != nullptr ? item->code : 0;
            if (xdMarkMissingCode(TVG_XD_BINARY))
                msgPrint(57, 7, int(TVG_XD_BINARY), found);
            return nullptr;
        }
        // A negative length or null bytes count as an empty chunk, which is stepped over.
        int n = item->value.binary.length;
        if (n < 0 || item->value.binary.bytes == nullptr)
            n = 0;
        // With count 300 and two chunks of 254 bytes, the second gives only 46.
        if (n > count - copied)
            n = count - copied;
        if (n > 0)
            std::memcpy(destination + copied, item->value.binary.bytes, static_cast<std::size_t>(n));
        copied += n;
        item = item->next;
    }
    while (item != nullptr && item->code == TVG_XD_BINARY && item->value.binary.length == 0)
        item = item->next;
    return item;
}
