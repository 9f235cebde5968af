// The faceter's walk: every entity of a selection, inserts opened into
// their blocks at any depth, each mesh carried into world coordinates by
// the inserts around it, with its colour and layer resolved the way the
// host draws them. The walk runs twice, once to count the records for the
// header and once to deliver them, so that it holds one entity's mesh at
// a time whatever the size of the drawing.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/sysvars.h"
#include "db/database.h"
#include "facet/facet.h"
#include "tv/kexi.h"
#include "tv/tved.h"

namespace tvplat {
std::vector<tvdsName> selectionMembers(const tvdsName& set, bool* valid);
}  // namespace tvplat

namespace tvplat {

namespace {

// One record holds at most this many faces; an entity with more goes on
// in records flagged as its continuation.
constexpr size_t mostFacesInRecord = 32767;
// Inserts open at most this deep (a block that inserts itself through
// others is passed over where it closes the ring).
constexpr int deepestInserts = 256;
// The colour of an entity at the top whose colour follows its block.
constexpr int colourAtTop = 7;
constexpr int byBlock = 0;
constexpr int byLayer = 256;
// Layer flags.
constexpr int layerFrozen = 1;

// What an insert passes on to the members of its block. Colour and layer are already resolved when
// they are stored, so a member never has to look further out than one level.
struct Placement {
    double m[16];  // block to world, rows, the translation in the fourth column
    bool nested = false;
    int colour = colourAtTop;  // the insert's resolved colour
    uint32_t layer = 0;        // the insert's layer record
};

void identity(double* m)
{
    // Entries 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

// The product applies b first and then a. It is built in r, so out may be the same array as a or
// b.
void multiply(const double* a, const double* b, double* out)
{
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// An insert's matrix from its block to the coordinates it stands in: the
// block's base point to the origin, the scales, the rotation, the
// insertion point, all in the insert's own system.
void insertMatrix(const Database& db, uint32_t id, uint32_t record, double* m)
{
    double base[3] = {0, 0, 0}, at[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    db.groupPoint(record, 10, base);
    db.groupPoint(id, 10, at);
    db.groupPoint(id, 210, n);
    double axes[3][3];
    // An extrusion direction that yields no axes is replaced by the z axis.
    if (!ocsAxes(n, axes)) {
        const double z[3] = {0, 0, 1};
        ocsAxes(z, axes);
    }
    // An insert without these groups has scale 1 and no rotation; the angle goes to cos and sin as
    // it is, in radians.
    double s[3] = {db.groupReal(id, 41, 1.0), db.groupReal(id, 42, 1.0), db.groupReal(id, 43, 1.0)};
    double angle = db.groupReal(id, 50, 0.0);
    double c = std::cos(angle), sn = std::sin(angle);
    // In the insert's system: q -> at + R (S (q - base)).
    double local[3][3] = {{c * s[0], -sn * s[1], 0}, {sn * s[0], c * s[1], 0}, {0, 0, s[2]}};
    double shift[3];
    // The shift makes the base point land on the insertion point. With base (1,0,0), insertion
    // point (10,0,0), scales 2 and a quarter turn, the base maps to (0,2,0), so the shift is
    // (10,-2,0) and the two add up to (10,0,0).
    for (int i = 0; i < 3; ++i)
        shift[i] = at[i] - (local[i][0] * base[0] + local[i][1] * base[1] + local[i][2] * base[2]);
    // Then the system's axes to the outside coordinates.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = axes[0][i] * local[0][j] + axes[1][i] * local[1][j] + axes[2][i] * local[2][j];
        m[4 * i + 3] = axes[0][i] * shift[0] + axes[1][i] * shift[1] + axes[2][i] * shift[2];
    }
    // The last row stays 0 0 0 1, which is why toWorld can leave it out and why products of such
    // matrices keep the form.
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

// Walks the selection for run. Both passes go through walk, insert and deliver; counting_ alone
// decides whether view and deliver add to records_ or call the sinks. What is passed over must
// therefore not depend on the pass, or the header's count would not match the records that follow
// it.
class Walk {
public:
    Walk(Database& db, bool wantNormals, FacetSink* first, FacetSink* second)
        : db_(db), wantNormals_(wantNormals), segments_(circleSegments())
    {
        sinks_[0] = first;
        sinks_[1] = second;
        // A layer's index is its position in layerOrder_, counted from 0. namedRecords sends the
        // layers in the same order, so a record's layerIndex points at the right name.
        const Table* layers = db_.table("LAYER");
        if (layers)
            for (uint32_t record : layers->records) {
                layerIndex_[record] = static_cast<uint32_t>(layerOrder_.size());
                layerOrder_.push_back(record);
            }
        layerZero_ = db_.tableRecord("LAYER", "0");
    }

    bool run(const std::vector<uint32_t>& ids, const std::string& drawingName, std::string* why)
    {
        std::memset(name_, 0, sizeof name_);
        std::strncpy(name_, drawingName.c_str(), sizeof name_ - 1);
        // In this pass view and deliver only count and answer true, so no result needs checking.
        counting_ = true;
        records_ = 0;
        for (uint32_t id : ids)
            top(id);
        counting_ = false;
        // The header carries records_, so it can go out only after the counting pass, and the
        // layer names go before the records that refer to them by index.
        if (!header() || !namedRecords())
            return failed(why);
        for (uint32_t id : ids)
            if (!top(id))
                return failed(why);
        return true;
    }

private:
    bool failed(std::string* why)
    {
        // The first sink with a reason wins. The general text covers a stop that no sink explains,
        // such as a face with too many vertices in piecesOf.
        for (FacetSink* sink : sinks_)
            if (sink && !sink->why().empty()) {
                *why = sink->why();
                return false;
            }
        *why = "the faceting stopped";
        return false;
    }

    // An entity of the selection starts with the identity, outside any insert, with layer "0" and
    // colour 7 as its surroundings.
    bool top(uint32_t id)
    {
        Placement at;
        identity(at.m);
        at.layer = layerZero_;
        return walk(id, at, 0);
    }

    bool header()
    {
        TvReHeader h{};
        h.version = 1;
        h.recordCount = records_;
        // recordCount leaves the layer names out; they have this count of their own.
        h.namedCount = static_cast<uint32_t>(layerOrder_.size());
        h.name = name_;
        for (FacetSink* sink : sinks_)
            if (sink && !sink->header(h))
                return false;
        return true;
    }

    bool namedRecords()
    {
        for (uint32_t record : layerOrder_) {
            std::string text = db_.groupText(record, 2);
            TvReNamed n{};
            n.kind = TVRE_NAMED_LAYER;
            n.length = static_cast<int16_t>(std::min<size_t>(text.size(), SHRT_MAX));
            // The text belongs to the local string, so a sink can use the pointer only during the
            // call.
            n.text = text.c_str();
            for (FacetSink* sink : sinks_)
                if (sink && !sink->named(n))
                    return false;
        }
        return true;
    }

    // The layer an entity is drawn on: its own, except that layer "0"
    // inside an insert is the insert's.
    uint32_t layerOf(uint32_t id, const Placement& at) const
    {
        // An entity without a layer name counts as on "0". Inside an insert on layer WALLS it is
        // drawn on WALLS, and through several levels of "0" the outer layer is handed inwards,
        // since at.layer is already resolved.
        std::string name = db_.groupText(id, 8, "0");
        uint32_t record = db_.tableRecord("LAYER", name);
        if (at.nested && record == layerZero_)
            return at.layer;
        return record;
    }

    // A negative colour marks a layer that is switched off. A record that isn't valid counts as
    // shown, so its entities are kept.
    bool layerShown(uint32_t record) const
    {
        if (!db_.valid(record))
            return true;
        return !(db_.groupInt(record, 70, 0) & layerFrozen) && db_.groupInt(record, 62, 7) >= 0;
    }

    int layerColour(uint32_t record) const
    {
        int64_t c = db_.valid(record) ? db_.groupInt(record, 62, colourAtTop) : colourAtTop;
        // The sign only says whether the layer is on: -3 gives colour 3. Zero and values above 255
        // fall back to 7.
        c = c < 0 ? -c : c;
        return c >= 1 && c <= 255 ? static_cast<int>(c) : colourAtTop;
    }

    int colourOf(uint32_t id, uint32_t layer, const Placement& at) const
    {
        // 0 takes the insert's colour, or 7 at the top; 1 to 255 stand for themselves. A missing
        // colour, 256 and any other value take the layer's.
        int64_t c = db_.groupInt(id, 62, byLayer);
        if (c == byBlock)
            return at.nested ? at.colour : colourAtTop;
        if (c >= 1 && c <= 255)
            return static_cast<int>(c);
        return layerColour(layer);
    }

    // Fills what all three kinds of record share. The caller adds further flags, and the counts
    // stay zero unless piecesOf sets them. A layer not in the table gets index 0.
    TvReRecord recordOf(int letter, uint32_t id, const Placement& at, int colour, uint32_t layer) const
    {
        TvReRecord r{};
        r.letter = static_cast<int16_t>(letter);
        r.flags = at.nested ? TVRE_NESTED : 0;
        tvdsName name = db_.nameOf(id);
        r.key[0] = static_cast<uint32_t>(name.w[0]);
        r.key[1] = static_cast<uint32_t>(name.w[1]);
        r.colour = static_cast<int16_t>(colour);
        auto found = layerIndex_.find(layer);
        r.layerIndex = found == layerIndex_.end() ? 0 : found->second;
        return r;
    }

    // True means go on, also when the entity was passed over; false ends the whole run.
    bool walk(uint32_t id, const Placement& at, int depth)
    {
        if (!db_.valid(id) || db_.isErased(id))
            return true;
        uint32_t layer = layerOf(id, at);
        // This test comes before the insert is opened, so an insert on a hidden layer takes its
        // whole contents with it.
        if (!layerShown(layer))
            return true;
        int colour = colourOf(id, layer, at);
        if (db_.typeOf(id) == "INSERT")
            return insert(id, at, depth, colour, layer);
        // mesh_ is shared by all entities, so deliver has to finish with it before the next one is
        // meshed.
        if (!meshEntity(db_, id, wantNormals_, segments_, &mesh_))
            return true;
        return deliver(recordOf(TVRE_ENTITY, id, at, colour, layer), at);
    }

    bool insert(uint32_t id, const Placement& at, int depth, int colour, uint32_t layer)
    {
        uint32_t record = db_.blockRecord(db_.groupText(id, 2));
        const Block* block = db_.blockOf(record);
        // Depth is 0 at the top, so inserts at depths 0 to 255 open. One that is passed over here
        // or below leaves no record at all, neither opening nor closing.
        if (!block || depth >= deepestInserts)
            return true;
        // open_ holds the blocks on the way down to this insert, not every block seen: if A holds
        // B and B holds A, the inner A is skipped, while two inserts of B side by side both open.
        for (uint32_t open : open_)
            if (open == record)
                return true;
        Placement inside;
        double m[16];
        insertMatrix(db_, id, record, m);
        // The insert's own matrix applies first, then the one around it.
        multiply(at.m, m, inside.m);
        inside.nested = true;
        inside.colour = colour;
        inside.layer = layer;
        // The record is made with the outer placement, so an insert at the top is not flagged as
        // nested though its members are.
        TvReRecord opening = recordOf(TVRE_INSERT_OPEN, id, at, colour, layer);
        opening.flags |= TVRE_MATRIX;
        TvReMatrix matrix{};
        matrix.kind = 1;
        // The sinks get the whole matrix from block to world, with the outer inserts already in
        // it; a receiver must not multiply the levels again.
        std::memcpy(matrix.m, inside.m, sizeof matrix.m);
        if (!view(opening, matrix))
            return false;
        open_.push_back(record);
        // The members as the block holds them; its attribute definitions
        // are texts, which have no surface.
        std::vector<uint32_t> members = block->members;
        for (uint32_t member : members) {
            if (db_.valid(member) && db_.typeOf(member) == "ATTDEF")
                continue;
            if (!walk(member, inside, depth + 1)) {
                // The block leaves the list on failure too, so that pushes and pops stay paired.
                open_.pop_back();
                return false;
            }
        }
        open_.pop_back();
        TvReRecord closing = recordOf(TVRE_INSERT_CLOSE, id, at, colour, layer);
        return view(closing, matrix);
    }

    bool view(const TvReRecord& record, const TvReMatrix& matrix)
    {
        if (counting_) {
            ++records_;
            return true;
        }
        for (FacetSink* sink : sinks_)
            if (sink && !sink->view(record, matrix))
                return false;
        return true;
    }

    // The mesh into world coordinates, in records of at most the largest
    // face count, each with the vertices its faces use.
    bool deliver(TvReRecord record, const Placement& at)
    {
        size_t faces = mesh_.faceCount();
        // Rounds up: 70000 faces give 3 records, of 32767, 32767 and 4466 faces. A mesh without
        // faces gives none.
        size_t pieces = (faces + mostFacesInRecord - 1) / mostFacesInRecord;
        if (counting_) {
            records_ += static_cast<uint32_t>(pieces);
            return true;
        }
        // This changes mesh_ in place, so it runs once for a mesh and before the loop, never once
        // per piece.
        toWorld(at);
        bool normals = !mesh_.normals.empty();
        if (normals)
            record.flags |= TVRE_NORMALS;
        for (size_t piece = 0; piece < pieces; ++piece) {
            size_t from = piece * mostFacesInRecord, to = std::min(faces, from + mostFacesInRecord);
            TvReRecord r = record;
            if (piece > 0)
                r.flags |= TVRE_CONTINUED;
            if (!piecesOf(from, to, pieces > 1, &r))
                return false;
            // The tables are the walk's own vectors and are filled anew for the next piece, so
            // these pointers hold only during the call.
            for (FacetSink* sink : sinks_)
                if (sink && !sink->entity(r,
                                          vertices_.data(),
                                          normals ? normals_.data() : nullptr,
                                          faces_.data(),
                                          lists_.data(),
                                          indices_.data()))
                    return false;
        }
        return true;
    }

    void toWorld(const Placement& at)
    {
        const double* m = at.m;
        size_t n = mesh_.vertices.size() / 3;
        for (size_t v = 0; v < n; ++v) {
            double* p = &mesh_.vertices[3 * v];
            double w[3];
            for (int i = 0; i < 3; ++i)
                w[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
            std::memcpy(p, w, sizeof w);
        }
        // The determinant of the linear part is negative for a mirror: scales (-1,1,1) give -1 and
        // face 0 1 2 becomes 2 1 0. Two mirrored axes cancel out and nothing is turned.
        double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                     m[2] * (m[4] * m[9] - m[5] * m[8]);
        // A mirror turns the faces' windings: turned back, they look
        // outwards again.
        if (det < 0)
            for (size_t f = 0; f < mesh_.faceCount(); ++f)
                std::reverse(mesh_.indices.begin() + mesh_.faceBegin(f), mesh_.indices.begin() + mesh_.faceEnd(f));
        if (mesh_.normals.empty())
            return;
        // Normals go through the inverse transpose: the cofactors, turned
        // by the determinant's sign so that a mirror keeps them outwards.
        double c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Taking the indices in a circle gives each cofactor its sign without a separate
                // factor. There is no division by the determinant, since the length is set to 1
                // below. Scales (2,1,1) give the diagonal 1 2 2, so the normal (0.707,0.707,0)
                // becomes about (0.447,0.894,0).
                int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                c[i][j] = m[4 * i1 + j1] * m[4 * i2 + j2] - m[4 * i1 + j2] * m[4 * i2 + j1];
            }
        double sign = det < 0 ? -1.0 : 1.0;
        for (size_t v = 0; v < n; ++v) {
            double* q = &mesh_.normals[3 * v];
            double w[3];
            for (int i = 0; i < 3; ++i)
                w[i] = sign * (c[i][0] * q[0] + c[i][1] * q[1] + c[i][2] * q[2]);
            // A matrix that flattens the normal away leaves a zero vector instead of a division by
            // zero.
            double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            for (int i = 0; i < 3; ++i)
                q[i] = length > 0 ? w[i] / length : 0.0;
        }
    }

    // Faces from..to of the mesh as one record's tables.
    bool piecesOf(size_t from, size_t to, bool renumber, TvReRecord* r)
    {
        vertices_.clear();
        normals_.clear();
        faces_.clear();
        indices_.clear();
        lists_.clear();
        bool normals = !mesh_.normals.empty();
        if (!renumber) {
            vertices_ = mesh_.vertices;
            if (normals)
                normals_ = mesh_.normals;
        } else {
            // Maps a mesh vertex to its number in this record, -1 while it has none. It starts
            // afresh for each piece, so a vertex used in two pieces is copied into both.
            local_.assign(static_cast<size_t>(mesh_.vertexCount()), -1);
        }
        for (size_t f = from; f < to; ++f)
            for (size_t k = mesh_.faceBegin(f); k < mesh_.faceEnd(f); ++k) {
                int32_t i = mesh_.indices[k];
                if (renumber) {
                    if (local_[i] < 0) {
                        // Numbers are given in order of first use: the mesh indices 900, 901, 900
                        // become 0, 1, 0.
                        local_[i] = static_cast<int32_t>(vertices_.size() / 3);
                        vertices_.insert(vertices_.end(), &mesh_.vertices[3 * i], &mesh_.vertices[3 * i] + 3);
                        if (normals)
                            normals_.insert(normals_.end(), &mesh_.normals[3 * i], &mesh_.normals[3 * i] + 3);
                    }
                    i = local_[i];
                }
                indices_.push_back(i);
            }
        size_t offset = 0;
        for (size_t f = from; f < to; ++f) {
            size_t count = mesh_.faceEnd(f) - mesh_.faceBegin(f);
            // The count goes into 16 signed bits. A larger face ends the run here with no reason
            // from a sink.
            if (count > static_cast<size_t>(SHRT_MAX))
                return false;
            TvReFace face{};
            face.letter = TVRE_FACE;
            face.key[0] = r->key[0];
            face.key[1] = r->key[1];
            face.layerIndex = static_cast<int16_t>(r->layerIndex);
            face.colour = static_cast<uint16_t>(r->colour);
            face.vertexCount = static_cast<int16_t>(count);
            faces_.push_back(face);
            offset += count;
        }
        offset = 0;
        // The pointers are taken only now that indices_ is complete, because an append could move
        // the array. Faces of 3 and 4 vertices start at offsets 0 and 3.
        for (const TvReFace& face : faces_) {
            lists_.push_back(indices_.data() + offset);
            offset += static_cast<size_t>(face.vertexCount);
        }
        r->faceCount = static_cast<uint32_t>(to - from);
        r->vertexCount = static_cast<uint32_t>(vertices_.size() / 3);
        return true;
    }

    Database& db_;
    bool wantNormals_;
    int segments_;
    FacetSink* sinks_[2] = {nullptr, nullptr};
    std::vector<uint32_t> layerOrder_;
    std::unordered_map<uint32_t, uint32_t> layerIndex_;
    uint32_t layerZero_ = 0;
    // The blocks being walked at the moment, outermost first.
    std::vector<uint32_t> open_;
    bool counting_ = false;
    uint32_t records_ = 0;
    char name_[32];
    // Holds one entity's mesh, in block coordinates until toWorld has run.
    Mesh mesh_;
    std::vector<double> vertices_, normals_;
    std::vector<TvReFace> faces_;
    std::vector<int32_t> indices_, local_;
    std::vector<const int32_t*> lists_;
};

// A new face file's name in the temporary folder, the file made empty so
// that the name stays taken until it is written.
bool newFaceFileName(std::string* path, std::string* why)
{
    char folder[PATH_MAX];
    if (tvedGetEnv("TempDirectory", folder, sizeof folder) != TV_NORMAL || !folder[0]) {
        *why = "the temporary folder is not set (TempDirectory)";
        return false;
    }
    std::string pattern = joinPath(normalisePath(folder), "faces-XXXXXX.tvf");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".tvf", which has to stay behind the six X's. The call writes the
    // chosen name into the array, hence the copy that can be changed.
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        *why = "can't make a face file in " + std::string(folder) + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    *path = name.data();
    return true;
}

std::string drawingName()
{
    tvResbuf rb{};
    std::string name;
    if (getVar("DRWNAME", &rb) == TV_NORMAL && rb.code == TVT_STR && rb.value.text) {
        // The text handed out by getVar is freed here after copying. When the variable can't be
        // read as text the name stays empty.
        name = rb.value.text;
        tvrl_free(rb.value.text);
    }
    return name;
}

}  // namespace

bool facetEntities(Database& db, const std::vector<uint32_t>& ids, const std::string& drawingName, bool wantNormals,
                   FacetSink* first, FacetSink* second, std::string* why)
{
    Walk walk(db, wantNormals, first, second);
    return walk.run(ids, drawingName, why);
}

}  // namespace tvplat

int kexi_ent2face(const tvdsName* set, char** faceFile, int flags)
{
    using namespace tvplat;
    // The callout is taken before any check, so a call that fails on its arguments uses up the
    // registration as well.
    TvReCallout* callout = takeRegisteredCallout();
    // Set to null first, so that every failing return leaves the caller without a name.
    if (faceFile)
        *faceFile = nullptr;
    Document* document = currentDoc();
    bool valid = false;
    std::vector<tvdsName> members;
    if (set)
        members = selectionMembers(*set, &valid);
    if (!faceFile || !document || !valid) {
        // A null set leaves valid false and so counts as a bad set, which is reported ahead of the
        // other causes.
        setErrno(!valid ? TV_ERRNO_BAD_SET : TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    Database& db = document->db();
    std::vector<uint32_t> ids;
    ids.reserve(members.size());
    // Names without an id in this database are left out without an error.
    for (const tvdsName& name : members)
        if (uint32_t id = db.idOf(name))
            ids.push_back(id);
    std::string why;
    std::string path;
    // Without a callout the file is the only result, so it is written; with one, only when the
    // callout asks for it.
    bool writeFile = !callout || callout->keepFaceFile == 1;
    if (writeFile && !newFaceFileName(&path, &why)) {
        transcriptf("; the faceter: %s\n", why.c_str());
        return TV_ERROR;
    }
    std::unique_ptr<FaceFileWriter> writer;
    if (writeFile)
        writer = std::make_unique<FaceFileWriter>(path);
    CalloutSink calloutSink(callout);
    // The callout stands first, so it gets each record before the file does, and if it fails the
    // file is not given that record.
    bool done = facetEntities(
        db, ids, drawingName(), (flags & KEXI_NORMALS) != 0, callout ? &calloutSink : nullptr, writer.get(), &why);
    if (done && writer)
        done = writer->commit(&why);
    // The file already exists under its name since newFaceFileName, so a failed run has to remove
    // it.
    if (!done) {
        transcriptf("; the faceter: %s\n", why.c_str());
        if (writer)
            ::unlink(path.c_str());
        return TV_ERROR;
    }
    // With a callout that keeps no file the call succeeds and *faceFile stays null.
    if (writer) {
        *faceFile = hostStrDup(path);
        if (!*faceFile) {
            ::unlink(path.c_str());
            return TV_ERROR;
        }
    }
    return TV_NORMAL;
}
