// Descriptor strings to procedure instances. The string is split into at
// most 32 tokens (double quotes keep blanks together); token 0 names the
// procedure and every further token is an item: name=value stores a value,
// name@N links entry N of the descriptor's own group.
#include "kit/procs/descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/system/params.h"
#include "kit/core/system/status.h"
#include "kit/core/system/tokens.h"
#include "kit/procs/params.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"

namespace {

// Renderer option flag: reflection vectors come from the eye rays.
constexpr uint16_t kRendererEyeReflections = 0x4000;

ParamEntry* findParam(ProcInstance* p, const char* name)
{
    if (!p->params)
        return nullptr;
    for (ParamEntry* e = p->params; e->name; ++e)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

// Stores one value by the parameter's type; answers 0 or the failure that
// fails the descriptor.
int32_t storeValue(ParamEntry* e, const char* text)
{
    uint16_t type = e->type;
    if (type == kPtNone || (type >= 16 && type <= 20) || (type >= 36 && type <= 39) || type > kPtStringNew)
        return 0;
    void* v = e->holder ? e->holder->value : nullptr;
    if (!v)
        return 0;
    switch (type) {
    case kPtMatrix:
    case kPtMatrix2: getParamMatrix(text, static_cast<float*>(v), 3, 3); return 0;
    case kPtStringNew: return getParamStringNew(text, static_cast<char**>(v));
    case kPtString:
        // The value must fit its holder whole; a cut name would open
        // another table than the one asked for.
        return getParamString(text, static_cast<char*>(v), kPtStringBytes) ? kVlNoDescriptor : 0;
    default: break;
    }
    const bool perSample = type > kPtPerSample;
    const uint16_t base = perSample ? static_cast<uint16_t>(type - kPtPerSample) : type;
    switch (base) {
    case 1: getParamByte(text, static_cast<uint8_t*>(v)); break;
    case 2: getParamShort(text, static_cast<int16_t*>(v)); break;
    case 3:
    case 4: getParamInt(text, static_cast<int32_t*>(v)); break;
    case 5: *static_cast<char*>(v) = text[0]; break;
    case 6: getParamFloat(text, static_cast<float*>(v)); break;
    case 7: getParamFixed(text, static_cast<int32_t*>(v)); break;
    case 8: getParamFixedList(text, static_cast<int32_t*>(v)); break;
    case 9: getParamFloats(text, static_cast<float*>(v)); break;
    case 10: getParamFloatsB(text, static_cast<float*>(v)); break;
    case 11: getParamRGBA8(text, static_cast<uint8_t*>(v)); break;
    case 12: getParamU16x1024(text, static_cast<uint16_t*>(v)); break;
    case 13: getParamFloatsDef1(text, static_cast<float*>(v)); break;
    case 14: getParamColor8(text, static_cast<float*>(v)); break;
    case 15: getParamInts(text, static_cast<int32_t*>(v)); break;
    default: return 0;
    }
    if (perSample) {
        size_t bytes = paramTypeSize(base);
        auto* first = static_cast<char*>(v);
        for (int i = 1; i < kBlockSamples; ++i)
            std::memcpy(first + i * bytes, first, bytes);
    }
    return 0;
}

// The link index after "@": a decimal number is required.
bool readLinkIndex(const char* text, int32_t* index)
{
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
        return false;
    *index = static_cast<int32_t>(n);
    return true;
}

// Links the parameter to entry index of the group; answers 0 or the failure.
int32_t storeLink(ProcInstance* p, ParamEntry* e, ProcList* list, RenderContext* rc, uint16_t group,
                  const char* indexText, uint32_t* linkMask)
{
    if (e->kind == kPkBefore)
        p->linkFlags |= kLinkHasBefore;
    else if (e->kind == kPkAfter)
        p->linkFlags |= kLinkHasAfter;
    int32_t index = 0;
    if (!readLinkIndex(indexText, &index))
        return kVlBadListIndex;
    // A second link for the parameter replaces the first, whose reference
    // goes with it.
    if (ProcInstance* old = e->linked) {
        e->linked = nullptr;
        procRelease(old);
    }
    uint32_t mask = 0;
    ProcInstance* linked = nullptr;
    int32_t status = getProcByIdx(list, rc, group, index, &mask, &linked);
    if (linked) {
        e->linked = linked;
        vlRef(linked);
    }
    if (status)
        return status;
    if (linked->outputType != e->type)
        return kVlTypeMismatch;
    // An entry without a value is run on the shading context in place; a
    // light writes colours to an output it would not have there.
    if (e->type == kPtNone && linked->slots.lightFlags != procStubLightFlags)
        return kVlTypeMismatch;
    *linkMask |= mask;
    return 0;
}

int32_t parseItems(ProcInstance* p, char** tokens, int32_t count, ProcList* list, RenderContext* rc, uint16_t group,
                   uint32_t* linkMask)
{
    for (int32_t t = 1; t < count; ++t) {
        char* item = tokens[t];
        char* sign = std::strpbrk(item, "=@");
        if (!sign)
            continue;
        const char kind = *sign;
        *sign = '\0';
        ParamEntry* e = findParam(p, item);
        if (!e)
            continue;
        int32_t status = kind == '=' ? storeValue(e, sign + 1) : storeLink(p, e, list, rc, group, sign + 1, linkMask);
        if (status)
            return status;
    }
    return 0;
}

}  // namespace

int32_t descToProc(ProcList* list, RenderContext* rc, const char* descriptor, uint16_t group, ProcInstance** out)
{
    *out = nullptr;
    VlContext* kit = rc ? rc->kit : nullptr;
    ProcInstance* p = newProcInstance(rc);
    char* scratch = nullptr;
    int32_t status = 0;
    if (!p) {
        status = kVlNoMemory;
    } else if (!descriptor) {
        status = kVlNoDescriptor;
    } else if (!(scratch = static_cast<char*>(getBytes(std::strlen(descriptor) + 1)))) {
        status = kVlNoMemory;
    } else {
        std::strcpy(scratch, descriptor);
        char* tokens[kMaxArgs + 1];
        int32_t count = 0;
        if (parseArgs(scratch, 1, " \t", &count, tokens) || count < 1)
            status = kVlNoDescriptor;
        if (!status)
            status = findProcByName(kit, tokens[0], p);
        uint32_t linkMask = 0;
        if (!status)
            status = parseItems(p, tokens, count, list, rc, group, &linkMask);
        uint32_t mask = 0;
        uint16_t outputType = 0;
        if (!status && p->slots.postParse)
            status = p->slots.postParse(p, &mask, &outputType);
        if (!status) {
            const VlRenderer* r = rc ? rc->renderer : nullptr;
            if (r && (r->flags & kRendererEyeReflections) && (mask & kMaskReflections))
                mask |= kMaskPositions | kMaskNormals | kMaskRays;
            p->mask = mask | linkMask;
            p->outputType = outputType;
            freeBytes(scratch);
            *out = p;
            return 0;
        }
    }
    freeBytes(scratch);

    if (vlIsStop(status)) {
        if (p)
            p->destroy(p);
        return status;
    }
    int32_t answer = reportError(status | kVlModProcs, kit, 0);
    if (answer) {
        if (p)
            p->destroy(p);
        return answer;
    }
    if (p) {
        p->state |= kProcFailed;
        *out = p;
    }
    return kVlProcFailed;
}
