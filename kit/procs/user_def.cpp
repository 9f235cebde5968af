// "userDef": runs a procedure that the application registered by name in the
// kit context (nothing in this system registers one, so such a descriptor
// fails at post-parse). Its bridge to the user's shade function (execute)
// is pending.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/core/render.h"
#include "kit/core/status.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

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

struct UserDefData {
    char name[kPtStringBytes];
    UserProcRecord* record;
    char* descriptor;  // the instance's own descriptor, for the init function
    void* userData;
    uint32_t flags;    // the low 8 bits of the record's flags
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
        {kUserPosition, kMaskPositions}, {kUserNormal, kMaskNormals},  {kUserReflection, kMaskReflections},
        {kUserTexture, kMaskTexture},    {kUserSolid, kMaskSolid},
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

}  // namespace

extern const ProcSlots kUserDefSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = pendingExecute,
};
