// The packet log: a scene recorded by the packet-log renderer, read back,
// copied, read from the other byte order, refused when its headers are bad;
// and the filter texts of the reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/stream.h"
#include "kit/procs/packet_log.h"
#include "kit/tables/context.h"

namespace {

// Returns the whole file as raw bytes. A file that can't be opened gives an empty vector, not an
// error, so a comparison of two files needs a size check beside it.
std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before a reader opens it. An existing file is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// Builds the value from single bytes, so neither host byte order nor alignment matters: 44 33 22
// 11 gives 0x11223344. The top byte is widened first because a promoted int would be shifted into
// its sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
float f32at(const uint8_t* p)
{
    uint32_t v = le32(p);
    float f;
    // Copies the bits, since reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &v, 4);
    return f;
}

// The application's scene: node 0 is the root with children 1 and 2, node 2
// has child 3; node 1 is moved; the root has lights, node 1 surfaces in two
// batches; node 3's per-node call adds a polygon.
struct Scene {
    // A VlNode given to the renderer is the address of one of these ints, and id() reads the
    // number back through it. The Scene must therefore stay in place while its nodes are in use.
    int nodes[4] = {0, 1, 2, 3};
    VlContext* ctx = nullptr;
    // Gives perNode, which receives no user pointer, a way to the scene. SetUp sets the pointer
    // and TearDown clears it.
    static Scene*& current()
    {
        static Scene* s = nullptr;
        return s;
    }
    static int id(VlNode n) { return *static_cast<int*>(n); }
    static int32_t root(void* user, VlNode* out)
    {
        *out = &static_cast<Scene*>(user)->nodes[0];
        return 0;
    }
    // The answers are statuses: 0 means yes or found, 1 means no or finished.
    static int32_t hasChildren(void*, VlNode n) { return id(n) == 0 || id(n) == 2 ? 0 : 1; }
    // Steps through siblings: a null previous asks for the first child, otherwise the answer is
    // the one after previous. For node 0 successive calls give node 1, node 2, then status 1. The
    // null case is taken first, so id(previous) has a node to read.
    static int32_t child(void* user, VlNode n, VlNode previous, VlNode* out)
    {
        auto* s = static_cast<Scene*>(user);
        if (id(n) == 0 && previous == nullptr)
            *out = &s->nodes[1];
        else if (id(n) == 0 && id(previous) == 1)
            *out = &s->nodes[2];
        else if (id(n) == 2 && previous == nullptr)
            *out = &s->nodes[3];
        else
            return 1;
        return 0;
    }
    // Nodes other than 1 get status 1 and leave *m unwritten.
    static int32_t matrix(void*, VlNode n, Matrix4f* m)
    {
        if (id(n) != 1)
            return 1;
        identityMatrix(m);
        m->m[12] = 5;
        return 0;
    }
    static int32_t bound(void*, VlNode, float*) { return 1; }

    // Batch counter shared by the light and the attribute gathers. Both begin calls reset it, so
    // one gather has to finish before the next begins.
    static inline int batch = 0;
    static int32_t lightBegin(void*, VlNode n)
    {
        batch = 0;
        return id(n) == 0 ? 0 : 1;
    }
    // Hands out one batch of two descriptors, then reports the end. The group outputs stay as the
    // caller set them. The array is static, so the pointer stays valid after the return.
    static int32_t lightNext(void*, VlNode, const char* const** d, int32_t* count, const uint16_t**, int32_t*,
                             uint16_t*)
    {
        static const char* const lights[] = {"ambient color=0.2,0.2,0.2", "spot position=0,9,0 flags=2"};
        if (batch++ > 0)
            return 1;
        *d = lights;
        *count = 2;
        return 0;
    }
    static int32_t attrBegin(void*, VlNode n)
    {
        batch = 0;
        return id(n) == 1 ? 0 : 1;
    }
    static int32_t attrNext(void*, VlNode, const char* const** d, int32_t* count, const uint16_t** starts,
                            int32_t* startCount, uint16_t*)
    {
        static const char* const first[] = {"ADS txtColor@1", "wood seed=4", "phong"};
        static const uint16_t firstStarts[] = {0, 2};
        static const char* const second[] = {"flat color=1,0,0"};
        // The first batch has three descriptors with groups starting at 0 and 2; the second has
        // one descriptor and no group table. Once merged, the second batch starts at index 3,
        // which gives the starts 0, 2, 3 over four descriptors.
        if (batch == 0) {
            *d = first, *count = 3, *starts = firstStarts, *startCount = 2;
        } else if (batch == 1) {
            *d = second, *count = 1, *starts = nullptr, *startCount = 0;
        } else {
            return 1;
        }
        ++batch;
        return 0;
    }
    // Nothing to release: the descriptors handed out are static arrays.
    static int32_t gatherEnd(void*, VlNode, const char* const*, int32_t, const uint16_t*, int32_t) { return 0; }
    static int32_t perNode(VlRenderer* r, VlNode n)
    {
        if (id(n) != 3)
            return 0;
        // The box is flat in z, like the unit square it encloses.
        const float box[6] = {0, 0, 0, 1, 1, 0};
        return r->addPrim(r, current()->polygon({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), box);
    }

    VlPrim* polygon(const std::vector<float>& v)
    {
        // Vertex count and floats per vertex: 12 floats give {4, 3}. The length of v must be a
        // multiple of 3, because the division drops a remainder while the copy below takes
        // v.size() floats.
        const uint16_t shape[2] = {static_cast<uint16_t>(v.size() / 3), 3};
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
        std::memcpy(static_cast<VlPolyData*>(data)->vertices, v.data(), v.size() * sizeof(float));
        static_cast<VlPolyData*>(data)->attribute = 2;
        VlPrim* p = nullptr;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);
        p->flags |= kPrimKitMade;  // the last release frees it
        p->tag = 77;
        return p;
    }
    VlPrim* sphere()
    {
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassSphere, nullptr, &data), 0);
        auto* d = static_cast<VlSphereData*>(data);
        // Centre and radius agree with the box that dump passes along: 1, 2, 3 minus and plus 0.5
        // gives 0.5, 1.5, 2.5 to 1.5, 2.5, 3.5.
        d->centre[0] = 1, d->centre[1] = 2, d->centre[2] = 3;
        d->radius = 0.5f;
        d->pole[1] = 1;
        d->seam[0] = 1;
        d->attribute = 1;
        d->tessellation = 6;
        VlPrim* p = nullptr;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassSphere), 0);
        p->flags |= kPrimKitMade;
        return p;
    }
    VlPrim* mesh()
    {
        // Four vertices and two triangles. The arrays filled below hold 24 floats, six per vertex,
        // and 6 indices, three per triangle.
        VlMeshDesc desc{4, 2, 6, 6};
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassTriMesh, &desc, &data), 0);
        auto* d = static_cast<VlMeshData*>(data);
        for (int i = 0; i < 24; ++i)
            d->vertices[i] = static_cast<float>(i) * 0.5f;
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(d->indices, idx, sizeof idx);
        d->attrIndex = 3;
        VlPrim* p = nullptr;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassTriMesh), 0);
        p->flags |= kPrimKitMade;
        return p;
    }
};

// Owns a copy of the payload, so packets can be examined after the reader has returned.
struct Packet {
    uint8_t cls;
    uint32_t type, value;
    std::vector<uint8_t> payload;
};

// Packet handler whose user pointer is the vector to append to. It copies h->length bytes, which
// leaves out the padding after an uneven payload.
int32_t keep(void* user, const PacketHeader* h, const uint8_t* payload)
{
    static_cast<std::vector<Packet>*>(user)->push_back(
        {h->packetClass, h->type, h->value, std::vector<uint8_t>(payload, payload + h->length)});
    return 0;
}

struct PacketWorld : ::testing::Test {
    VlContext* ctx = nullptr;
    std::filesystem::path dir;
    Scene scene;

    void SetUp() override
    {
        ASSERT_EQ(createKitContext(&ctx), 0);
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        dir =
            std::filesystem::temp_directory_path() / ("tvkit-packets-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        scene.ctx = ctx;
        Scene::current() = &scene;
    }
    void TearDown() override
    {
        // Closes the stream while its context still exists. This also covers a dump that left
        // early through a failed ASSERT with the log still open.
        closeDumpStream(ctx);
        destroyKitContext(ctx);
        std::filesystem::remove_all(dir);
        Scene::current() = nullptr;
    }
    std::string at(const char* name) const { return (dir / name).string(); }

    // Records the scene into the named log.
    void dump(const std::string& path, int32_t kind = 1)
    {
        // The log has to be open before renderStart, because an open log is what makes renderStart
        // give the packet-log renderer whatever the kind.
        ASSERT_EQ(openDumpStream(ctx, path.c_str()), 0);
        VlRenderView view{};
        view.width = 64, view.height = 48;
        view.pixelWidth = view.pixelHeight = 1;
        view.aaMode = 3, view.rtLevel = 1;
        VlCamera* camera = newDefaultCamera();
        camera->fov = 40;
        VlRenderer* r = nullptr;
        ASSERT_EQ(renderStart(ctx, kind, &r, &scene, &view, camera, nullptr, "flags=16 rayTreeDepth=3"), 0);
        // The camera belongs to the caller, who frees it once renderStart has returned.
        destroyCamera(camera);
        ASSERT_NE(r, nullptr);
        // The callbacks go in before beginRenderCommon, which is where the tree is walked and they
        // are called.
        ASSERT_EQ(setSceneCallbacks(r, Scene::root, Scene::hasChildren, Scene::child, Scene::matrix, Scene::bound), 0);
        ASSERT_EQ(setLightGatherCallbacks(r, Scene::lightBegin, Scene::lightNext, Scene::gatherEnd), 0);
        ASSERT_EQ(setAttrGatherCallbacks(r, Scene::attrBegin, Scene::attrNext, Scene::gatherEnd), 0);
        ASSERT_EQ(setPrimCallbacks(r, Scene::perNode, nullptr), 0);
        const char* fog[] = {"fog nearDist=1 farDist=9"};
        const char* background[] = {"flat color=0,0,0.5,1"};
        ASSERT_EQ(r->setFogProcs(r, fog, 1), 0);
        ASSERT_EQ(r->setBackgroundProcs(r, background, 1), 0);
        // The state pushed here shows up as packet 4, the matrix as packet 5 and the matching pop
        // as packet 10.
        ASSERT_EQ(r->pushState(r), 0);
        Matrix4f m;
        identityMatrix(&m);
        m.m[13] = -2;
        ASSERT_EQ(r->setTransform(r, &m), 0);
        const float box[6] = {0.5f, 1.5f, 2.5f, 1.5f, 2.5f, 3.5f};
        ASSERT_EQ(r->addPrim(r, scene.sphere(), box), 0);
        // A null box is recorded as a bound packet of kind 1, against kind 3 for the sphere's box.
        ASSERT_EQ(r->addPrim(r, scene.mesh(), nullptr), 0);
        ASSERT_EQ(r->popState(r), 0);
        ASSERT_EQ(beginRenderCommon(r, nullptr), 0);
        vlRef(r);
        vlRelease(r);
        // The log is closed here because the tests read the file as soon as dump returns.
        ASSERT_EQ(closeDumpStream(ctx), 0);
    }

    // Reads a log and returns the reader's status. With null packets no handler is installed,
    // which suits pure copying and the refusal tests.
    int32_t read(const std::string& path, std::vector<Packet>* packets, VlStream* copy = nullptr,
                 const char* filter = "-")
    {
        PacketReader reader{};
        EXPECT_EQ(parsePacketFilter(filter, &reader.filter), 0);
        // An entry of zeros takes packets of whatever class and type. It lives on the stack, which
        // is enough because the reader is used within this call.
        PacketHandlerEntry all{0, 0, 0, 0, keep, packets};
        reader.handlers = packets ? &all : nullptr;
        reader.handlerCount = packets ? 1 : 0;
        reader.copy = copy;
        reader.followIncludes = true;
        // Names in include packets, and a bare name given as path, are looked up in the test's
        // directory.
        reader.searchPath = dir.c_str();
        return readPacketLog(&reader, path.c_str());
    }
    // Copies a log through the reader into another file.
    int32_t copyLog(const std::string& from, const std::string& to)
    {
        const int fd = creatNamed(to.c_str(), 0644);
        VlStream* out = openStreamFd(fd, 4096, kStreamWrite);
        int32_t status = read(from, nullptr, out);
        // The stream is closed before the descriptor under it, so that anything still buffered can
        // be written.
        closeStream(out);
        ::close(fd);
        return status;
    }
};

// The packet sequence of the scene, by class and type.
const std::vector<std::pair<uint8_t, uint32_t>> kSequence = {
    {3, kPacketCreation},
    {2, kPacketCamera},
    {1, kPacketProcList},
    {1, kPacketProcList},
    {1, kPacketTransform},
    {1, kPacketTransform},
    {2, kPacketBound},
    {2, kPacketSphere},
    {2, kPacketBound},
    {2, kPacketTriMesh},
    {1, kPacketTransform},
    // The render: the root with its lights,
    {1, kPacketTransform},
    {1, kPacketProcList},
    {2, kPacketNodeBracket},
    {2, kPacketNodeBracket},
    // node 1, moved, with its surfaces,
    {1, kPacketTransform},
    {1, kPacketTransform},
    {1, kPacketProcList},
    {2, kPacketNodeBracket},
    {2, kPacketNodeBracket},
    {1, kPacketTransform},
    // node 2 and node 3 inside it, whose call adds the polygon.
    {1, kPacketTransform},
    {2, kPacketNodeBracket},
    {2, kPacketNodeBracket},
    {1, kPacketTransform},
    {2, kPacketNodeBracket},
    {2, kPacketBound},
    {2, kPacketPolygon},
    {2, kPacketNodeBracket},
    {1, kPacketTransform},
    {1, kPacketTransform},
    {1, kPacketTransform},
};

TEST_F(PacketWorld, TheSceneIsRecordedPacketByPacket)
{
    dump(at("scene.log"));
    std::vector<Packet> p;
    ASSERT_EQ(read(at("scene.log"), &p), 0);
    // Must be an ASSERT: the loop and the fixed indices below would run off a shorter vector.
    ASSERT_EQ(p.size(), kSequence.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].cls, kSequence[i].first) << i;
        EXPECT_EQ(p[i].type, kSequence[i].second) << i;
        EXPECT_EQ(p[i].value, 0u);
        EXPECT_EQ(p[i].payload.size() % 4, 0u) << i;
    }
    // Creation: the kind, the view, the option string after the modules.
    const std::vector<uint8_t>& c = p[0].payload;
    EXPECT_EQ(le32(&c[0]), 1u);
    EXPECT_EQ(c[4] | c[5] << 8, 64);
    EXPECT_EQ(c[16], 3);  // anti-aliasing mode
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[40])), "Intel x86 Windows NT");
    const size_t modules = kPacketCreationRecordBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[modules])), "VlCommon");
    // The module's numbers are 16-bit fields at 16, 18 and 20; their low bytes suffice for such
    // small values.
    EXPECT_EQ(c[modules + 16], 2);
    EXPECT_EQ(c[modules + 18], 8);
    EXPECT_EQ(c[modules + 20], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[modules + kPacketModuleRecordBytes + 31])), "Stubbed Out");
    // With the sizes that swapped() spells out, this is 152 + 11 * 160 = 1912.
    const size_t options = modules + kPacketModuleCount * kPacketModuleRecordBytes;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[options])), "flags=16 rayTreeDepth=3");
    // Camera: kind 2 and the field of view.
    EXPECT_EQ(p[1].payload.size(), kPacketCameraBytes);
    EXPECT_EQ(p[1].payload[8], 2);
    EXPECT_FLOAT_EQ(f32at(&p[1].payload[60]), 40.0f);
    // Fog list: kind 8, one descriptor of 25 bytes.
    EXPECT_EQ(le32(&p[2].payload[0]), kPacketFog);
    EXPECT_EQ(le32(&p[2].payload[4]), 1u);
    EXPECT_EQ(le32(&p[2].payload[8]), 0u);
    // After the 24 fixed bytes comes a table of 16-bit values, here the single text length. The
    // text has 24 characters and its terminator makes 25. It starts right after the table, at 26.
    EXPECT_EQ(p[2].payload[24], 25);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[2].payload[26])), "fog nearDist=1 farDist=9");
    // The pushed state and its matrix.
    EXPECT_EQ(le32(&p[4].payload[8]), kPacketPush);
    EXPECT_EQ(le32(&p[5].payload[8]), kPacketSetMatrix);
    // The matrix starts at byte 12, so element 13 is at 12 + 52 = 64. It is the -2 that dump put
    // into m[13].
    EXPECT_FLOAT_EQ(f32at(&p[5].payload[12 + 13 * 4]), -2.0f);
    // The sphere's bound is a box (kind 3), the mesh has none (kind 1).
    EXPECT_EQ(le32(&p[6].payload[8]), 3u);
    EXPECT_FLOAT_EQ(f32at(&p[6].payload[12 + 5 * 4]), 3.5f);
    // Eight bytes come first, then the three centre floats, which puts the radius at 20.
    EXPECT_FLOAT_EQ(f32at(&p[7].payload[8 + 12]), 0.5f);  // radius
    EXPECT_EQ(p[7].payload.size(), kPacketSphereBytes);
    EXPECT_EQ(le32(&p[8].payload[8]), 1u);
    const std::vector<uint8_t>& m = p[9].payload;
    EXPECT_EQ(le32(&m[8]), 4u);
    EXPECT_EQ(le32(&m[16]), 2u);
    EXPECT_EQ(m.size(), kPacketMeshHeaderBytes + 24 * 4 + 6 * 4);
    EXPECT_EQ(le32(&m[kPacketMeshHeaderBytes + 24 * 4 + 5 * 4]), 3u);
    // The root's lights: two descriptors without groups.
    EXPECT_EQ(le32(&p[12].payload[0]), kPacketLights);
    EXPECT_EQ(le32(&p[12].payload[4]), 2u);
    // Node 1's surfaces: two batches make groups 0, 2 and 3.
    const std::vector<uint8_t>& s = p[17].payload;
    EXPECT_EQ(le32(&s[0]), kPacketSurfaces);
    EXPECT_EQ(le32(&s[4]), 4u);
    EXPECT_EQ(le32(&s[8]), 3u);
    // Group starts come ahead of the text lengths in the 16-bit table: three starts at 24, 26 and
    // 28, then four lengths up to byte 38.
    EXPECT_EQ(s[24] | s[25] << 8, 0);
    EXPECT_EQ(s[26] | s[27] << 8, 2);
    EXPECT_EQ(s[28] | s[29] << 8, 3);
    // Packet 16 is node 1's matrix, recorded just before its surfaces; element 12 is the 5 set in
    // Scene::matrix.
    EXPECT_FLOAT_EQ(f32at(&p[16].payload[12 + 12 * 4]), 5.0f);
    // The polygon: flags, tag 77, 4 vertices of 3 floats, attribute 2.
    const std::vector<uint8_t>& g = p[27].payload;
    EXPECT_EQ(le32(&g[4]), 77u);
    EXPECT_EQ(le32(&g[8]), 4u);
    EXPECT_EQ(le32(&g[16]), 3u);
    EXPECT_EQ(le32(&g[20]), 2u);
    EXPECT_EQ(g.size(), 28u + 12 * 4);
    // Float 7 is the y of the third vertex, (1, 1, 0).
    EXPECT_FLOAT_EQ(f32at(&g[28 + 7 * 4]), 1.0f);
    // The node brackets open and close.
    EXPECT_EQ(le32(&p[13].payload[8]), 1u);
    EXPECT_EQ(le32(&p[14].payload[8]), 2u);
}

// A log of the other byte order, made here from the format's field sizes.
void swapped(std::vector<uint8_t>* log)
{
    // Both helpers reverse a field in place, given its offset from the start of the log.
    auto sw2 = [&](size_t at) { std::swap((*log)[at], (*log)[at + 1]); };
    auto sw4 = [&](size_t at) {
        std::swap((*log)[at], (*log)[at + 3]);
        std::swap((*log)[at + 1], (*log)[at + 2]);
    };
    size_t pos = 0;
    while (pos < log->size()) {
        uint8_t* h = log->data() + pos;
        const uint8_t cls = h[4];
        // Type, length and the counts below are read while the log is still little-endian, before
        // their fields are reversed. A log already in the other order would be misread, so this
        // converts one way.
        const uint32_t type = le32(h + 8), len = le32(h + 16);
        const size_t p = pos + 20;
        if (cls == 1 && type == kPacketProcList) {
            const uint32_t n = le32(&(*log)[p + 4]), g = le32(&(*log)[p + 8]);
            for (size_t k = 0; k < 24; k += 4)
                sw4(p + k);
            // The table holds one 16-bit value per descriptor and one per group. The texts after
            // it are bytes and stay as they are.
            for (size_t k = 0; k < n + g; ++k)
                sw2(p + 24 + 2 * k);
        } else if (cls == 3) {
            // Read before the field is reversed below. The scene's log has 0 here, as its option
            // string follows the modules directly.
            const uint32_t names = le32(&(*log)[p + 36]);
            sw4(p);
            sw2(p + 4), sw2(p + 6);
            sw4(p + 8), sw4(p + 12);
            for (size_t k = 16; k < 32; k += 2)
                sw2(p + k);
            sw4(p + 32), sw4(p + 36);
            // In a 160-byte module record just the three 16-bit numbers at 16 change; the rest
            // stays untouched.
            for (size_t m = 0; m < 11; ++m)
                for (size_t k = 0; k < 3; ++k)
                    sw2(p + 152 + 160 * m + 16 + 2 * k);
            for (size_t k = 0; k < names; ++k)
                sw2(p + 152 + 160 * 11 + 2 * k);
        } else if (!(cls == 1 && type == kPacketInclude)) {
            // Offset of the one word that holds two 16-bit fields, which are reversed separately.
            // The fallback 1 matches no k, since k moves in steps of 4, so the whole payload is
            // then treated as 32-bit words.
            const size_t pair = type == kPacketCamera    ? 8
                                : type == kPacketSphere  ? 48
                                : type == kPacketTriMesh ? 20
                                                         : 1;
            for (size_t k = 0; k + 4 <= len; k += 4)
                if (k == pair)
                    sw2(p + k), sw2(p + k + 2);
                else
                    sw4(p + k);
        }
        // Bytes 4 to 7 of the header are single-byte fields and keep their places.
        for (size_t k : {0, 8, 12, 16})
            sw4(pos + k);
        // The next header starts on a multiple of 4: a payload of 10 bytes takes up 12.
        pos = p + ((len + 3) & ~3u);
    }
}

TEST_F(PacketWorld, ALogReadBackAndCopiedIsTheSameByteForByteInEitherOrder)
{
    dump(at("scene.log"));
    const std::vector<uint8_t> original = bytesOf(at("scene.log"));
    // Without this, two empty vectors would compare equal and the copy check would prove nothing.
    ASSERT_GT(original.size(), 2000u);
    ASSERT_EQ(copyLog(at("scene.log"), at("copy.log")), 0);
    EXPECT_EQ(bytesOf(at("copy.log")), original);

    std::vector<uint8_t> other = original;
    swapped(&other);
    ASSERT_NE(other, original);
    EXPECT_EQ(other[0], 0x11);  // the mark as the other order stores it
    writeBytes(at("other.log"), other);
    ASSERT_EQ(copyLog(at("other.log"), at("copy2.log")), 0);
    // Copying also converts: a log in the other order comes out in the order the renderer wrote.
    EXPECT_EQ(bytesOf(at("copy2.log")), original);

    // Includes are read in their place, along the search path.
    std::vector<uint8_t> outer;
    // Appends one packet to outer: a header with zeros after the first eight bytes, then the body.
    auto header = [&](uint8_t cls, uint32_t type, const std::string& body) {
        const uint8_t h[20] = {0x44, 0x33, 0x22, 0x11, cls, 1, 1, 0};
        outer.insert(outer.end(), h, h + 20);
        const uint32_t len = static_cast<uint32_t>(body.size());
        // The header was just appended, so 12 bytes from the end is offset 8, the type, and 4 from
        // the end is offset 16, the length. The value between them stays 0.
        for (int k = 0; k < 4; ++k)
            outer[outer.size() - 12 + k] = static_cast<uint8_t>(type >> (8 * k)),
                                      outer[outer.size() - 4 + k] = static_cast<uint8_t>(len >> (8 * k));
        outer.insert(outer.end(), body.begin(), body.end());
        // Padding is not counted in the length: "scene.log" with its terminator has length 10 and
        // gets two zeros.
        while (outer.size() % 4)
            outer.push_back(0);
    };
    header(1, kPacketInclude, std::string("scene.log") + '\0');
    // This include has the opposite byte order to the log around it, so the order has to be found
    // for each file separately.
    header(1, kPacketInclude, std::string("other.log") + '\0');
    writeBytes(at("outer.log"), outer);
    std::vector<Packet> packets;
    ASSERT_EQ(read("outer.log", &packets), 0);
    // Just the packets of the two included logs arrive; the include packets themselves are not
    // handed on.
    EXPECT_EQ(packets.size(), 2 * kSequence.size());
}

TEST_F(PacketWorld, EveryKindGivesThePacketLogRendererWhenALogIsOpen)
{
    for (int32_t kind : {0, 2, 3, 12}) {
        // The same path is used each round. Opening it must replace the old log, or the first
        // packet would still carry the previous kind.
        dump(at("kind.log"), kind);
        std::vector<Packet> p;
        ASSERT_EQ(read(at("kind.log"), &p), 0) << kind;
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(le32(p[0].payload.data()), static_cast<uint32_t>(kind));
    }
    // Without one, the kinds are what they are.
    VlRenderView view{};
    view.width = view.height = 8;
    view.pixelWidth = view.pixelHeight = 1;
    view.aaMode = view.rtLevel = 1;
    VlRenderer* r = nullptr;
    // dump closed its log, so kind 3, accepted a moment ago, is now unknown.
    EXPECT_EQ(renderStart(ctx, 3, &r, nullptr, &view, nullptr, nullptr, nullptr), kVlUnknownKind);
}

TEST_F(PacketWorld, BadHeadersAndPayloadsAreRefused)
{
    dump(at("scene.log"));
    const std::vector<uint8_t> good = bytesOf(at("scene.log"));
    // Where the second packet (the camera) and the third (the fog list) start.
    const size_t camera = 20 + ((le32(&good[16]) + 3) & ~3u);
    const size_t fog = camera + 20 + kPacketCameraBytes;
    // Confirms the computed offset by the class byte before later cases rely on it.
    ASSERT_EQ(good[fog + 4], kPacketState);
    struct Case {
        const char* what;
        size_t at;
        uint8_t byte;
        int32_t status;
    } cases[] = {
        {"mark", 0, 0x45, 141},
        {"version", 5, 2, 143},
        {"sixth byte", 6, 0, 142},
        {"payload past the end", 19, 0x7f, 144},
        {"second packet's mark", camera, 0, 141},
    };
    // Each case changes one byte of a fresh copy, so the status has a single cause. Byte 19 is the
    // top of the length, and 0x7f there claims over two billion bytes.
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        bad[k.at] = k.byte;
        writeBytes(at("bad.log"), bad);
        std::vector<Packet> p;
        EXPECT_EQ(read(at("bad.log"), &p), kVlModPacketLog | k.status) << k.what;
    }
    // A header cut short, and a procedure list whose counts run past it.
    writeBytes(at("short.log"), std::vector<uint8_t>(good.begin(), good.begin() + 10));
    // Ten bytes are half a header.
    EXPECT_EQ(read(at("short.log"), nullptr), kVlModPacketLog | kPacketTooLong);
    std::vector<uint8_t> other = good;
    swapped(&other);
    // In the other order the top byte comes first, so the count turns from 1 into 0x7f000001, far
    // more than the payload can hold.
    other[fog + 20 + 4] = 0x7f;  // the fog list's descriptor count, as the other order stores it
    writeBytes(at("counts.log"), other);
    EXPECT_EQ(read(at("counts.log"), nullptr), kVlModPacketLog | kPacketBadPayload);
    // A log that includes itself stops at 16 deep; a missing include is 100.
    std::vector<uint8_t> self = {0x44, 0x33, 0x22, 0x11, 1, 1, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 9, 0, 0, 0};
    // The header above announces 9 bytes: these eight characters and a terminator. Of the four
    // zeros added next, one is that terminator and three are padding.
    for (char c : std::string("self.log"))
        self.push_back(static_cast<uint8_t>(c));
    self.insert(self.end(), {0, 0, 0, 0});
    writeBytes(at("self.log"), self);
    EXPECT_EQ(read(at("self.log"), nullptr), kVlModPacketLog | kPacketTooDeep);
    // The new name also has eight characters, so length and padding still fit.
    std::memcpy(&self[20], "gone.log", 8);
    writeBytes(at("missing.log"), self);
    EXPECT_EQ(read(at("missing.log"), nullptr), kVlModPacketLog | kPacketOpenFailed);
    EXPECT_EQ(read(at("no such.log"), nullptr), kVlModPacketLog | kPacketOpenFailed);
}

TEST(PacketFilterText, ItemsKeysNumbersAndMasks)
{
    // type and value describe the packet tried against the filter. status is given without the
    // module bits, which the check adds for refused texts.
    struct Case {
        const char* text;
        int32_t status;
        uint32_t type, value;
        bool passes;
    } cases[] = {
        {"-", 0, 128, 0, true},
        {"", 0, 5, 5, true},
        {"T=128", 0, 128, 0, true},
        {"T=128", 0, 256, 0, false},
        {"^T=128", 0, 128, 0, false},
        {"^T=128", 0, 256, 0, true},
        {"type=0x80", 0, 128, 9, true},
        {"T=0200", 0, 128, 9, true},           // octal
        {"T=0x100/0xf00", 0, 0x1ff, 0, true},  // masked
        {"T=0x100/0xf00", 0, 0x2ff, 0, false},
        {"V=-1", 0, 0, 0xffffffff, true},
        {"value=5 T=1", 0, 1, 5, true},
        {"value=5 T=1", 0, 1, 6, false},
        {"T=1,T=2", 0, 2, 0, true},  // either type
        {"  T=1\tV=0", 0, 1, 0, true},
        {"X=1", kPacketBadFilter, 0, 0, true},
        {"T", kPacketBadFilter, 0, 0, true},
        {"types=1", kPacketBadFilter, 0, 0, true},
        {"T=12a", kPacketBadDigit, 0, 0, true},
        {"T=08", kPacketBadDigit, 0, 0, true},
        {"T=0x", kPacketBadDigit, 0, 0, true},
        {"T=", kPacketBadDigit, 0, 0, true},
        {"T=1/", kPacketBadDigit, 0, 0, true},
        {"T=1 T=2 T=3 T=4 T=5 T=6 T=7 T=8 T=9 T=10", 0, 10, 0, true},
        {"T=1 T=2 T=3 T=4 T=5 T=6 T=7 T=8 T=9 T=10 T=11", kPacketBadFilter, 11, 0, true},
    };
    // Items with the same key are alternatives, while different keys must both match: "value=5
    // T=1" rejects type 1 with value 6. A mask applies before comparing: 0x1ff & 0xf00 is 0x100
    // and passes, 0x2ff gives 0x200 and doesn't. Ten items fit, eleven are refused.
    for (const Case& k : cases) {
        // Left uninitialized on purpose of the check below: parsePacketFilter must fill it even
        // when it refuses the text, and the refused rows expect the packet to pass.
        PacketFilter f;
        const int32_t status = parsePacketFilter(k.text, &f);
        EXPECT_EQ(status, k.status ? kVlModPacketLog | k.status : 0) << k.text;
        PacketHeader h{kPacketMark, 2, 1, 1, 0, k.type, k.value, 0};
        EXPECT_EQ(packetPasses(&f, &h), k.passes) << k.text;
    }
}

}  // namespace
