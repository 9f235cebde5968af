// The file driver's requests, the export frame buffer's pixel access and
// the choice of writer. The buffer's geometry is taken when the driver is
// described and at each render's open, so rows always land inside the
// buffer that was allocated for them.
#include "output/filedriver.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/settings.h"
#include "output/exportoutput.h"
#include "output/outputrequest.h"
#include "output/rasterwriters.h"
#include "pipeline/rendercommand.h"
#include "shell/filewrite.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"

namespace {

// Flags of the described device: four bytes or one byte a pixel.
constexpr std::uint16_t trueColourFlags = 0x2498;
constexpr std::uint16_t paletteFlags = 0x2218;
// The reading and the saving function walk this many consecutive fields in the same order, so a
// value added to one must be added to the other at the same place.
constexpr int storedOptionValues = 14;
// The stored record's values are 16-bit.
constexpr int largestStoredValue = 32767;

// Only waiting lets closeExportFile write a file. An open request sets creating first and reaches
// waiting once the buffer and the file name are accepted, so a refused open leaves nothing to
// write.
enum WriteState { idle = -1, creating = 0, waiting = 1 };

// A copy of the options the frame buffer was allocated for. A file options request can change the
// options later, so row access goes by this copy. The stride is in bytes.
struct Geometry {
    int width = 0, height = 0, frameDepth = 8;
    std::size_t stride = 0;
};

// The one state shared by all requests. The background is kept in the order red, green, blue,
// while pixels in the buffer begin with blue.
struct DriverState {
    bool opened = false;
    Geometry geometry;
    unsigned char red[256] = {}, green[256] = {}, blue[256] = {};
    unsigned char background[3] = {};
    std::string baseName;
    std::string fullName;
    int writeState = idle;
};
DriverState driver;

// The colour types: frame-buffer depth, file depth and grey flag.
struct DepthRow {
    int frameDepth, fileDepth, grey;
};
// The order matters: depthRowOf and fileOptionsNormalise name rows 0 and 2 by position, and the
// search by file depth takes the first match.
const DepthRow depthRows[] = {{1, 1, 0}, {32, 8, 1}, {8, 8, 0}, {16, 16, 0}, {32, 24, 0}, {32, 32, 0}};

// Finds the row for an exact combination, with grey compared as a truth value. Answers null for a
// mixture no row has, such as a 32-bit buffer with an 8-bit file and no grey flag.
const DepthRow* depthRowOf(const FileOutputOptions& o)
{
    for (const DepthRow& r : depthRows)
        if (r.frameDepth == o.frameDepth && r.fileDepth == o.fileDepth && (r.grey != 0) == (o.grey != 0))
            return &r;
    // A one-bit picture is the same with the grey flag set.
    if (o.frameDepth == 1 && o.fileDepth == 1)
        return &depthRows[0];
    return nullptr;
}

// Must run after the options are normalised. When the allocation fails, the earlier geometry stays
// as it was.
bool captureGeometry()
{
    if (allocExportRows() == 0)
        return false;
    const FileOutputOptions& o = fileOutputOptions();
    driver.geometry = Geometry{o.width, o.height, o.frameDepth, exportRowBytes(o.width, o.frameDepth)};
    return true;
}

// Checks nothing: the caller makes sure that the buffer exists and that row lies in 0..height-1,
// counted from the top.
unsigned char* bufferRow(int row)
{
    return exportFrameBuffer() + static_cast<std::size_t>(row) * driver.geometry.stride;
}

// Span writers: source pixels are blue, green, red and a fourth byte (or
// one index byte for an eight-bit buffer).
void spanWrite(int first, int last, int row, const unsigned char* src)
{
    // Both ends of the span are included and must already be clipped to the row; src points at the
    // pixel for first, not at the one for column 0.
    unsigned char* dst = bufferRow(row);
    switch (driver.geometry.frameDepth) {
    case 1:
        for (int x = first; x <= last; ++x, src += 4) {
            // White stays white: grey runs to 64, above every threshold.
            int grey = (src[0] + src[1] + src[2]) / 3 * 64 / 255;
            unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
            // A middle grey of 128 gives 128 * 64 / 255 = 32, which exceeds the thresholds 0..31
            // and so sets half of the 64 cells. Black gives 0 and sets none.
            if (grey > bayerThreshold(x, row))
                dst[x >> 3] |= bit;
            else
                dst[x >> 3] &= static_cast<unsigned char>(~bit);
        }
        break;
    case 8: std::memcpy(dst + first, src, static_cast<std::size_t>(last - first + 1)); break;
    case 16:
        for (int x = first; x <= last; ++x, src += 4) {
            // Five bits a colour with red highest and the top bit clear: full red and blue without
            // green give 0x7C1F, stored as 1F 7C.
            unsigned v = (src[2] >> 3) << 10 | (src[1] >> 3) << 5 | src[0] >> 3;
            dst[2 * x] = static_cast<unsigned char>(v);
            dst[2 * x + 1] = static_cast<unsigned char>(v >> 8);
        }
        break;
    default:
        // The fourth byte is the row's: 255 where the render drew, 0 on
        // the background, so that a 32-bit file is not all transparent.
        std::memcpy(dst + 4 * first, src, 4 * static_cast<std::size_t>(last - first + 1));
        break;
    }
}

// Packs the four bytes with the fourth one highest, then red, green and blue, which is the order
// the writers take a true-colour pixel apart in.
std::uint32_t pixel32(int x, int row)
{
    const unsigned char* p = bufferRow(row) + 4 * x;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The readers ignore their first argument, for which writeFile passes null, and find the pixels
// through the driver's state. The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted
// right by 5.
std::uint32_t readBit(const void*, int x, int row) { return bufferRow(row)[x >> 3] >> (7 - (x & 7)) & 1; }
std::uint32_t readIndex(const void*, int x, int row) { return bufferRow(row)[x]; }
std::uint32_t readGrey(const void*, int x, int row)
{
    std::uint32_t v = pixel32(x, row);
    // The weights add up to 256, so the shift by 8 keeps white at exactly 255.
    return (77 * (v >> 16 & 255) + 150 * (v >> 8 & 255) + 29 * (v & 255)) >> 8;
}
std::uint32_t read16(const void*, int x, int row)
{
    const unsigned char* p = bufferRow(row) + 2 * x;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
std::uint32_t read32(const void*, int x, int row) { return pixel32(x, row); }

// Chosen by the file's depth, not the buffer's: a grey file is computed from the 32-bit buffer
// only as it is read, and 24-bit and 32-bit files share one reader.
ExportPixelReader readerFor(const DepthRow& r)
{
    switch (r.fileDepth) {
    case 1: return readBit;
    case 8: return r.grey ? readGrey : readIndex;
    case 16: return read16;
    default: return read32;
    }
}

// Fills only the tables that are fixed, black and white or the grey ramp. For an eight-bit colour
// file the entries set by palette requests stay.
void exportSetPalette()
{
    const FileOutputOptions& o = fileOutputOptions();
    if (o.fileDepth == 1) {
        driver.red[0] = driver.green[0] = driver.blue[0] = 0;
        driver.red[1] = driver.green[1] = driver.blue[1] = 255;
    } else if (o.fileDepth == 8 && o.grey) {
        for (int i = 0; i < 256; ++i)
            driver.red[i] = driver.green[i] = driver.blue[i] = static_cast<unsigned char>(i);
    }
}

void exportClear()
{
    const Geometry& g = driver.geometry;
    if (exportFrameBuffer() == nullptr)
        return;
    // One-bit and eight-bit buffers are cleared to zero, that is to black or to index 0; the
    // background colour is not used for them.
    if (g.frameDepth < 16) {
        std::memset(exportFrameBuffer(), 0, g.stride * static_cast<std::size_t>(g.height));
        return;
    }
    // One row of four-byte source pixels is built whatever the buffer's depth, as spanWrite does
    // the conversion to 16 bits. The fourth byte stays 0, which marks background.
    std::string row(4 * static_cast<std::size_t>(g.width), '\0');
    for (int x = 0; x < g.width; ++x) {
        row[4 * x] = static_cast<char>(driver.background[2]);
        row[4 * x + 1] = static_cast<char>(driver.background[1]);
        row[4 * x + 2] = static_cast<char>(driver.background[0]);
    }
    for (int y = 0; y < g.height; ++y)
        spanWrite(0, g.width - 1, y, reinterpret_cast<const unsigned char*>(row.data()));
}

void exportPutRows(const OutputRequest* r)
{
    const Geometry& g = driver.geometry;
    if (exportFrameBuffer() == nullptr)
        return;
    int y = reqI16(r, reqY);
    // Requests count rows from the bottom and the buffer from the top: with a height of 480, y = 0
    // goes to row 479.
    int row = g.height - y - 1;
    int repeat = reqI16(r, reqRepeat);
    std::size_t bytes = reqU16(r, reqByteCount);
    // The count comes from the request, so it is limited to the pixel area the request holds
    // before anything is read from it.
    if (bytes > reqMaxPixelBytes)
        bytes = reqMaxPixelBytes;
    if (row < 0 || row >= g.height || repeat <= 0)
        return;
    // A one-bit or 16-bit buffer still receives four-byte pixels; only the eight-bit buffer
    // receives indexes.
    const int pixelBytes = g.frameDepth == 8 ? 1 : 4;
    const int count = static_cast<int>(bytes) / pixelBytes;
    if (count <= 0)
        return;
    int x = reqI16(r, reqX);
    const unsigned char* src = r->bytes + reqPixels;
    // The same pixels are laid side by side repeat times and clipped at both edges. With 4 pixels,
    // x = -2, repeat 3 and width 8, the copies fill columns 0..1 (from source pixel 2), 2..5 and
    // 6..7.
    for (int k = 0; k < repeat && x < g.width; ++k, x += count) {
        int first = x, skip = 0;
        if (first < 0) {
            skip = -first;
            first = 0;
        }
        int last = x + count - 1 < g.width - 1 ? x + count - 1 : g.width - 1;
        // A copy wholly left of the buffer has last below 0 and is passed over.
        if (last >= first)
            spanWrite(first, last, row, src + skip * pixelBytes);
    }
}

void writeFile()
{
    const FileOutputOptions& o = fileOutputOptions();
    const DepthRow* depth = depthRowOf(o);
    const Geometry& g = driver.geometry;
    if (o.format == fileFormatNone)
        return;
    // The options may have changed since the buffer was allocated. A buffer of another depth would
    // be misread by the reader chosen below, so nothing is written then.
    if (depth == nullptr || !exportDepthWritable(o.format, depth->fileDepth) || depth->frameDepth != g.frameDepth) {
        msgPrint(77, 10);
        return;
    }
    // The image only borrows the driver's tables and base name, which therefore must not change
    // until the writer returns. The size comes from the geometry, not from the options.
    ExportImage image{g.width,
                      g.height,
                      depth->fileDepth,
                      depth->grey,
                      o.compression,
                      o.orientation,
                      o.interlace,
                      o.postScriptSize,
                      driver.red,
                      driver.green,
                      driver.blue,
                      readerFor(*depth),
                      nullptr,
                      driver.baseName.c_str()};
    // Starts zeroed, so that the guard can also run after a failed open, when there is no stream
    // to abandon.
    ExportOutput out{};
    std::string error;
    // The buffer's allocation and the writers can end the call once the
    // temporary is open: it is removed then, and the earlier file stays.
    ScopeGuard abandon([&out] { exportOutputClose(&out, 1, nullptr); });
    if (!exportOutputOpen(&out, driver.fullName, &error)) {
        msgPrint(77, 11, error);
        return;
    }
    switch (o.format) {
    case fileFormatBmp: exportWriteBmp(&out, image); break;
    case fileFormatPcx: exportWritePcx(&out, image); break;
    case fileFormatEps: exportWriteEps(&out, image); break;
    case fileFormatTga: exportWriteTga(&out, image); break;
    default: exportWriteTiff(&out, image); break;
    }
    // From here the close itself ends the output and replaces the file, so the guard that would
    // abandon it is dismissed first.
    abandon.dismiss();
    if (!exportOutputClose(&out, 0, &error))
        msgPrint(77, 11, error);
}

// The base name: what follows the last "\", ":", "/" or ".".
std::string baseNameOf(const std::string& name)
{
    // The name arrives without the format's extension, so a dot in it also cuts: "C:\out\view"
    // gives "view" and "view.2" gives "2".
    std::size_t cut = name.find_last_of("\\:/.");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Serves two steps told apart by the control word: a request for the description is answered with
// a text about the options, and a control word of zero opens the output. Any other value leaves
// the state at creating.
void openHandshake(OutputRequest* r)
{
    driver.writeState = creating;
    unsigned control = reqU16(r, reqFlags);
    const FileOutputOptions& o = fileOutputOptions();
    if (control & openAskDescription) {
        reqPutU16(r, reqFlags, control | openHasDescription);
        std::string text = msgFormat(77, 8, fileFormatName(o.format), o.width, o.height, o.fileDepth);
        reqPutText(r, reqDescription, reqDescriptionSize, text.c_str());
        return;
    }
    if (control != 0)
        return;
    std::string name(reinterpret_cast<const char*>(r->bytes + reqFileName),
                     reqTextLength(r, reqFileName, reqFileNameSize));
    driver.baseName = baseNameOf(name);
    std::string full = name + "." + fileFormatExtension(o.format);
    std::string error;
    // Nothing is made yet: the file is written whole when the render ends.
    if (!captureGeometry() || !fileCanBeWritten(full, &error)) {
        reqPutU16(r, reqFlags, openFailed);
        reqPutText(r, reqFailureText, reqFailureTextSize, msgFormat(77, 9, full).c_str());
        return;
    }
    driver.fullName = full;
    driver.writeState = waiting;
}

// Fills the request once per driver session; closing the driver clears the opened flag, after
// which the next call describes the device anew.
void describe(OutputRequest* r)
{
    if (driver.opened)
        return;
    driver.opened = true;
    FileOutputOptions& o = fileOutputOptions();
    // A missing marker means that the options were never filled in. Defaults and normalising come
    // before captureGeometry, because the buffer is sized by these values.
    if (o.marker != fileOptionsMarker)
        o = fileOptionsDefaults();
    fileOptionsNormalise(&o);
    if (!captureGeometry()) {
        reqPutU16(r, reqFlags, reqU16(r, reqFlags) | deviceCannotOpen);
        return;
    }
    std::uint16_t numerator = 1, denominator = 1;
    fileAspectFraction(o.pixelAspect, &numerator, &denominator);
    // Must agree with the pixel size exportPutRows expects: a one-bit buffer is announced as a
    // four-byte device because the dithering needs full colours.
    bool fourBytes = o.frameDepth == 1 || o.frameDepth >= 16;
    reqPutU16(r, reqFlags, reqU16(r, reqFlags) | (fourBytes ? trueColourFlags : paletteFlags));
    reqPutU16(r, reqWidth, static_cast<unsigned>(o.width));
    reqPutU16(r, reqHeight, static_cast<unsigned>(o.height));
    reqPutU16(r, reqAspectNumerator, numerator);
    reqPutU16(r, reqAspectDenominator, denominator);
    reqPutU16(r, reqColours, fourBytes ? 0 : 256);
    reqPutU16(r, reqMaxIntensity, 255);
    reqPutU16(r, reqLevels, 256);
    reqPutText(r, reqDeviceName, reqDeviceNameSize, msgGet(77, 7));
    exportSetPalette();
}

}  // namespace

// Answers 0..63 from the lowest three bits of x and y, so the pattern repeats every 8 pixels. For
// (1, 0) the first level gives 2 << 4 = 32, for (1, 1) it gives 1 << 4 = 16.
int bayerThreshold(int x, int y)
{
    // M(2n) = [[4 M(n), 4 M(n) + 2], [4 M(n) + 3, 4 M(n) + 1]] from M(1) = [0]:
    // the lowest bits of x and y choose the most significant quadrant.
    static const int quadrant[2][2] = {{0, 2}, {3, 1}};  // [y bit][x bit]
    int value = 0;
    for (int level = 0; level < 3; ++level)
        value += quadrant[y >> level & 1][x >> level & 1] << (2 * (2 - level));
    return value;
}

void fileRenderDriver(OutputRequest* r)
{
    switch (reqU16(r, reqCode)) {
    case requestDescribe: describe(r); break;
    case requestOpenImage: exportSetPalette(); break;
    case requestCloseShow:
        // This is where the file gets written, unless the render was broken off.
        if (driver.writeState == waiting)
            closeExportFile(renderBreakSeen() ? 1 : 0);
        // Also ends an open that stopped at creating, which closeExportFile was not called for.
        driver.writeState = idle;
        break;
    case requestCloseDriver:
        freeExportRows();
        driver.opened = false;
        // With a height of zero, exportPutRows turns every row away until the geometry is captured
        // again.
        driver.geometry = Geometry{};
        break;
    case requestClear: exportClear(); break;
    case requestPaletteEntry: {
        int index = reqI16(r, reqIndex);
        // A one-bit file keeps its fixed black and white; an index outside the tables is ignored.
        if (fileOutputOptions().fileDepth != 1 && index >= 0 && index < 256) {
            driver.red[index] = r->bytes[reqRed];
            driver.green[index] = r->bytes[reqGreen];
            driver.blue[index] = r->bytes[reqBlue];
        }
        break;
    }
    case requestOpenFile: openHandshake(r); break;
    case requestBackground:
        for (int c = 0; c < 3; ++c) {
            double v = reqF64(r, reqBackgroundRgb + 8 * static_cast<std::size_t>(c)) * 255;
            // Limits the value before the cast, which would be undefined outside the byte's range.
            // The fraction is cut off: 0.5 becomes 127.
            driver.background[c] = static_cast<unsigned char>(v > 0 ? (v < 255 ? v : 255) : 0);
        }
        // Comes after the colour is stored, as the clear paints with it. Everything drawn before
        // is lost.
        exportClear();
        break;
    case requestWritePixels: exportPutRows(r); break;
    case requestReadPalette: {
        int index = reqI16(r, reqIndex);
        bool known = index >= 0 && index < 256;
        reqPutU16(r, reqRed, known ? driver.red[index] : 0);
        reqPutU16(r, reqGreen, known ? driver.green[index] : 0);
        reqPutU16(r, reqBlue, known ? driver.blue[index] : 0);
        break;
    }
    case requestExtended:
        reqPutU32(r, 12, 0);
        reqPutU32(r, 16, 0);
        reqPutU32(r, 20, 0);
        reqPutU16(r, 54, 1);
        reqPutU16(r, 56, 0);
        break;
    case requestFileOptions: {
        // The options are checked in a local copy and then replaced as a whole. The buffer and its
        // geometry stay as they are until the next captureGeometry.
        FileOutputOptions o = fileOptionsUnpack(r->bytes + reqOptions);
        if (o.marker != fileOptionsMarker)
            o = fileOptionsDefaults();
        fileOptionsNormalise(&o);
        fileOutputOptions() = o;
        break;
    }
    default: break;
    }
}

// With deleteIt set it is enough to drop the state, because no file has been started before
// writeFile runs.
void closeExportFile(int deleteIt)
{
    if (driver.writeState == waiting && !deleteIt)
        writeFile();
    driver.writeState = idle;
}

// Brings the depths and the grey flag to a row of the table, giving the file depth precedence over
// the buffer depth. Answers true when it altered one of them, which readFileOutputOptions takes as
// the sign to save again.
bool fileOptionsNormalise(FileOutputOptions* o)
{
    int format = o->format >= fileFormatBmp && o->format <= fileFormatTiff ? o->format : fileFormatNone;
    const DepthRow* row = depthRowOf(*o);
    int fileDepth = row ? row->fileDepth : o->fileDepth;
    if (format != fileFormatNone && !exportDepthWritable(format, fileDepth)) {
        // The nearest depth the format has, the deeper one on a tie.
        int best = -1;
        // The depths rise, so accepting an equal distance lets the deeper one win: for a wanted 24
        // with only 16 and 32 available, both lie 8 away and 32 replaces 16.
        for (int d : {1, 8, 16, 24, 32})
            if (exportDepthWritable(format, d) && (best < 0 || std::abs(d - fileDepth) < std::abs(best - fileDepth) ||
                                                   std::abs(d - fileDepth) == std::abs(best - fileDepth)))
                best = d;
        fileDepth = best;
        row = nullptr;
    }
    if (row == nullptr) {
        // Values of 32, 8 and no grey match no row exactly; this search finds the eight-bit colour
        // row, and the buffer depth becomes 8.
        for (const DepthRow& r : depthRows)
            if (r.fileDepth == fileDepth && (r.fileDepth != 8 || (r.grey != 0) == (o->grey != 0))) {
                row = &r;
                break;
            }
        if (row == nullptr)
            row = &depthRows[2];
    }
    bool changed = o->frameDepth != row->frameDepth || o->fileDepth != row->fileDepth ||
                   (row->fileDepth == 8 && (o->grey != 0) != (row->grey != 0));
    o->frameDepth = row->frameDepth;
    o->fileDepth = row->fileDepth;
    // A one-bit file keeps its grey flag, since depthRowOf accepts it either way.
    if (row->fileDepth != 1)
        o->grey = row->grey;
    return changed;
}

void readFileOutputOptions(tvResbuf* list)
{
    int values[storedOptionValues] = {};
    bool read = true;
    // Stops at the first field that cannot be read; the whole record is then given up for the
    // defaults instead of being mixed with them.
    for (int i = 0; i < storedOptionValues && read; ++i)
        read = xdataFieldAccessAs(list, firstValueField + i, TVG_XD_INT16, &values[i], 0) == TV_NORMAL;
    FileOutputOptions& o = fileOutputOptions();
    if (!read || values[0] < fileFormatNone || values[0] > fileFormatTiff) {
        o = fileOptionsDefaults();
        saveFileOutputOptions();
        msgPrint(77, 10);
        return;
    }
    o.format = values[0];
    o.width = values[1];
    o.height = values[2];
    o.pixelAspect = values[3];
    o.reserved1 = values[4];
    o.frameDepth = values[5];
    o.fileDepth = values[6];
    o.grey = values[7];
    o.reserved2 = static_cast<std::int16_t>(values[8]);
    o.reserved3 = static_cast<std::int16_t>(values[9]);
    o.compression = static_cast<std::int16_t>(values[10]);
    o.orientation = static_cast<std::int16_t>(values[11]);
    o.interlace = static_cast<std::int16_t>(values[12]);
    o.postScriptSize = static_cast<std::int16_t>(values[13]);
    // The description and the marker are not among the stored values, so they are set here;
    // without the marker the options would be replaced by defaults at the next describe.
    o.description[0] = '\0';
    o.marker = fileOptionsMarker;
    if (fileOptionsNormalise(&o)) {
        saveFileOutputOptions();
        msgPrint(77, 10);
    }
}

// Answers 1 when the record was written and TV_NIL otherwise. The list obtained here is released
// before the result is returned.
int saveFileOutputOptions()
{
    tvdsName entity{};
    tvResbuf* list = settingsRecordKept(kindFileOpt, &entity);
    if (list == nullptr)
        return TV_NIL;
    const FileOutputOptions& o = fileOutputOptions();
    const int values[storedOptionValues] = {o.format,
                                            o.width,
                                            o.height,
                                            o.pixelAspect,
                                            o.reserved1,
                                            o.frameDepth,
                                            o.fileDepth,
                                            o.grey,
                                            o.reserved2,
                                            o.reserved3,
                                            o.compression,
                                            o.orientation,
                                            o.interlace,
                                            o.postScriptSize};
    bool stored = true;
    for (int i = 0; i < storedOptionValues && stored; ++i) {
        // Larger values are limited rather than wrapped round: a width of 40000 is stored as
        // 32767.
        int v = values[i] > largestStoredValue        ? largestStoredValue
                : values[i] < -largestStoredValue - 1 ? -largestStoredValue - 1
                                                      : values[i];
        stored = xdataFieldAccessAs(list, firstValueField + i, TVG_XD_INT16, &v, 1) == TV_NORMAL;
    }
    // The record is written only when every field was set, so a half-updated list is never stored.
    int status = stored ? recordWrite(list) : TV_ERROR;
    tvutRelRb(list);
    return stored && status == TV_NORMAL ? 1 : TV_NIL;
}
