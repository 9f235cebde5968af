// The face file: reading, the index of meshes, single meshes on demand.
#include "pipeline/facefile.h"

#include <cstring>
#include <limits>

#include "pipeline/entitydecode.h"
#include "pipeline/matrix4.h"
#include "pipeline/rendercommand.h"
#include "pipeline/viewrecords.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"

namespace {

// One MiB for the stream's buffer. The records are read in very small pieces, a face header or one
// index at a time, and most of those reads are then served from memory.
constexpr std::size_t readBuffer = std::size_t(1) << 20;
// A named record: u8 kind, i16 length, the text and its zero.
constexpr std::size_t namedHeadBytes = 3;

// Owns the index nodes, newest first: the list runs against the order of the file. freeFaceIndex
// releases them.
FaceFileMesh* indexHead = nullptr;
// Set by openFaceFile and kept after the file is closed; walkIndex and readFaceRecords both count
// their records by it.
std::uint32_t headerRecords = 0;
// The path of the file last opened, for the single-mesh reads.
std::string lastPath;

std::uint16_t u16At(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
std::uint32_t u32At(const unsigned char* b)
{
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
double doubleAt(const unsigned char* b)
{
    // Builds the value from single bytes, so it works at unaligned places and whatever the
    // machine's byte order. The memcpy carries the bits over to a double without breaking the
    // aliasing rules.
    std::uint64_t bits = static_cast<std::uint64_t>(u32At(b)) | (static_cast<std::uint64_t>(u32At(b + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

FaceFile* openPath(const std::string& path)
{
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return nullptr;
    // The buffer has to be set before any other operation on the stream, so this stands ahead of
    // the seek that measures the file.
    std::setvbuf(fp, nullptr, _IOFBF, readBuffer);
    // Stays 0 when the size cannot be measured. The file then counts as empty, and the first read
    // of its header fails.
    std::uint64_t size = 0;
    if (std::fseek(fp, 0, SEEK_END) == 0) {
        long end = std::ftell(fp);
        size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::fseek(fp, 0, SEEK_SET);
    auto* f = new FaceFile{fp, size, 0, path};
    return f;
}

FaceFileMesh* newNode(const FaceRecordHeader& r, std::uint64_t offset, FaceFileMesh* parent)
{
    auto* node = static_cast<FaceFileMesh*>(rendMalloc(sizeof(FaceFileMesh)));
    // Leaves the array pointers null: an index node describes a mesh but holds none of its data.
    std::memset(node, 0, sizeof *node);
    node->key0 = r.key[0];
    node->key1 = r.key[1];
    node->vertexCount = r.vertexCount;
    node->faceCount = r.faceCount;
    node->flags = r.flags;
    node->colour = r.colour;
    node->layerIndex = r.layerIndex;
    node->nested = static_cast<std::uint16_t>(r.flags & recordIsNested);
    node->offset = offset;
    node->parent = parent;
    setIdentity4(node->matrix);
    node->next = indexHead;
    indexHead = node;
    return node;
}

// Skips an entity's body, checking each face's count against the file.
bool skipEntityBody(FaceFile* f, const FaceRecordHeader& r)
{
    // Widened to 64 bits before the multiplication, which could overflow 32. For 100 vertices with
    // normals this is 4800 bytes, and the seek below adds the marker byte.
    std::uint64_t vertexBytes = static_cast<std::uint64_t>(r.vertexCount) * ((r.flags & recordHasNormals) ? 48 : 24);
    if (!faceSeek(f, f->position + 1 + vertexBytes))
        return false;
    unsigned char face[faceFaceBytes];
    // Each face has its own number of items, so the faces cannot be passed over in one jump; each
    // header has to be read to find the next.
    for (std::uint32_t i = 0; i < r.faceCount; ++i) {
        if (!faceRead(f, face, sizeof face))
            return false;
        std::int16_t n = static_cast<std::int16_t>(u16At(face + 18));
        if (n < 0 || !faceSeek(f, f->position + static_cast<std::uint64_t>(n) * faceItemBytes))
            return false;
    }
    return true;
}

// Walks the records into the index, pushing and popping the inserts'
// view records as the decoder does. 0, or the failing message's number.
int walkIndex(FaceFile* f)
{
    FaceFileMesh* open = nullptr;  // the innermost open insert
    unsigned char b[faceMatrixBytes];
    for (std::uint32_t i = 0; i < headerRecords; ++i) {
        if (renderBusy() != 0)
            return 5;
        // Taken before the record is read, because readMeshData later seeks to this offset and
        // reads the record header again.
        std::uint64_t at = f->position;
        if (!faceRead(f, b, faceRecordBytes)) {
            msgPrint(70, 3);
            return 5;
        }
        FaceRecordHeader r;
        decodeRecordHeader(b, &r);
        switch (r.letter) {
        case letterInsertOpen: {
            double m[4][4];
            setIdentity4(m);
            if ((r.flags & recordHasMatrix) != 0) {
                if (!faceRead(f, b, faceMatrixBytes)) {
                    msgPrint(70, 3);
                    return 5;
                }
                decodeMatrix(b, m);
            }
            FaceFileMesh* node = newNode(r, at, open);
            std::memcpy(node->matrix, m, sizeof m);
            tvdsName key = keyName(r.key[0], r.key[1]);
            viewRecordPush(&key, r.colour, namedRecordByIndex(r.layerIndex), r.flags & recordIsNested, m);
            // Records that follow get this insert as their parent, until its close record arrives.
            open = node;
            break;
        }
        case letterInsertClose: {
            tvdsName key = keyName(r.key[0], r.key[1]);
            viewRecordPop(&key);
            // Goes up one level only when the key is that of the innermost open insert; a close
            // record with another key leaves the nesting as it is.
            if (open != nullptr && open->key0 == r.key[0] && open->key1 == r.key[1])
                open = open->parent;
            break;
        }
        case letterEntity:
            // Tested before the node is made, so no entity enters the index whose vertices and
            // face headers could not fit in the rest of the file.
            if (entityBodyMinimum(r) > faceRemaining(f)) {
                msgPrint(70, 10);
                return 5;
            }
            newNode(r, at, open);
            if (!skipEntityBody(f, r)) {
                msgPrint(70, 3);
                return 5;
            }
            break;
        default:
            // A letter that no record has: the file is damaged from here.
            msgPrint(70, 8, static_cast<int>(r.letter));
            return 5;
        }
    }
    return 0;
}

bool sameKey(const FaceFileMesh* n, std::uint32_t k0, std::uint32_t k1) { return n->key0 == k0 && n->key1 == k1; }

// Compares the inserts around a node with the chain, innermost first, for at most depth levels.
bool parentsMatch(const FaceFileMesh* node, const FaceKeyChain* chain, int depth)
{
    const FaceFileMesh* p = node->parent;
    for (int level = 0; level < depth; ++level, chain = chain != nullptr ? chain->next : nullptr) {
        // Reaching the top level early still counts as a match if at least one level agreed. With
        // depth 3, a node whose only two parents match the first two links is accepted; a node
        // with no parent is not.
        if (p == nullptr)
            return level > 0;
        if (chain == nullptr || p->key0 != chain->key0 || p->key1 != chain->key1)
            return false;
        p = p->parent;
    }
    return true;
}

// Reads a mesh's arrays from its record; false when the file does not
// hold them.
bool readMeshData(FaceFile* f, FaceFileMesh* mesh, bool withNormals)
{
    unsigned char b[faceRecordBytes];
    if (!faceSeek(f, mesh->offset) || !faceRead(f, b, faceRecordBytes)) {
        msgPrint(70, 3);
        return false;
    }
    FaceRecordHeader r;
    decodeRecordHeader(b, &r);
    // The file was opened anew for this read, so the letter and the size are tested again and not
    // taken from the index.
    if (r.letter != letterEntity || entityBodyMinimum(r) > faceRemaining(f)) {
        msgPrint(70, 10);
        return false;
    }
    // Taken from the record just read, because the arrays below are sized by these counts and
    // freeMesh goes through the faces by faceCount.
    mesh->vertexCount = r.vertexCount;
    mesh->faceCount = r.faceCount;
    bool carried = (r.flags & recordHasNormals) != 0;
    std::size_t nv = r.vertexCount;
    // The extra byte keeps the request above zero for a mesh without vertices.
    mesh->vertices = static_cast<double*>(rendMalloc(nv * 24 + 1));
    if (carried && withNormals)
        mesh->normals = static_cast<double*>(rendMalloc(nv * 24 + 1));
    mesh->faces = static_cast<FaceFileFace*>(rendMalloc(r.faceCount * sizeof(FaceFileFace) + 1));
    // Makes each index pointer null before any face is read, so freeMesh does not meet an unset
    // pointer when the reading stops halfway.
    std::memset(mesh->faces, 0, r.faceCount * sizeof(FaceFileFace));
    unsigned char v[48];
    if (!faceRead(f, v, 1))
        return false;
    for (std::size_t i = 0; i < nv; ++i) {
        // The stride follows what the record carries, not what the caller asked for: unwanted
        // normals must still be read past to reach the next vertex.
        if (!faceRead(f, v, carried ? 48 : 24))
            return false;
        for (int k = 0; k < 3; ++k) {
            mesh->vertices[3 * i + k] = doubleAt(v + 8 * k);
            if (mesh->normals != nullptr)
                mesh->normals[3 * i + k] = doubleAt(v + 24 + 8 * k);
        }
    }
    bool badIndexReported = false;
    for (std::uint32_t i = 0; i < r.faceCount; ++i) {
        unsigned char h[faceFaceBytes];
        std::uint64_t at = f->position;
        if (!faceRead(f, h, sizeof h))
            return false;
        std::int16_t n = static_cast<std::int16_t>(u16At(h + 18));
        // Guards the allocation below, which is sized by a count from the file.
        if (n < 0 || static_cast<std::uint64_t>(n) * faceItemBytes > faceRemaining(f))
            return false;
        FaceFileFace& face = mesh->faces[i];
        face.vertexCount = n;
        face.indices = static_cast<std::int32_t*>(rendMalloc(static_cast<std::size_t>(n) * 4 + 1));
        for (int k = 0; k < n; ++k) {
            unsigned char item[faceItemBytes];
            if (!faceRead(f, item, sizeof item))
                return false;
            face.indices[k] = static_cast<std::int32_t>(u32At(item + 4));
        }
        // A face naming a vertex the mesh lacks is left out (no vertices),
        // so that no reader of the mesh indexes past its vertices.
        if (!faceIndicesValid(face.indices, n, r.vertexCount)) {
            face.vertexCount = 0;
            // Reported once for each mesh read, with the offset of the face's header; further bad
            // faces are emptied silently.
            if (!badIndexReported)
                msgPrint(66, 38, static_cast<long>(at));
            badIndexReported = true;
        }
    }
    return true;
}

}  // namespace

bool faceRead(FaceFile* f, void* out, std::size_t n)
{
    // Refuses a read that would pass the end before touching the stream. Every failure puts the
    // position at the end of the file, so later size checks find nothing left and a loop over
    // records cannot carry on from the middle of one.
    if (n > faceRemaining(f)) {
        f->position = f->size;
        return false;
    }
    if (std::fread(out, 1, n, f->file) != n) {
        f->position = f->size;
        return false;
    }
    f->position += n;
    return true;
}

bool faceSeek(FaceFile* f, std::uint64_t position)
{
    // A position equal to the size is allowed: that is where a skip over the last record ends.
    if (position > f->size || std::fseek(f->file, static_cast<long>(position), SEEK_SET) != 0) {
        f->position = f->size;
        return false;
    }
    f->position = position;
    return true;
}

// Clears the caller's pointer as well, so closing twice does no harm. openFaceFile relies on this:
// a refusal closes the file itself, and the guard then runs over the same pointer.
void faceFileClose(FaceFile** f)
{
    if (*f == nullptr)
        return;
    std::fclose((*f)->file);
    delete *f;
    *f = nullptr;
}

void decodeRecordHeader(const unsigned char* b, FaceRecordHeader* r)
{
    // Reads single bytes up to offset 31, so b must hold at least 32. The result does not depend
    // on how the compiler lays out the structure.
    r->letter = b[0];
    r->flags = b[2];
    r->key[0] = u32At(b + 8);
    r->key[1] = u32At(b + 12);
    r->faceCount = u32At(b + 16);
    r->vertexCount = u32At(b + 20);
    r->colour = static_cast<std::int16_t>(u16At(b + 24));
    r->layerIndex = u32At(b + 28);
}

void decodeMatrix(const unsigned char* b, double m[4][4])
{
    // Row by row, starting at byte 3. Element 6, for example, is m[1][2] and starts at byte 51.
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = doubleAt(b + 3 + 8 * i);
}

std::uint64_t entityBodyMinimum(const FaceRecordHeader& r)
{
    std::uint64_t perVertex = (r.flags & recordHasNormals) != 0 ? 48 : 24;
    // A lower bound, as the faces' items are not counted. Eight vertices without normals and six
    // faces need 1 + 192 bytes plus six face headers. The products are made in 64 bits, so large
    // counts from a file do not wrap to a small sum.
    return 1 + static_cast<std::uint64_t>(r.vertexCount) * perVertex +
           static_cast<std::uint64_t>(r.faceCount) * faceFaceBytes;
}

int openFaceFile(int mode, FaceFile** file, char** name, std::uint64_t* offset)
{
    *file = nullptr;
    const char* path = *name != nullptr ? *name : "";
    FaceFile* f = openPath(path);
    if (f == nullptr) {
        // The message comes before the name is freed, because path may point into that very
        // string.
        msgPrint(70, 6, path);
        rendFreeNull(name);
        return TV_ERROR;
    }
    lastPath = path;
    // The refusals' messages, the named records and the index walk can end
    // the call: the file is closed then too, as every refusal closes it.
    ScopeGuard closeOnAbort([&f] { faceFileClose(&f); });
    auto fail = [&](int message) {
        msgPrint(70, message);
        faceFileClose(&f);
        return TV_ERROR;
    };
    unsigned char h[faceHeaderBytes + faceNameBytes];
    if (!faceRead(f, h, faceHeaderBytes))
        return fail(4);
    // The rest of the header, with the name, is read only once this field is known to be zero.
    if (u16At(h + 4) != 0)
        return fail(9);
    if (!faceRead(f, h + faceHeaderBytes, faceNameBytes))
        return fail(4);
    headerRecords = u32At(h + 8);
    std::uint32_t namedCount = u32At(h + 16);
    // Each named record takes at least four bytes, each record 32.
    if (namedCount > faceRemaining(f) / (namedHeadBytes + 1))
        return fail(7);
    for (std::uint32_t i = 0; i < namedCount; ++i) {
        unsigned char head[namedHeadBytes];
        if (!faceRead(f, head, sizeof head))
            return fail(7);
        std::int16_t length = static_cast<std::int16_t>(u16At(head + 1));
        // The one added is the text's closing zero, which is stored in the file and not included
        // in the length.
        if (length < 0 || static_cast<std::uint64_t>(length) + 1 > faceRemaining(f))
            return fail(7);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        if (!faceRead(f, text.data(), text.size()))
            return fail(7);
        // Goes by the first zero byte and not by the stored length, so a text with a zero inside
        // ends there.
        namedRecordAppend(text.c_str(), std::strlen(text.c_str()));
    }
    if (headerRecords > faceRemaining(f) / faceRecordBytes) {
        msgPrint(70, 10);
        faceFileClose(&f);
        return TV_ERROR;
    }
    // Taken before the index walk moves the position. It is the start of the first record, which
    // readFaceRecords needs as its offset.
    if (offset != nullptr)
        *offset = f->position;
    if (mode == faceIndexMode) {
        if (walkIndex(f) != 0) {
            msgPrint(70, 5);
            faceFileClose(&f);
            return TV_ERROR;
        }
    }
    // From here the caller owns the open file and has to close it with faceFileClose.
    closeOnAbort.dismiss();
    *file = f;
    return TV_NORMAL;
}

std::uint32_t faceFileRecordCount() { return headerRecords; }

FaceFileMesh* readFaceFileMesh(std::uint32_t key0, std::uint32_t key1, const FaceKeyChain* chain, int depth,
                               bool readData, bool withNormals, int occurrence)
{
    FaceFileMesh* found = nullptr;
    // Looks first for the mesh inside the given chain of inserts. Without a depth, or when no
    // chain fits, the loops below settle for the first node with the key.
    if (depth > 0)
        for (FaceFileMesh* n = indexHead; n != nullptr && found == nullptr; n = n->next)
            if (sameKey(n, key0, key1) && parentsMatch(n, chain, depth))
                found = n;
    if (found == nullptr)
        found = indexHead;
    // Does not move when the chain search succeeded, since that node already has the key.
    while (found != nullptr && !sameKey(found, key0, key1))
        found = found->next;
    // Each further occurrence must be the very next node of the list and have the same key,
    // otherwise the result is null. As the list runs backwards, occurrence 1 is the record before
    // the found one in the file.
    for (int i = 0; i < occurrence && found != nullptr; ++i) {
        found = found->next;
        if (found != nullptr && !sameKey(found, key0, key1))
            found = nullptr;
    }
    if (found == nullptr)
        return nullptr;
    auto* mesh = static_cast<FaceFileMesh*>(rendMalloc(sizeof(FaceFileMesh)));
    *mesh = *found;
    // The copy gets arrays of its own or none. Its next and parent still point to nodes of the
    // index, so they hold only until freeFaceIndex.
    mesh->vertices = nullptr;
    mesh->normals = nullptr;
    mesh->faces = nullptr;
    if (!readData)
        return mesh;
    // Opens a stream of its own, so a file that the caller is decoding keeps its position.
    FaceFile* f = openPath(lastPath);
    if (f == nullptr) {
        msgPrint(70, 6, lastPath.c_str());
        freeMesh(mesh);
        return nullptr;
    }
    // The mesh's arrays are checked allocations: when one ends the call the
    // file is closed and the mesh let go.
    ScopeGuard dropOnAbort([&f, mesh] {
        faceFileClose(&f);
        freeMesh(mesh);
    });
    bool ok = readMeshData(f, mesh, withNormals);
    // The normal path closes the file itself and still needs the mesh, so the guard must no longer
    // act.
    dropOnAbort.dismiss();
    faceFileClose(&f);
    if (!ok) {
        // A mesh read halfway is released and not handed out, so a caller that asked for data gets
        // all of it or null.
        freeMesh(mesh);
        return nullptr;
    }
    return mesh;
}

void freeMesh(FaceFileMesh* mesh)
{
    if (mesh == nullptr)
        return;
    // The index arrays have to go before the array of faces that holds their pointers.
    if (mesh->faces != nullptr)
        for (std::uint32_t i = 0; i < mesh->faceCount; ++i)
            rendFreeBlock(mesh->faces[i].indices);
    rendFreeBlock(mesh->faces);
    rendFreeBlock(mesh->vertices);
    rendFreeBlock(mesh->normals);
    rendFree(mesh);
}

void freeFaceIndex()
{
    while (indexHead != nullptr) {
        // The head moves on before the node is freed, as next cannot be read afterwards. Copies
        // from readFaceFileMesh are not in this list and need freeMesh.
        FaceFileMesh* n = indexHead;
        indexHead = n->next;
        rendFree(n);
    }
}

const FaceFileMesh* faceIndexHead() { return indexHead; }
