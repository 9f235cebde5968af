// Parameter arrays built by the definition calls, their value stacks, and
// the sizes of the parameter types.
#include "kit/procs/params.h"

#include <cstring>

#include "kit/core/system/status.h"

// Builds and tears down the arrays in which every value sits behind a holder, and holders chain
// into a stack. An alloc call makes a zeroed array, define calls give entries a bottom holder
// sized by type or by byte count, push calls lay a copy on top, and free calls pop every level
// before dropping the array. A define call made before its alloc call answers 1. The freeing walks
// stop at the first null name or null side holder, so entries must be defined from index 0 without
// gaps.
size_t paramTypeSize(uint32_t type)
{
    static const uint8_t kSizes[16] = {0, 1, 2, 4, 4, 1, 4, 4, 12, 12, 8, 4, 8, 16, 32, 8};
    if (type < 16)
        return kSizes[type];
    if (type <= 20)
        return 0;
    if (type == kPtString)
        return 1;
    if (type <= 35)
        return kSizes[type - 20];
    return 0;
}

// Type 26 takes its size from type 6, 4 bytes, and 32 samples make 128; type 34 gives 32 times 32,
// or 1024. Strings are handled first, since their table size of 1 would come out as 32 bytes
// instead of 64.
size_t paramValueBytes(uint32_t type)
{
    if (type == kPtString)
        return kPtStringBytes;
    size_t one = paramTypeSize(type);
    return type > kPtPerSample ? one * kBlockSamples : one;
}

static ParamHolder* newHolder(size_t bytes)
{
    auto* h = static_cast<ParamHolder*>(getBytes(sizeof(ParamHolder)));
    if (!h)
        return nullptr;
    h->next = nullptr;
    h->value = getBytes(bytes);
    if (!h->value) {
        freeBytes(h);
        return nullptr;
    }
    std::memset(h->value, 0, bytes);
    return h;
}

int32_t shdrAllocParams(ProcInstance* instance, int32_t n)
{
    if (n < 0)
        return kVlNoMemory;
    // Room for the n entries, the two link entries and a zeroed end record: with n = 14 these last
    // three land at 14, 15 and 16.
    size_t count = static_cast<size_t>(n) + 3;
    auto* a = static_cast<ParamEntry*>(getBytesArray(count, sizeof(ParamEntry)));
    if (!a)
        return kVlNoMemory;
    std::memset(a, 0, count * sizeof(ParamEntry));
    a[n].name = "before";
    a[n].kind = kPkBefore;
    a[n + 1].name = "after";
    a[n + 1].kind = kPkAfter;
    instance->params = a;
    return 0;
}

int32_t shdrDefineParam(ProcInstance* instance, int32_t i, const char* name, uint16_t type, uint16_t kind)
{
    if (!instance->params)
        return 1;
    ParamEntry& e = instance->params[i];
    e.name = name;
    e.linked = nullptr;
    e.reserved = 0;
    e.holder = nullptr;
    e.type = type;
    e.kind = kind;
    // The entry already has its name and a null holder, so if the allocation below fails,
    // shdrFreeParams can still walk past it.
    if (type == kPtNone)
        return 0;
    e.holder = newHolder(paramValueBytes(type));
    return e.holder ? 0 : kVlNoMemory;
}

int32_t shdrAllocSideParams(ProcInstance* instance, int32_t n)
{
    if (n < 0)
        return kVlNoMemory;
    size_t count = static_cast<size_t>(n) + 1;
    auto* a = static_cast<SideParam*>(getBytesArray(count, sizeof(SideParam)));
    if (!a)
        return kVlNoMemory;
    std::memset(a, 0, count * sizeof(SideParam));
    instance->sideParams = a;
    return 0;
}

int32_t shdrDefineSideParam(ProcInstance* instance, int32_t i, uint32_t size, uint32_t varying)
{
    if (!instance->sideParams)
        return 1;
    SideParam& s = instance->sideParams[i];
    s.size = size;
    s.varying = varying;
    size_t bytes = 0;
    if (!vlSizeMul(size, varying ? kBlockSamples : 1, &bytes))
        return kVlNoMemory;
    s.holder = newHolder(bytes);
    return s.holder ? 0 : kVlNoMemory;
}

// The new level is linked in only after both allocations succeed, so a failure leaves the stack as
// it was.
static int32_t pushHolder(ParamHolder** top, size_t bytes)
{
    auto* h = static_cast<ParamHolder*>(getBytes(sizeof(ParamHolder)));
    if (!h)
        return kVlNoMemory;
    h->value = getBytes(bytes);
    if (!h->value) {
        freeBytes(h);
        return kVlNoMemory;
    }
    std::memcpy(h->value, (*top)->value, bytes);
    h->next = *top;
    *top = h;
    return 0;
}

int32_t shdrPushParams(ProcInstance* instance)
{
    if (!instance->params)
        return 0;
    for (ParamEntry* e = instance->params; e->name; ++e) {
        if (e->kind == kPkValue || e->type == kPtNone || !e->holder || !e->holder->value)
            continue;
        int32_t status = pushHolder(&e->holder, paramValueBytes(e->type));
        if (status)
            return status;
    }
    return 0;
}

int32_t shdrPushSideParam(ProcInstance* instance, int32_t i)
{
    SideParam& s = instance->sideParams[i];
    if (!s.holder || !s.holder->value)
        return 0;
    // This product passed the overflow check when the side parameter was defined.
    return pushHolder(&s.holder, static_cast<size_t>(s.size) * (s.varying ? kBlockSamples : 1));
}

int32_t shdrPopParam(ParamHolder** holder)
{
    ParamHolder* top = *holder;
    if (!top)
        return 0;
    *holder = top->next;
    freeBytes(top->value);
    freeBytes(top);
    return 0;
}

// Frees values but not the references in linked, which destroyProcInst drops beforehand. Clearing
// the pointer makes a second call do nothing.
int32_t shdrFreeParams(ProcInstance* instance)
{
    if (!instance->params)
        return 0;
    for (ParamEntry* e = instance->params; e->name; ++e)
        while (e->holder)
            shdrPopParam(&e->holder);
    freeBytes(instance->params);
    instance->params = nullptr;
    return 0;
}

int32_t shdrFreeSideParams(ProcInstance* instance)
{
    if (!instance->sideParams)
        return 0;
    for (SideParam* s = instance->sideParams; s->holder; ++s)
        while (s->holder)
            shdrPopParam(&s->holder);
    freeBytes(instance->sideParams);
    instance->sideParams = nullptr;
    return 0;
}
