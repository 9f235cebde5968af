// "userDef": runs a procedure that the application registered by name in the
// kit context (nothing in this system registers one, so such a descriptor
// fails at post-parse). Execute hands the user's shade function one sample
// record at a time and takes back the colour and the normal it changed.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

// The flags of a user procedure: the inputs it wants.
enum : uint32_t {
    kUserColor = 1,
    kUserPosition = 2,
    kUserNormal = 4,
    kUserReflection = 8,
    kUserTexture = 16,
    kUserSolid = 32,
    kUserBump = 64,
};

// A userDef descriptor without a name.
constexpr int32_t kUserDefNoName = 3;
// A shade function that left an input-only flag set.
constexpr int32_t kUserFlagLeft = 0x100006e;
constexpr uint32_t kUserInputOnly = kUserPosition | kUserReflection | kUserTexture | kUserSolid;

// The record a shade function receives, one sample at a time.
struct UserSample {
    float colour[8];
    float position[3];
    float normal[3];
    float reflection[3];
    float uv[2];
    float solid[3];
    float bump2[3];  // the second bump-basis vector, then the first
    float bump1[3];
    int32_t flags;
};

struct UserDefData {
    char name[kPtStringBytes];
    UserProcRecord* record;
    char* descriptor;  // the instance's own descriptor, for the init function
    void* userData;
    uint32_t flags;  // the low 8 bits of the record's flags
};

constexpr ParamSpec kParams[] = {
    {"name", kPtString, kPkValue, offsetof(UserDefData, name)},
};

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(UserDefData), nullptr);

UserDefData* data(ProcInstance* p) { return static_cast<UserDefData*>(p->priv); }

// The user's release comes first; its failure is the answer, but nothing of
// the instance stays behind for it.
int32_t destroy(ProcInstance* p)
{
    int32_t status = 0;
    if (UserDefData* d = data(p)) {
        if (d->record && d->record->release)
            status = d->record->release(d->userData);
        freeBytes(d->descriptor);
        d->descriptor = nullptr;
    }
    templateDestroy(p, kTemplate);
    return status;
}

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    UserDefData* d = data(p);
    if (!d->name[0])
        return kUserDefNoName;
    VlContext* kit = p->renderContext ? p->renderContext->kit : nullptr;
    if (!kit)
        return kVlNoDescriptor;
    int32_t status = findUserProc(kit, d->name, &d->record);
    if (status)
        return status;
    const uint32_t f = d->record->flags;
    struct {
        uint32_t flag, bits;
    } const wanted[] = {
        {kUserPosition, kMaskPositions},
        {kUserNormal, kMaskNormals},
        {kUserReflection, kMaskReflections},
        {kUserTexture, kMaskTexture},
        {kUserSolid, kMaskSolid},
        {kUserBump, kMaskBumpBasis | kMaskFacing | kMaskReflections},
    };
    for (const auto& w : wanted)
        if (f & w.flag)
            *mask |= w.bits | kMaskVaries;
    *mask |= kMaskPositions | kMaskTransparent;
    d->flags = f & 0xFF;
    *outputType = kOutSurface;
    return 0;
}

// The init function gets a copy of the descriptor that made the instance.
int32_t prepare(ProcInstance* p, uint32_t)
{
    UserDefData* d = data(p);
    const char* own = p->owner ? p->owner->descriptor : nullptr;
    if (!own || !d->record)
        return kVlNoDescriptor;
    freeBytes(d->descriptor);
    d->descriptor = newProcDesc(own);
    if (!d->descriptor)
        return kVlNoMemory;
    return d->record->init ? d->record->init(d->descriptor, &d->userData) : 0;
}

inline void copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }

// After a shade function replaced normals: the facing values and reflection
// vectors of every sample follow the new normals.
void userDefRefreshVectors(VlShdrContext* sc, int32_t count)
{
    const bool facing = (sc->mask & kMaskFacing) && sc->facing;
    const bool reflect = (sc->mask & kMaskReflections) && sc->reflections;
    const bool perspective = sc->renderContext && sc->renderContext->perspective;
    for (int32_t i = 0; i < count; ++i) {
        float V[3] = {0.0f, 0.0f, 1.0f};
        if (perspective)
            normalizeVec(sc->positions + 3 * i, V);
        const float* N = sc->normals + 3 * i;
        const float d = N[0] * V[0] + N[1] * V[1] + N[2] * V[2];
        if (facing)
            sc->facing[i] = -d;
        if (reflect) {
            float* R = sc->reflections + 3 * i;
            for (int c = 0; c < 3; ++c)
                R[c] = d >= 0.0f ? V[c] : V[c] - 2.0f * d * N[c];
        }
    }
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count)
{
    UserDefData* d = data(p);
    if (!d->record || !d->record->shade)
        return kVlNoDescriptor;
    const uint32_t f = d->flags;
    auto* o = static_cast<float*>(out);
    bool normalsChanged = false;
    for (int32_t i = 0; i < count; ++i) {
        UserSample s;
        std::memset(&s, 0, sizeof s);
        if (f & kUserColor)
            std::memcpy(s.colour, o + 8 * i, sizeof s.colour);
        if ((f & kUserPosition) && sc->positions)
            copy3(s.position, sc->positions + 3 * i);
        if ((f & kUserNormal) && sc->normals)
            copy3(s.normal, sc->normals + 3 * i);
        if ((f & kUserReflection) && sc->reflections)
            copy3(s.reflection, sc->reflections + 3 * i);
        if ((f & kUserTexture) && sc->uv)
            std::memcpy(s.uv, sc->uv + 2 * i, sizeof s.uv);
        if ((f & kUserSolid) && sc->solid)
            copy3(s.solid, sc->solid + 3 * i);
        if ((f & kUserBump) && sc->bumpU && sc->bumpV) {
            copy3(s.bump2, sc->bumpV + 3 * i);
            copy3(s.bump1, sc->bumpU + 3 * i);
        }
        s.flags = static_cast<int32_t>(f);
        int32_t status = d->record->shade(d->userData, &s);
        if (status)
            return status;
        const uint32_t left = static_cast<uint32_t>(s.flags);
        if (left & kUserInputOnly)
            return kUserFlagLeft;
        if (left & kUserColor)
            std::memcpy(o + 8 * i, s.colour, sizeof s.colour);
        if ((left & kUserNormal) && sc->normals) {
            copy3(sc->normals + 3 * i, s.normal);
            normalsChanged = true;
        }
    }
    if (normalsChanged && (sc->mask & (kMaskReflections | kMaskFacing)) && sc->positions)
        userDefRefreshVectors(sc, count);
    return 0;
}

}  // namespace

extern const ProcSlots kUserDefSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = execute,
};
