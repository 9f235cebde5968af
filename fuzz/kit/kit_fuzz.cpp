// Feeds arbitrary text to the kit's two readers of outside strings: renderer
// start with its option string, and the descriptor parser with procedure
// lists made of the text's lines. The first byte chooses the renderer kind,
// the view's anti-aliasing mode and ray-trace level, and whether the
// application stops on errors; the first line is the option string; every
// further line is one descriptor of a list of two groups. Every procedure is
// then made, prepared, and run with its links on a full shading block.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/core/render/renderer.h"
#include "kit/core/system/memory.h"
#include "kit/procs/params.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"

namespace {

constexpr size_t kMaxLines = 48;

int32_t answer = 0;
int32_t onError(int32_t, int32_t) { return answer; }

void runAll(ProcList* list, RenderContext* rc, VlShdrContext* sc)
{
    static float out[kBlockSamples * 8];
    const uint16_t groups = list->groups ? static_cast<uint16_t>(list->groupCount) : 1;
    for (uint16_t g = 0; g < groups; ++g)
        for (int32_t i = -1; i < list->entryCount; ++i) {
            uint32_t mask = 0;
            ProcInstance* p = nullptr;
            int32_t status = getProcByIdx(list, rc, g, i, &mask, &p);
            if (status || !p || (p->state & kProcFailed))
                continue;
            if (initShadTree(p, sc, 0) || (p->state & kProcFailed))
                continue;
            if (p->params && runProcLinks(p->params, sc, kPkBefore, kBlockSamples))
                continue;
            if (p->slots.execute)
                p->slots.execute(p, sc, out, kBlockSamples);
            if (p->params)
                runProcLinks(p->params, sc, kPkAfter, kBlockSamples);
            if (p->params)
                for (int32_t k = 0; p->params[k].name; ++k)
                    if (p->params[k].kind == kPkLinked)
                        execLink(p, sc, k, kBlockSamples);
            float rgba[4];
            procShadowColor(p->owner ? p->owner : &list->entries[0], rgba);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < kMaxLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    VlContext* ctx = nullptr;
    if (createKitContext(&ctx))
        return 0;
    answer = (control & 0x80) ? 1 : 0;
    ctx->errorCallback = onError;

    uint8_t row[16 * 4];
    uint8_t* rowWord = row;
    VlRenderView view{};
    view.width = view.height = 16;
    view.pixelWidth = view.pixelHeight = 1.0f;
    view.aaMode = static_cast<int16_t>((control >> 1) % 10);
    view.rtLevel = static_cast<int16_t>((control >> 5) & 3);
    view.rowBuffer = &rowWord;
    VlRenderer* renderer = nullptr;
    const int32_t kind = (control & 1) ? 1 : 2;
    renderStart(ctx, kind, &renderer, nullptr, &view, nullptr, nullptr, lines[0].c_str());

    RenderContext bare{};
    bare.kit = ctx;
    RenderContext* rc = renderer ? &renderer->rc : &bare;

    std::vector<char*> descs;
    for (size_t i = 1; i < lines.size(); ++i)
        descs.push_back(newProcDesc(lines[i].c_str()));
    const uint16_t groups[2] = {0, static_cast<uint16_t>(descs.size() / 2)};
    ProcList* list = newProcListFromDescs(descs.data(), static_cast<int32_t>(descs.size()), groups, 2);
    if (list) {
        vlRef(list);
        VlShdrContext* sc = newShdrContext(kBlockSamples);
        if (sc && growShdrContext(sc, kShdrArrayMask & ~(kMaskRays | kMaskHits), 3 + 8) == 0) {
            sc->renderContext = rc;
            runAll(list, rc, sc);
        }
        freeShdrContext(sc);
        vlRelease(list);
    } else {
        for (char* d : descs)
            freeBytes(d);
    }

    if (renderer)
        vlRelease(renderer);
    destroyKitContext(ctx);
    return 0;
}
