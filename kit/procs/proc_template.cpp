// Template-built parameter arrays and the shared colour queries.
#include "kit/procs/proc_template.h"

#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"

int32_t templateCreate(ProcInstance* p, const ProcTemplate& t)
{
    // The array and its holders are one block: the entries, the end record,
    // then one holder per entry.
    const size_t entries = static_cast<size_t>(t.count) + 1;
    void* priv = getBytes(t.privateBytes);
    // Seven parameters take eight entries and seven holders. Being one block, the holders go when
    // templateDestroy frees the array and must not be freed on their own.
    auto* params = static_cast<ParamEntry*>(
        getBytes(entries * sizeof(ParamEntry) + static_cast<size_t>(t.count) * sizeof(ParamHolder)));
    if (!priv || !params) {
        freeBytes(priv);
        freeBytes(params);
        // With both fields null, templateDestroy can still be called on this instance.
        p->priv = nullptr;
        p->params = nullptr;
        return kVlNoMemory;
    }
    auto* holders = reinterpret_cast<ParamHolder*>(params + entries);
    std::memset(priv, 0, t.privateBytes);
    // Runs on a zeroed block, so a template's defaults need to set only what is not zero.
    if (t.setDefaults)
        t.setDefaults(priv);
    for (int32_t i = 0; i < t.count; ++i) {
        const ParamSpec& s = t.params[i];
        holders[i].next = nullptr;
        holders[i].value = s.offset == kNoStorage ? nullptr : static_cast<char*>(priv) + s.offset;
        params[i] = ParamEntry{s.name, nullptr, 0, &holders[i], s.type, s.kind};
    }
    // The null name ends the walks over the array in runProcLinks, prepareProcLinks and
    // releaseProcLinks.
    params[t.count] = ParamEntry{nullptr, nullptr, 0, nullptr, 0, 0};
    p->priv = priv;
    p->params = params;
    return 0;
}

// Links are not released here. They are held in the array freed below, so releaseProcLinks has to
// run before this.
int32_t templateDestroy(ProcInstance* p, const ProcTemplate& t)
{
    if (p->priv) {
        // The string pointers live in the private block, so they are freed before the block
        // itself.
        for (int32_t i = 0; i < t.count; ++i)
            if (t.params[i].type == kPtStringNew && t.params[i].offset != kNoStorage) {
                char** s = reinterpret_cast<char**>(static_cast<char*>(p->priv) + t.params[i].offset);
                freeBytes(*s);
                *s = nullptr;
            }
    }
    if (p->params) {
        freeBytes(p->params);
        p->params = nullptr;
    }
    freeBytes(p->priv);
    p->priv = nullptr;
    return 0;
}

// The index also fits the instance's params, since templateCreate fills them in template order.
int32_t templateIndex(const ProcTemplate& t, const char* name)
{
    for (int32_t i = 0; i < t.count; ++i)
        if (std::strcmp(t.params[i].name, name) == 0)
            return i;
    return -1;
}

static void setAll(float* out, float v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = v;
}

int32_t queryShadowOrLine(const float* shadowColor, const float* lineColor, float* out, int32_t which)
{
    if (which == 3)
        return kVlNoColour;
    // An unknown query returns 0 with out untouched, so a caller that reads out has to fill it
    // beforehand, as procColorBytes does with zeros.
    if (which != 1 && which != 2)
        return 0;
    const float* c = which == 1 ? shadowColor : lineColor;
    if (colorIsSet(c))
        std::memcpy(out, c, 8 * sizeof(float));
    else
        setAll(out, 1.0f);
    return 0;
}

int32_t queryWithBaseColor(const float* shadowColor, const float* lineColor, const float* firstSample, bool colorLinked,
                           float* out, int32_t which)
{
    // The first sample is a valid answer only while the input is unlinked; a linked procedure can
    // give each sample another colour.
    if (which == 3) {
        if (colorLinked)
            return kVlNoColour;
        std::memcpy(out, firstSample, 8 * sizeof(float));
        return 0;
    }
    if (which != 1 && which != 2)
        return 0;
    // A colour that is set wins even when the input is linked. Only an unset one falls back to the
    // sample, or to 1.0 if there is a link.
    const float* c = which == 1 ? shadowColor : lineColor;
    if (colorIsSet(c))
        std::memcpy(out, c, 8 * sizeof(float));
    else if (!colorLinked)
        std::memcpy(out, firstSample, 8 * sizeof(float));
    else
        setAll(out, 1.0f);
    return 0;
}

void fillSamples(float* samples, int32_t count, const float* color8)
{
    // Samples lie eight floats apart, so sample 2 starts at float 16; a count of 0 or less writes
    // nothing.
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(samples + 8 * i, color8, 8 * sizeof(float));
}

void fillSamples4(float* samples, int32_t count, float r, float g, float b, float a)
{
    const float c[8] = {r, g, b, a, r, g, b, a};
    fillSamples(samples, count, c);
}

// Renderer option flag 16 switches ray tracing on.
bool renderHasRayTracer(const RenderContext* rc) { return rc && rc->renderer && (rc->renderer->flags & 16); }
