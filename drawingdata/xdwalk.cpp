/*
 * Writes and reads extended data as a linked list of items, grouped by "{" and "}". Writers hang
 * items on the tail kept in XdOut through xdOutItem, so call order is data order. Readers move a
 * shared XdIn cursor; the typed ones go through take, which advances only past an item of the
 * wanted code. An unexpected item or the end of the list stops the walk through xdStop, after
 * which reads fail without moving. A "}" in place of a field fails that read but does not stop the
 * walk, so a group may end early.
 */
#include "drawingdata/xdwalk.h"

#include <cstring>

#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/xdata.h"
#include "tv/tvut.h"

namespace {

// Messages of a writer that the host left without an item.
enum {
    outFailInt = 1,
    outFailText = 2,
    outFailReal = 3,
    outFailPoint = 4,
    outFailBinary = 9,
};

bool isBrace(const tvResbuf* item, const char* brace)
{
    return item != nullptr && item->code == TVG_XD_CONTROL && item->value.text != nullptr &&
           std::strcmp(item->value.text, brace) == 0;
}

// A code outside these cases, TVG_XD_INT32 among them, gives 0, and xdStop then prints nothing.
int readMessage(int code)
{
    switch (code) {
    case TVG_XD_INT16: return 3;
    case TVG_XD_STRING:
    case TVG_XD_CONTROL: return 4;
    case TVG_XD_REAL: return 5;
    case TVG_XD_POINT:
    case TVG_XD_WORLD_POS: return 6;
    case TVG_XD_BINARY: return 7;
    default: return 0;
    }
}

// The item with the code, or null (the walk then stands at a "}" or has
// stopped).
const tvResbuf* take(XdIn& in, int code)
{
    if (in.stopped)
        return nullptr;
    const tvResbuf* item = in.item;
    if (item != nullptr && item->code == code) {
        in.item = item->next;
        return item;
    }
    if (!isBrace(item, "}"))
        xdStop(in, code);
    return nullptr;
}

}  // namespace

void xdOutItem(XdOut& out, tvResbuf* item, int failureMessage)
{
    if (item == nullptr) {
        reportHostErrno();
        reportInternalError(msgGet(58, failureMessage));
    }
    *out.tail = item;
    // The item may head a longer list, so the tail moves to the last next pointer; otherwise the
    // following write would cut off the rest.
    while (item->next != nullptr)
        item = item->next;
    out.tail = &item->next;
}

void xdOutOpen(XdOut& out) { xdOutItem(out, tvutBuildList(TVG_XD_CONTROL, "{", 0), outFailText); }
void xdOutClose(XdOut& out) { xdOutItem(out, tvutBuildList(TVG_XD_CONTROL, "}", 0), outFailText); }

void xdOutEmptyGroup(XdOut& out)
{
    xdOutOpen(out);
    xdOutClose(out);
}

void xdOutInt16(XdOut& out, int value) { xdOutItem(out, tvutBuildList(TVG_XD_INT16, value, 0), outFailInt); }

void xdOutInt32(XdOut& out, std::int32_t value)
{
    xdOutItem(out, tvutBuildList(TVG_XD_INT32, static_cast<long>(value), 0), outFailInt);
}

void xdOutReal(XdOut& out, double value) { xdOutItem(out, tvutBuildList(TVG_XD_REAL, value, 0), outFailReal); }

void xdOutPoint(XdOut& out, int code, const double point[3])
{
    xdOutItem(out, tvutBuildList(code, point, 0), outFailPoint);
}

void xdOutText(XdOut& out, const char* text)
{
    // Null is written as empty text. xdText turns empty text into null again, so the two cannot be
    // told apart after reading.
    xdOutItem(out, tvutBuildList(TVG_XD_STRING, text != nullptr ? text : "", 0), outFailText);
}

// Ends with a chunk shorter than xdChunkSize, which marks the end of the data. A size of exactly
// two chunks therefore writes two full ones and an empty one, and size 0 writes one empty chunk.
void xdOutBinary(XdOut& out, const unsigned char* bytes, int size)
{
    int at = 0;
    for (;;) {
        const int n = size - at < xdChunkSize ? size - at : xdChunkSize;
        tvResbuf* item = tvutNewRb(TVG_XD_BINARY);
        if (item != nullptr) {
            // The host frees what the item holds; an empty chunk holds one
            // byte it never reads.
            item->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(n > 0 ? n : 1));
            if (item->value.binary.bytes == nullptr) {
                tvutRelRb(item);
                item = nullptr;
            } else {
                if (n > 0)
                    std::memcpy(item->value.binary.bytes, bytes + at, static_cast<std::size_t>(n));
                item->value.binary.length = n;
            }
        }
        xdOutItem(out, item, outFailBinary);
        at += n;
        if (n < xdChunkSize)
            break;
    }
}

// Only the first failure is recorded and may print a message; later calls return at once.
// xdMarkMissingCode decides whether this code is reported.
void xdStop(XdIn& in, int expectedCode)
{
    if (in.stopped)
        return;
    in.stopped = true;
    if (!xdMarkMissingCode(expectedCode))
        return;
    const int message = readMessage(expectedCode);
    if (message == 7)
        msgPrint(57, message, expectedCode, in.item != nullptr ? int(in.item->code) : 0);
    else if (message != 0)
        msgPrint(57, message, expectedCode);
}

bool xdIsOpen(const tvResbuf* item) { return isBrace(item, "{"); }
bool xdIsClose(const tvResbuf* item) { return isBrace(item, "}"); }

// Entering a group needs a matching xdClose, but only when this returns true. At a "}" it returns
// false and the walk goes on; at the depth limit or another item it stops.
bool xdOpen(XdIn& in)
{
    if (in.stopped)
        return false;
    if (isBrace(in.item, "{")) {
        if (in.depth >= xdDepthLimit) {
            xdStop(in, TVG_XD_CONTROL);
            return false;
        }
        in.item = in.item->next;
        ++in.depth;
        return true;
    }
    if (!isBrace(in.item, "}"))
        xdStop(in, TVG_XD_CONTROL);
    return false;
}

void xdClose(XdIn& in)
{
    if (in.stopped)
        return;
    // Starts at 1 for the group already entered, and skips what was left unread. From 5 { 6 } } 7
    // the count goes 2, 1, 0 and the cursor stands at 7. Without a matching brace the cursor stays
    // put and the walk stops.
    int depth = 1;
    for (const tvResbuf* item = in.item; item != nullptr; item = item->next) {
        if (isBrace(item, "{"))
            ++depth;
        else if (isBrace(item, "}") && --depth == 0) {
            in.item = item->next;
            --in.depth;
            return;
        }
    }
    xdStop(in, TVG_XD_CONTROL);
}

bool xdPeekEmptyGroup(const XdIn& in) { return !in.stopped && isBrace(in.item, "{") && isBrace(in.item->next, "}"); }

void xdSkipGroup(XdIn& in)
{
    if (xdOpen(in))
        xdClose(in);
}

// On failure *value keeps what it held, so a default set beforehand survives a group that ends
// early. The other number and point readers do the same.
bool xdInt16(XdIn& in, std::int16_t* value)
{
    const tvResbuf* item = take(in, TVG_XD_INT16);
    if (item != nullptr)
        *value = item->value.i16;
    return item != nullptr;
}

bool xdInt32(XdIn& in, std::int32_t* value)
{
    const tvResbuf* item = take(in, TVG_XD_INT32);
    if (item != nullptr)
        *value = static_cast<std::int32_t>(item->value.i64);
    return item != nullptr;
}

bool xdReal(XdIn& in, float* value)
{
    double d = 0.0;
    if (!xdRealD(in, &d))
        return false;
    *value = static_cast<float>(d);
    return true;
}

bool xdRealD(XdIn& in, double* value)
{
    const tvResbuf* item = take(in, TVG_XD_REAL);
    if (item != nullptr)
        *value = item->value.real;
    return item != nullptr;
}

bool xdPoint(XdIn& in, int code, double point[3])
{
    const tvResbuf* item = take(in, code);
    if (item != nullptr)
        std::memcpy(point, item->value.point, 3 * sizeof(double));
    return item != nullptr;
}

bool xdText(XdIn& in, char** field)
{
    const tvResbuf* item = take(in, TVG_XD_STRING);
    if (item == nullptr)
        return false;
    const char* text = item->value.text;
    strReplace(field, text != nullptr && text[0] != '\0' ? text : nullptr);
    return true;
}

int xdPeekCode(const XdIn& in) { return in.stopped || in.item == nullptr ? 0 : in.item->code; }
