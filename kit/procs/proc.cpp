// Procedure instances: made by name from the built-in table (or, for other
// names, through the user hook), destroyed through their own slot, and the
// kit context's registry of user procedures.
#include "kit/procs/proc.h"

#include <cstring>

#include "kit/core/system/status.h"
#include "kit/procs/proc_list.h"
#include "kit/tables/context.h"
#include "kit/tables/kit_stubs.h"

// Makes, names and destroys procedure instances, and keeps a linked list of user procedures in the
// kit context. A new instance starts with null slots; findProcByName copies in a built-in slot set
// or asks the user hook, then runs create, which may build the parameter arrays. Destruction goes
// the other way: the owner's pointer and the links are dropped first, then the procedure's own
// destroy slot runs, and the instance memory goes last. The user registry is separate from this
// path: its functions touch only the context's list.
ProcInstance* newProcInstance(RenderContext* renderContext)
{
    auto* p = static_cast<ProcInstance*>(newObject(sizeof(ProcInstance)));
    if (!p)
        return nullptr;
    p->destroy = destroyProcInst;
    p->linkFlags = 0;
    p->params = nullptr;
    p->sideParams = nullptr;
    p->renderContext = renderContext;
    // No slot until a name fills them: an instance of an unknown name has
    // nothing to call.
    p->slots = ProcSlots{nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr};
    p->priv = nullptr;
    p->state = 0;
    p->mask = 0;
    p->owner = nullptr;
    p->outputType = 0;
    return p;
}

int32_t findBuiltinProc(const char* name, ProcInstance* instance)
{
    for (const ProcTableEntry* e = kBuiltinProcs; e->name; ++e)
        if (std::strcmp(e->name, name) == 0) {
            // The slots are copied by value, so changing them in one instance leaves the table and
            // other instances alone. When no name matches, the instance is not touched.
            instance->slots = *e->slots;
            instance->destroy = destroyProcInst;
            instance->linkFlags = 0;
            return 0;
        }
    return kVlUnknownBuiltin;
}

int32_t findProcByName(VlContext* ctx, const char* name, ProcInstance* instance)
{
    int32_t status = findBuiltinProc(name, instance);
    if (status == kVlUnknownBuiltin)
        status = rtlProc(ctx, name, instance);
    if (status)
        return status;
    // A null create slot counts as success. If create fails, the instance is not freed here and
    // stays with the caller.
    return instance->slots.create ? instance->slots.create(instance) : 0;
}

int32_t destroyProcInst(void* object)
{
    auto* p = static_cast<ProcInstance*>(object);
    // The owner may already hold another instance, so its pointer is cleared only if it still
    // names this one.
    if (p->owner && p->owner->instance == p)
        p->owner->instance = nullptr;
    p->owner = nullptr;
    // Must come before the destroy slot: that slot may free the parameter array, as phong's does,
    // and the links are reached through it.
    if (p->params)
        releaseProcLinks(p->params);
    if (p->slots.destroy)
        p->slots.destroy(p);
    freeBytes(p);
    return 0;
}

// Answers the earliest added record when names repeat, since addUserProc appends and does not
// check for duplicates.
int32_t findUserProc(VlContext* ctx, const char* name, UserProcRecord** out)
{
    *out = nullptr;
    for (UserProcRecord* r = ctx->userProcs; r; r = r->next)
        if (std::strcmp(r->name, name) == 0) {
            *out = r;
            return 0;
        }
    return kVlNoDescriptor;
}

int32_t addUserProc(VlContext* ctx, const char* name, UserProcInit init, UserProcShade shade, UserProcRelease release,
                    uint32_t flags)
{
    auto* r = static_cast<UserProcRecord*>(getBytes(sizeof(UserProcRecord)));
    if (!r)
        return kVlNoMemory;
    // Clearing the record also supplies the name's terminator, which strncpy leaves out when it
    // fills its limit. A name of 70 characters is kept as its first 63 and is found only by those.
    std::memset(r, 0, sizeof *r);
    // The name is cut to the record's room rather than run past it.
    std::strncpy(r->name, name, sizeof r->name - 1);
    r->init = init;
    r->shade = shade;
    r->release = release;
    r->flags = flags;
    // Walking the address of each next pointer lets an empty list and a filled one be extended by
    // the same store.
    UserProcRecord** tail = &ctx->userProcs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = r;
    return 0;
}

int32_t freeUserProcs(VlContext* ctx)
{
    while (UserProcRecord* r = ctx->userProcs) {
        // The head moves on before the record is freed, as next cannot be read afterwards. The
        // release callbacks are not called here.
        ctx->userProcs = r->next;
        freeBytes(r);
    }
    return 0;
}

// The two blocks must not overlap, as memcpy requires.
void procCopy(void* destination, const void* source, size_t n) { std::memcpy(destination, source, n); }

// ---- Shared stubs ----------------------------------------------------------

int32_t procStubCreate(ProcInstance*) { return 0; }
int32_t procStubPostParse(ProcInstance*, uint32_t*, uint16_t*) { return 0; }
int32_t procStubPrepare(ProcInstance*, uint32_t) { return 0; }
// The output buffer keeps whatever it held before the call, despite the success status.
int32_t procStubExecute(ProcInstance*, VlShdrContext*, void*, int32_t) { return 0; }
int32_t procStubLightDir(ProcInstance*, VlShdrContext*, float*, int32_t) { return 0; }
int32_t procStubLightShadow(ProcInstance*, VlShdrContext*, LightEntry*, int32_t) { return 0; }
int32_t procStubTransform(ProcInstance*, const float*, const float*) { return 0; }
// Also the default destroy slot. It frees nothing, so a procedure that builds parameter arrays has
// to name a destroy of its own.
int32_t procStubStep(ProcInstance*) { return 0; }
int32_t procStubApplyFilter(ProcInstance*, const LightFilterRecord*) { return 0; }
int32_t procStubLightFlags(ProcInstance*, uint16_t*) { return 0; }
int32_t procStubColorQuery(ProcInstance*, float*, int32_t) { return 0; }
int32_t procStubSaveState(ProcInstance*, VlShdrContext*, const float*) { return 0; }
int32_t procStubRestoreState(ProcInstance*, VlShdrContext*, float*) { return 0; }
int32_t procStubNextView(ProcInstance*, char*, VlRenderView*, VlCamera*, const VlCamera*, const VlRenderView*)
{
    return 1;
}
