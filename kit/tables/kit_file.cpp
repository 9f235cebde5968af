// The kit table file: header, directory and depth block, created, opened,
// finished and closed; the texel readers and writers are in kit_file_texels.
// Files are read in either byte order and rewritten in the order they were
// read in; every number goes through the header image field by field.
#include "kit/tables/kit_file.h"

#include <cmath>
#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/tables/format_kit.h"
#include "kit/tables/formats.h"
#include "kit/tables/registry.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

// Builds and tears down the state behind a kit table and moves its header, mip directory and depth
// block between memory and the file. vxrRegister hands the table its callbacks; vxrCreate must run
// before the others, as it allocates the VxrState they reach through table->formatState. For an
// existing file vxrOpen then reads the header, settles the byte order and checks the directory;
// for a written one vxrFinish stores header and directory once their values are final. vxrClose
// releases everything. The texel callbacks declared here share the same state, including the
// pending run that vxrFlush writes out.
int32_t vxrTexelGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
int32_t vxrTexelPut(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);

static VxrState* stateOf(Table* t) { return static_cast<VxrState*>(t->formatState); }

int32_t vxrFileType(const char* searchPath, const char* fileName) { return kitFileTypeOf(searchPath, fileName); }

int32_t vxrFileTypeOfFormat(int32_t kind)
{
    // Indexed by the registry kind 0 to 7, so the order must follow the registry. The two memory
    // layouts map to the file type whose directory or depth block they keep.
    static const int32_t kTypes[] = {
        kVxrRuns, kVxrImage, kVxrMip22, kVxrMip28, kVxrMipBump, kVxr1DByte, kVxr1D, kVxrDepth};
    if (kind >= 0 && kind < 8)
        return kTypes[kind];
    if (kind == kTblLayoutMip)
        return kVxrMip22;
    if (kind == kTblLayoutDepth)
        return kVxrDepth;
    return 0;
}

int32_t vxrFormatOfFileType(int32_t fileType) { return kitFileTypeFormat(fileType); }

// For a run-length file the 6 is the size of one record, four colour bytes and a 16-bit count, not
// of one texel. Callers also use the 0 answer as the test for a type that cannot be stored.
int32_t vxrFileTexelBytes(int32_t fileType)
{
    switch (fileType) {
    case kVxrImage:
    case kVxrImageOld:
    case kVxrMip22:
    case kVxr1D:
    case kVxrMip27:
    case kVxrMip28: return 4;
    case kVxrRuns: return 6;
    case kVxr1DByte: return 1;
    case kVxrMipBump:
    case kVxrDepth: return 8;
    default: return 0;
    }
}

// These are the types whose header is followed by a 132-byte directory; vxrOpen and vxrFinish must
// agree on them or texels would start at the wrong place.
static bool isMipFileType(int32_t t) { return t == kVxrMip22 || t == kVxrMip27 || t == kVxrMip28 || t == kVxrMipBump; }

void vxrInitHeader(uint8_t header[kVxrHeaderBytes], bool big)
{
    std::memset(header, 0, kVxrHeaderBytes);
    putU32(header + kVxrOffMagic, kKitFileMagic, big);
    putU16(header + kVxrOffVersion, kVxrVersion, big);
}

static void swap2(uint8_t* p) { std::swap(p[0], p[1]); }
static void swap4(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// Each swap is its own inverse, so the same call converts in both directions. The name bytes are
// left alone because text has no byte order.
void vxrSwapHeader(uint8_t h[kVxrHeaderBytes])
{
    swap4(h + 0);
    swap2(h + 4);
    swap2(h + 160);
    swap2(h + 162);
    swap2(h + 168);
    swap4(h + 172);
    swap2(h + 176);
    swap2(h + 178);
    swap2(h + 180);
    swap4(h + 184);
    swap4(h + 188);
    swap2(h + 768);
    swap2(h + 836);
    // The depth block is 16 four-byte values in a row: 4 lead, 8 words and 4 tail, from offset 772
    // up to 836.
    for (int i = 0; i < 16; ++i)
        swap4(h + kVxrOffDepthLead + 4 * i);
}

// The image is 12 bytes of leading fields and 15 entries of 8 bytes, 132 in all. Each entry holds
// two 16-bit sides and a 32-bit offset.
void vxrSwapMipDir(uint8_t d[kVxrMipDirBytes])
{
    swap2(d + 0);
    swap2(d + 2);
    swap4(d + 4);
    swap4(d + 8);
    for (int i = 0; i < kMipMaxLevels; ++i) {
        uint8_t* e = d + 12 + 8 * i;
        swap2(e);
        swap2(e + 2);
        swap4(e + 4);
    }
}

// Mirror of vxrUnpackMipDir; the two must keep the same field offsets. Entries beyond levelCount
// are written too, so the image is filled completely.
void vxrPackMipDir(const MipDirectory& dir, uint8_t out[kVxrMipDirBytes], bool big)
{
    putU16(out + 0, static_cast<uint16_t>(dir.levelCount), big);
    putU16(out + 2, static_cast<uint16_t>(dir.baseSize), big);
    putU32(out + 4, static_cast<uint32_t>(dir.bias), big);
    putU32(out + 8, dir.totalBytes, big);
    for (int i = 0; i < kMipMaxLevels; ++i) {
        uint8_t* e = out + 12 + 8 * i;
        putU16(e, static_cast<uint16_t>(dir.levels[i].width), big);
        putU16(e + 2, static_cast<uint16_t>(dir.levels[i].height), big);
        putU32(e + 4, dir.levels[i].offset, big);
    }
}

void vxrUnpackMipDir(const uint8_t in[kVxrMipDirBytes], MipDirectory* dir, bool big)
{
    // The casts through int16_t keep the sign: a stored 0xFFFF becomes -1 here, which
    // vxrMipDirSound then rejects as a count or a side of a used level.
    dir->levelCount = static_cast<int16_t>(getU16(in + 0, big));
    dir->baseSize = static_cast<int16_t>(getU16(in + 2, big));
    dir->bias = static_cast<int32_t>(getU32(in + 4, big));
    dir->totalBytes = getU32(in + 8, big);
    for (int i = 0; i < kMipMaxLevels; ++i) {
        const uint8_t* e = in + 12 + 8 * i;
        dir->levels[i].width = static_cast<int16_t>(getU16(e, big));
        dir->levels[i].height = static_cast<int16_t>(getU16(e + 2, big));
        dir->levels[i].offset = getU32(e + 4, big);
    }
}

// Lays the levels end to end. With sides 4x4, 2x2 and 1x1 at 4 bytes the offsets become 0, 64 and
// 80 and the total 84. A count outside the array is clamped and negative sides count as 0, so
// nothing is read or written past the levels.
void vxrRecomputeOffsets(MipDirectory* dir, int32_t bytesPerTexel)
{
    uint64_t offset = 0;
    int n = dir->levelCount < 0 ? 0 : (dir->levelCount > kMipMaxLevels ? kMipMaxLevels : dir->levelCount);
    for (int i = 0; i < n; ++i) {
        dir->levels[i].offset = static_cast<uint32_t>(offset);
        offset += static_cast<uint64_t>(dir->levels[i].width < 0 ? 0 : dir->levels[i].width) *
                  static_cast<uint64_t>(dir->levels[i].height < 0 ? 0 : dir->levels[i].height) *
                  static_cast<uint64_t>(bytesPerTexel);
    }
    dir->totalBytes = static_cast<uint32_t>(offset);
}

bool vxrMipDirSound(const MipDirectory& dir, int32_t width, int32_t height, int32_t bytesPerTexel)
{
    if (dir.levelCount < 1 || dir.levelCount > kMipMaxLevels)
        return false;
    if (dir.levels[0].width != width || dir.levels[0].height != height)
        return false;
    // Summed in 64 bits because one level can already pass 32 bits: 32767 x 32767 x 4 is about
    // 4.29 billion, and at 8 bytes per texel it is twice that. The limit is tested after each
    // level, so the sum itself cannot wrap.
    uint64_t sum = 0;
    for (int i = 0; i < dir.levelCount; ++i) {
        const MipLevel& l = dir.levels[i];
        if (l.width < 1 || l.height < 1)
            return false;
        // Equal sides are allowed, since a narrow table keeps a side of 1 while the other side
        // goes on shrinking.
        if (i > 0 && (l.width > dir.levels[i - 1].width || l.height > dir.levels[i - 1].height))
            return false;
        if (l.offset != sum)
            return false;
        sum += static_cast<uint64_t>(l.width) * static_cast<uint64_t>(l.height) * static_cast<uint64_t>(bytesPerTexel);
        if (sum > UINT32_MAX)
            return false;
    }
    return dir.totalBytes == sum;
}

// lead[2] and lead[3] are the ends of the range. With 0 and 10, a depth of 5 gives 127.5, which is
// cut to 127. Depths outside the range clamp to 0 or 255.
uint8_t vxrDepthGrey(float depth, const DepthBlock& block)
{
    const double lo = block.lead[2], hi = block.lead[3];
    // An empty range would divide by zero, so it maps to black.
    if (!(hi != lo))
        return 0;
    double g = (static_cast<double>(depth) - lo) * 255.0 / (hi - lo);
    // Written as a negated comparison so that a NaN also ends as 0; converting a NaN to an integer
    // would be undefined.
    if (!(g > 0))
        return 0;
    if (g >= 255)
        return 255;
    return static_cast<uint8_t>(g);
}

static void unpackDepth(VxrState* s)
{
    const uint8_t* h = s->header;
    for (int i = 0; i < 4; ++i) {
        s->depth.lead[i] = getF32(h + kVxrOffDepthLead + 4 * i, s->big);
        s->depth.tail[i] = getF32(h + kVxrOffDepthTail + 4 * i, s->big);
    }
    for (int i = 0; i < 8; ++i)
        s->depth.words[i] = getU32(h + kVxrOffDepthWords + 4 * i, s->big);
}

// Must run before the header is written, as changes to s->depth reach the file only through the
// header image.
static void packDepth(VxrState* s)
{
    uint8_t* h = s->header;
    for (int i = 0; i < 4; ++i) {
        putF32(h + kVxrOffDepthLead + 4 * i, s->depth.lead[i], s->big);
        putF32(h + kVxrOffDepthTail + 4 * i, s->depth.tail[i], s->big);
    }
    for (int i = 0; i < 8; ++i)
        putU32(h + kVxrOffDepthWords + 4 * i, s->depth.words[i], s->big);
}

// Null comes back both for null text and for a failed allocation, so vxrCreate tests the source
// text first and treats null as out of memory only when there was text to copy.
static char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* c = static_cast<char*>(getBytes(n));
    if (c)
        std::memcpy(c, text, n);
    return c;
}

static void freeState(VxrState* s)
{
    if (!s)
        return;
    formatClose(&s->file);
    freeBytes(s->rowOffsets);
    freeBytes(s->fileName);
    freeBytes(s->searchPath);
    freeBytes(s->options);
    // fileDir usually points at the directory embedded in the state, which is not an allocation of
    // its own. Only a separate one may be freed, and before the state that holds the pointer.
    if (s->fileDir && s->fileDir != &s->dir)
        freeBytes(s->fileDir);
    freeBytes(s->scratch);
    freeBytes(s->convert);
    freeBytes(s);
}

// The aspect option of the create call's text.
static int32_t readAspect(Table* table, const VxrState* s)
{
    // Works on a copy that starts from the table's current values, so the table's aspect stays
    // unchanged when the option text does not parse.
    int32_t aspect[2] = {table->aspect[0], table->aspect[1]};
    TableOption options[] = {{"aspect", aspect, kOptInt2}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(options, s->options);
    if (status)
        return status | kTableModule;
    table->aspect[0] = aspect[0];
    table->aspect[1] = aspect[1];
    return 0;
}

static bool isMipKind(int32_t kind)
{
    return kind == kFmtKitMip22 || kind == kFmtKitMip28 || kind == kFmtKitMipBump || kind == kTblLayoutMip;
}
static bool isDepthKind(int32_t kind) { return kind == kFmtKitDepth || kind == kTblLayoutDepth; }

int32_t vxrCreate(Table* table, const char* searchPath, const char* name, int32_t mode, const char* options)
{
    auto* s = static_cast<VxrState*>(getBytes(sizeof(VxrState)));
    if (!s)
        return kTblNoMemory;
    std::memset(s, 0, sizeof(VxrState));
    // Zero is a valid descriptor, so the cleared state needs an explicit -1 to mean that no file
    // is open; vxrFlush relies on it.
    s->file.fd = -1;
    s->fileDir = &s->dir;
    // Marks the run cursor as unknown; the 0 left by memset would claim that it already stands at
    // the first texel.
    s->cursorTexel = -1;
    s->dir.currentLevel = 0;
    // Attached before the later steps that can fail, so vxrClose can find and release what has
    // been allocated by then.
    table->formatState = s;
    if (isMipKind(table->kind)) {
        table->flags |= kTblMipMapped;
        table->mipInfo.mip = &s->dir;
    } else if (isDepthKind(table->kind)) {
        table->mipInfo.depth = &s->depth;
    }
    // RGB8 texels take 3 bytes in the table but 4 in the file, so the level offsets differ: after
    // a 4x4 level the next one starts at 48 in the table and at 64 in the file. Such tables need a
    // second directory.
    if (table->storage == kTblFile && isMipKind(table->kind) && table->type == kTblTypeRGB8) {
        s->fileDir = static_cast<MipDirectory*>(getBytes(sizeof(MipDirectory)));
        if (!s->fileDir) {
            s->fileDir = &s->dir;
            return kTblNoMemory;
        }
        std::memset(s->fileDir, 0, sizeof(MipDirectory));
    }
    vxrInitHeader(s->header, false);
    if (options && !(s->options = copyText(options)))
        return kTblNoMemory;
    s->fileType = vxrFileTypeOfFormat(table->kind);
    putU16(s->header + kVxrOffType, static_cast<uint16_t>(s->fileType), false);
    // The header keeps sides in 16 bits, so 65536 would be stored as 0. dims is 0 for a table of
    // one side and 1 for a table of two, which is why sizes[1] counts only from 1 up.
    if (table->sizes[0] > 0xFFFF || (table->dims >= 1 && table->sizes[1] > 0xFFFF))
        return kTblOutOfRange;
    putU16(s->header + kVxrOffWidth, static_cast<uint16_t>(table->sizes[0]), false);
    putU16(s->header + kVxrOffHeight, static_cast<uint16_t>(table->dims >= 1 ? table->sizes[1] : 0), false);
    if (table->kind == kFmtKitRuns)
        table->flags |= kTblRunLength | kTblWriteInOrder;
    else
        table->flags &= ~uint32_t(kTblRunLength | kTblWriteInOrder);
    if (table->storage != kTblFile)
        return 0;
    if (!name)
        return kTblBadValue;
    if (!(s->fileName = copyText(name)) || (searchPath && !(s->searchPath = copyText(searchPath))))
        return kTblNoMemory;
    s->mode = mode;
    int32_t status = openAlongPath(name, mode, searchPath, &s->file.fd);
    if (status)
        return status;
    s->file.position = 0;
    // A width below 1 passes without a known layout, because vxrOpen replaces fileType with the
    // type found in the header.
    if (table->sizes[0] >= 1 && vxrFileTexelBytes(s->fileType) == 0) {
        formatClose(&s->file);
        return kTblUnsupported;
    }
    return 0;
}

// Needs the state and the open file left by vxrCreate. Sizes, flags, name, depth block and
// directory are all taken from the header in the byte order found here.
int32_t vxrOpen(Table* table)
{
    VxrState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    int32_t status = formatSeek(&s->file, 0, kTblSeekFailed);
    if (status)
        return status;
    status = formatRead(&s->file, s->header, kVxrHeaderBytes);
    if (status)
        return status;
    table->flags &= ~uint32_t(kTblOtherByteOrder);
    s->big = false;
    // The magic decides the byte order: it is tried little-endian, then big-endian. This must come
    // before any other field is read, because s->big governs them all.
    if (getU32(s->header, false) != kKitFileMagic) {
        if (getU32(s->header, true) != kKitFileMagic)
            return kTblNotKitFile;
        s->big = true;
        table->flags |= kTblOtherByteOrder;
    }
    const int32_t type = static_cast<int16_t>(getU16(s->header + kVxrOffType, s->big));
    // A coarse range test on the signed value; numbers inside the range that have no layout, such
    // as 12, fall to the default of the switch below.
    if (type < 2 || type > 30)
        return kTblUnsupported;
    const int32_t width = getU16(s->header + kVxrOffWidth, s->big);
    const int32_t height = getU16(s->header + kVxrOffHeight, s->big);
    switch (type) {
    case kVxrImage:
    case kVxrImageOld:
    case kVxrMip22:
    case kVxrMip27:
    case kVxrMip28:
    case kVxrMipBump:
    case kVxrDepth:
    case kVxrRuns:
        table->dims = 1;
        table->sizes[0] = table->aspect[0] = width;
        table->sizes[1] = table->aspect[1] = height;
        break;
    case kVxr1D:
    case kVxr1DByte:
        table->dims = 0;
        table->sizes[0] = table->aspect[0] = width;
        table->sizes[1] = table->aspect[1] = 0;
        break;
    default: return kTblUnsupported;
    }
    s->fileType = type;
    if (type == kVxrRuns) {
        // At least one entry is allocated even at height 0, because the first row's offset is
        // stored unconditionally just below.
        s->rowOffsets = static_cast<uint32_t*>(getBytesArray(height < 1 ? 1 : height, sizeof(uint32_t)));
        if (!s->rowOffsets)
            return kTblNoMemory;
        s->rowOffsets[0] = kVxrHeaderBytes;
        s->rowsKnown = 1;
        s->cursorOffset = kVxrHeaderBytes;
        s->cursorTexel = 0;
    }
    // The stored name may lack its terminator: at most 127 characters count.
    char name[kVxrNameBytes];
    std::memcpy(name, s->header + kVxrOffName, kVxrNameBytes - 1);
    name[kVxrNameBytes - 1] = '\0';
    // An empty stored name leaves the table's present name alone.
    if (name[0] && (status = setTableName(table, name)))
        return status;
    if (getU16(s->header + kVxrOffNoAlpha, s->big))
        table->flags |= kTblNoAlpha;
    if (getU16(s->header + kVxrOffAlphaFromIntensity, s->big))
        table->flags |= kTblAlphaFromIntensity;
    if (type == kVxrRuns)
        table->flags |= kTblRunLength | kTblWriteInOrder;
    else
        table->flags &= ~uint32_t(kTblRunLength | kTblWriteInOrder);
    if (type == kVxrDepth) {
        unpackDepth(s);
        table->mipInfo.depth = &s->depth;
    }
    if (isMipFileType(type)) {
        uint8_t image[kVxrMipDirBytes];
        if ((status = formatSeek(&s->file, kVxrHeaderBytes, kTblSeekFailed)) ||
            (status = formatRead(&s->file, image, kVxrMipDirBytes)))
            return status;
        vxrUnpackMipDir(image, s->fileDir, s->big);
        // Checked at the file's own texel size and before a level is used, so later seeks can
        // build on sides and offsets that agree with each other.
        if (!vxrMipDirSound(*s->fileDir, width, height, vxrFileTexelBytes(type)))
            return kTblNotKitFile;
        if (s->fileDir != &s->dir) {
            // The sides are the same in memory, but the copied offsets hold for the file's texel
            // size and are worked out again for the table's.
            std::memcpy(&s->dir, s->fileDir, kVxrMipDirBytes);
            vxrRecomputeOffsets(&s->dir, table->bytesPerTexel);
        }
        s->dir.currentLevel = 0;
        // The bias is stored in 1/65536 steps, so 98304 becomes 1.5. It is read after the copy
        // above, which is what fills s->dir for a table with two directories.
        s->dir.biasF = static_cast<float>(s->dir.bias / 65536.0);
        table->flags |= kTblMipMapped;
        table->mipInfo.mip = &s->dir;
    }
    // Comes last so that an aspect option overrides the aspect set from the sides above.
    return readAspect(table, s);
}

// Writes the gathered run as one 6-byte record. The count goes low byte first whatever the file's
// byte order, as nextRecord expects: 300 is stored as 0x2C, 0x01.
int32_t vxrFlush(Table* table)
{
    VxrState* s = stateOf(table);
    if (!s || s->pending.count == 0 || s->file.fd < 0)
        return 0;
    uint8_t record[6] = {s->pending.rgba[0],
                         s->pending.rgba[1],
                         s->pending.rgba[2],
                         s->pending.rgba[3],
                         static_cast<uint8_t>(s->pending.count),
                         static_cast<uint8_t>(s->pending.count >> 8)};
    // Cleared before the write, so a failed record is not tried again by the flush in vxrClose.
    s->pending.count = 0;
    // The position is set each time because vxrFinish also moves it to write the header.
    int32_t status = formatSeek(&s->file, s->cursorOffset, kTblSeekFailed);
    if (status || (status = formatWrite(&s->file, record, 6)))
        return status;
    s->cursorOffset += 6;
    return 0;
}

int32_t vxrFinish(Table* table)
{
    VxrState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    if (table->storage != kTblFile)
        return 0;
    int32_t status = vxrFlush(table);
    if (status)
        return status;
    if ((status = readAspect(table, s)))
        return status;
    uint8_t* h = s->header;
    putU16(h + kVxrOffWidth, static_cast<uint16_t>(table->sizes[0]), s->big);
    putU16(h + kVxrOffHeight, static_cast<uint16_t>(table->dims >= 1 ? table->sizes[1] : 0), s->big);
    // The whole field is cleared first so that a shorter name leaves no tail of the old one. At
    // most 127 bytes are copied, which keeps a terminating zero.
    std::memset(h + kVxrOffName, 0, kVxrNameBytes);
    if (table->name) {
        size_t n = std::strlen(table->name);
        std::memcpy(h + kVxrOffName, table->name, n > kVxrNameBytes - 1 ? kVxrNameBytes - 1 : n);
    }
    putU16(h + kVxrOffNoAlpha, (table->flags & kTblNoAlpha) ? 1 : 0, s->big);
    putU16(h + kVxrOffAlphaFromIntensity, (table->flags & kTblAlphaFromIntensity) ? 1 : 0, s->big);
    if (s->fileType == kVxrDepth)
        packDepth(s);
    // Leaves the file position at 1024, exactly where the directory belongs, so the write further
    // down needs no seek.
    if ((status = formatSeek(&s->file, 0, kTblSeekFailed)) || (status = formatWrite(&s->file, h, kVxrHeaderBytes)))
        return status;
    if (isMipFileType(s->fileType)) {
        table->flags |= kTblMipMapped;
        // The table's directory is the one kept up to date, so the file's is rebuilt from it, with
        // offsets at the 4 bytes an RGB8 texel takes once widened.
        if (s->fileDir != &s->dir) {
            std::memcpy(s->fileDir, &s->dir, sizeof(MipDirectory));
            vxrRecomputeOffsets(s->fileDir, 4);
        }
        uint8_t image[kVxrMipDirBytes];
        vxrPackMipDir(*s->fileDir, image, s->big);
        if ((status = formatWrite(&s->file, image, kVxrMipDirBytes)))
            return status;
    }
    return 0;
}

// Flushes a last run for tables opened to create, but does not write the header; vxrFinish has to
// be called earlier for that. The state is freed even when the flush fails, and the flush status
// is still returned.
int32_t vxrClose(Table* table)
{
    VxrState* s = stateOf(table);
    int32_t status = 0;
    if (s && (s->mode & kKitOpenCreate))
        status = vxrFlush(table);
    freeState(s);
    table->formatState = nullptr;
    // The pointer led into the state just freed.
    table->mipInfo.mip = nullptr;
    return status;
}

// Checks the texel type alone. Whether that type suits the file at hand is decided in vxrTexelGet
// and vxrTexelPut, which answer unsupported for a mismatch.
int32_t vxrRegister(Table* table)
{
    switch (table->type) {
    case kTblTypeRGBA8:
    case kTblTypeRun:
    case kTblTypeByte:
    case kTblTypeBump:
    case kTblTypeDepth:
    case kTblTypeRGB8:
        return setFormatOps(table, vxrTexelGet, vxrTexelPut, vxrFlush, vxrCreate, vxrOpen, vxrFinish, vxrClose);
    default: return kTblUnsupported;
    }
}
