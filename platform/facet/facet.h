// The faceter's parts: the meshes of single entities (meshes.cpp), the
// walk over a selection with its inserts (facewalk.cpp), and the two
// receivers of what the walk finds, the face-file writer (facefile.cpp)
// and the render callout (callout.cpp). Not part of the interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tv/tvre.h"

namespace tvplat {

class Database;

// One entity's mesh: vertices (three doubles each), optional normals (one
// per vertex), faces as runs of vertex indices.
struct Mesh {
    std::vector<double> vertices;
    std::vector<double> normals;  // empty, or one per vertex
    std::vector<int32_t> faceStart;
    std::vector<int32_t> indices;

    void clear()
    {
        vertices.clear();
        normals.clear();
        faceStart.clear();
        indices.clear();
    }
    int32_t vertexCount() const { return static_cast<int32_t>(vertices.size() / 3); }
    size_t faceCount() const { return faceStart.size(); }
    int32_t addVertex(const double* p);
    int32_t addVertex(const double* p, const double* normal);
    void beginFace() { faceStart.push_back(static_cast<int32_t>(indices.size())); }
    void addIndex(int32_t i) { indices.push_back(i); }
    // The face's indices: [begin, end).
    size_t faceBegin(size_t f) const { return static_cast<size_t>(faceStart[f]); }
    size_t faceEnd(size_t f) const { return f + 1 < faceStart.size() ? faceStart[f + 1] : indices.size(); }
};

// How finely curves are cut: segments of a full circle.
int circleSegments();

// The mesh of one entity that is not an insert, in its block's
// coordinates; normals only when asked and the entity has them (an arc or
// circle with thickness). False when the entity gives nothing.
bool meshEntity(const Database& db, uint32_t id, bool wantNormals, int segments, Mesh* mesh);

// Faces that lose a vertex to a neighbour at the same place keep the
// rest; faces left with fewer than three vertices go.
void dropCollapsedCorners(Mesh* mesh);

// What the walk hands on, in the order of the face file.
class FacetSink {
public:
    virtual ~FacetSink() = default;
    virtual bool header(const TvReHeader& header) = 0;
    virtual bool named(const TvReNamed& record) = 0;
    virtual bool view(const TvReRecord& record, const TvReMatrix& matrix) = 0;
    // An entity's record with its tables; lists has one pointer per face
    // into indices.
    virtual bool entity(const TvReRecord& record, const double* vertices, const double* normals, const TvReFace* faces,
                        const int32_t* const* lists, const int32_t* indices) = 0;
    virtual std::string why() const { return std::string(); }
};

// The face-file writer into path; its commit answers false with the reason.
class FaceFileWriter : public FacetSink {
public:
    explicit FaceFileWriter(const std::string& path);
    ~FaceFileWriter() override;
    bool header(const TvReHeader& header) override;
    bool named(const TvReNamed& record) override;
    bool view(const TvReRecord& record, const TvReMatrix& matrix) override;
    bool entity(const TvReRecord& record, const double* vertices, const double* normals, const TvReFace* faces,
                const int32_t* const* lists, const int32_t* indices) override;
    bool commit(std::string* why);
    std::string why() const override { return why_; }

private:
    void flush();
    struct Impl;
    Impl* impl_;
    std::string why_;
};

// Hands the walk's records to a renderer's callout; an exception that
// leaves an operation stops the walk.
class CalloutSink : public FacetSink {
public:
    explicit CalloutSink(TvReCallout* callout) : callout_(callout) {}
    bool header(const TvReHeader& header) override;
    bool named(const TvReNamed& record) override;
    bool view(const TvReRecord& record, const TvReMatrix& matrix) override;
    bool entity(const TvReRecord& record, const double* vertices, const double* normals, const TvReFace* faces,
                const int32_t* const* lists, const int32_t* indices) override;
    std::string why() const override { return why_; }

private:
    template <class F> bool guarded(const char* operation, F call);
    TvReCallout* callout_;
    std::string why_;
};

// The callout registered for the next run, taken (and forgotten).
TvReCallout* takeRegisteredCallout();
// A host that starts has no callout registered and refuses none.
void calloutReset();

// Walks the entities of a set into the sinks (a null sink is left out):
// a first pass counts the records, the second delivers them.
bool facetEntities(Database& db, const std::vector<uint32_t>& ids, const std::string& drawingName, bool wantNormals,
                   FacetSink* first, FacetSink* second, std::string* why);

}  // namespace tvplat
