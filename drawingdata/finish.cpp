// FINISH: the entry of the command that edits and attaches materials; its
// dialog and its argument form belong to the materials commands.
#include "drawingdata/blocks.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/shaderinserts.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "ui/materials/materials.h"

int cmdFinish(tvResbuf* args)
{
    const bool withArguments = callContext().argsGiven;
    if (isPaperSpace(true))
        return withArguments ? TV_NIL : TV_NORMAL;
    MaterialGlobals& g = materialGlobals();
    if (g.last == nullptr)
        g.last = g.global;
    shaderArgumentClear();
    g.shaderBlockAvailable = blockExists("rm_sdb") != 0;
    return withArguments ? finishArgs(args) : materialsDialog();
}
