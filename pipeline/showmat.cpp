// SHOWMAT: which material an object, a colour index or a layer gets, and
// why. Interactively one line is printed; a programmatic call answers the
// list (code, material name).
#include <cstdio>

#include "drawingdata/attachment.h"
#include "pipeline/pipeline.h"
#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "tv/tvcore.h"
#include "tv/tvdb.h"
#include "tv/tvut.h"
#include "ui/materials/materialinfo.h"

namespace {

struct Resolved {
    MaterialEntry* entry = nullptr;
    int kind = foundCancelled;
    int colour = 0;
    char layer[layerNameSize] = {};
};

// The nested pick's list: (entity point matrix [containers]); false for
// a list with nothing in it.
bool resolvePickList(const tvResbuf* first, Resolved* r)
{
    const tvResbuf* item = first->next;
    if (item == nullptr || item->code == TVT_LE)
        return false;
    if (item->code != TVT_ENAME) {
        r->kind = foundNoEntity;
        return true;
    }
    tvdsName entity = item->value.name;
    // Past the point and the matrix (a list of four row lists) to the
    // optional list of containing inserts.
    const tvResbuf* containers = nullptr;
    int depth = 0;
    int listsSeen = 0;
    for (const tvResbuf* p = item->next; p != nullptr; p = p->next) {
        if (p->code == TVT_LB) {
            if (depth == 0 && ++listsSeen == 2) {
                containers = p;
                break;
            }
            ++depth;
        } else if (p->code == TVT_LE) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    r->entry = materialOfPickedEntity(&entity, containers, &r->kind, &r->colour, r->layer);
    return true;
}

void resolve(const tvResbuf* arg, Resolved* r)
{
    switch (arg->code) {
    case TVT_SHORT:
        r->colour = arg->value.i16;
        r->entry = materialByColour(&r->colour, "", &r->kind);
        if (r->entry != nullptr)
            r->kind = foundByColour;
        break;
    case TVT_STR:
        std::snprintf(r->layer, sizeof r->layer, "%s", arg->value.text != nullptr ? arg->value.text : "");
        r->entry = materialByLayer(r->layer, &r->kind);
        if (r->entry != nullptr)
            r->kind = foundByLayer;
        break;
    case TVT_ENAME: {
        tvResbuf* list = tvdbEntGet(&arg->value.name);
        r->entry = entityMaterialInfo(list, &r->kind, &r->colour, r->layer);
        if (list != nullptr)
            tvutRelRb(list);
        break;
    }
    default: break;
    }
}

int apiCode(int kind) { return kind == foundNoEntity ? foundGlobal : kind; }

void printResolved(const Resolved& r)
{
    if (r.entry == nullptr)
        return;
    switch (r.kind) {
    case foundAttached: msgPrint(56, 23, r.entry->name); break;
    case foundByColour: msgPrint(56, 21, r.entry->name, r.colour); break;
    case foundByLayer: msgPrint(56, 27, r.entry->name, r.layer); break;
    case foundGlobal: msgPrint(56, 22, r.entry->name); break;
    case foundNoEntity: msgPrint(56, 29, r.entry->name); break;
    default: break;
    }
}

}  // namespace

int cmdShowmat(tvResbuf* args)
{
    Resolved r;
    if (args == nullptr) {
        r.entry = pickEntityNested(&r.kind, &r.colour, r.layer);
    } else if (args->code == TVT_LB) {
        if (!resolvePickList(args, &r))
            return TV_NIL;
    } else {
        resolve(args, &r);
    }
    CallContext& call = callContext();
    if (call.inApiCall) {
        // Nothing resolved (a cancelled pick, an unbound colour or layer)
        // answers nil.
        if (r.entry == nullptr || r.kind == foundCancelled)
            return TV_NIL;
        tvResbuf* answer = tvutBuildList(TVT_SHORT, apiCode(r.kind), TVT_STR, r.entry->name, 0);
        if (call.apiResult != nullptr) {
            tvutRelRb(*call.apiResult);
            *call.apiResult = answer;
        } else {
            tvutRelRb(answer);
        }
        return TV_T;
    }
    printResolved(r);
    return args == nullptr ? TV_NORMAL : TV_T;
}
