// Document records in a list in creation order; the reactor's notifications
// run inside a recovery point of their own, since the host calls them
// between the module's calls.
#include "shell/docstate.h"

#include <new>

#include "shell/callcontext.h"
#include "shell/recovery.h"
#include "tv/tvap.h"

namespace {

DocStateManager* manager = nullptr;
bool drawingSetUp = false;

class RenderDocReactor : public TvApDocManagerReactor {
public:
    void documentSwitch(TvApDocument* d) override
    {
        runAtRecoveryPoint([d] { onDocumentSwitch(d); });
    }
    void documentDestroyed(TvApDocument* d) override
    {
        runAtRecoveryPoint([d] { onDocumentDestroy(d); });
    }
    void documentEnsureCurrent(TvApDocument* d) override
    {
        runAtRecoveryPoint([d] { onDocumentEnsureCurrent(d); });
    }
    void documentLeft(TvApDocument* d) override
    {
        runAtRecoveryPoint([d] { onDocumentLeave(d); });
    }
};

DocState* find(TvApDocument* document)
{
    for (DocState* s = manager != nullptr ? manager->first : nullptr; s != nullptr; s = s->next)
        if (s->key == document)
            return s;
    return nullptr;
}

DocState* newRecord(TvApDocument* document)
{
    auto* s = new DocState{};
    s->key = document;
    s->next = nullptr;
    s->argsGiven = false;
    s->drawingSetUp = false;
    s->drawing = drawingDataDefaults();
    s->pipeline = pipelineDefaults();
    s->output = outputDefaults();
    s->materialsUi = materialsUiDefaults();
    s->sceneUi = sceneUiDefaults();
    s->klt = kltDefaults();
    return s;
}

}  // namespace

DocStateManager* createDocStateManager(TvApDocument*)
{
    manager = new DocStateManager;
    manager->reactor = new RenderDocReactor;
    tvapDocManager()->addReactor(manager->reactor);
    return manager;
}

void destroyDocStateManager()
{
    if (manager == nullptr)
        return;
    if (manager->reactor != nullptr) {
        tvapDocManager()->removeReactor(manager->reactor);
        delete manager->reactor;
    }
    docStateFreeAll(manager->first);
    delete manager;
    manager = nullptr;
}

DocStateManager* docStateManager() { return manager; }

void docStateSelect(TvApDocument* document)
{
    if (manager == nullptr)
        return;
    DocState* s = find(document);
    if (s == nullptr) {
        // Made before anything changes: when it cannot be made the current
        // record stays as it was.
        s = newRecord(document);
        if (manager->first == nullptr) {
            manager->first = s;
        } else {
            DocState* last = manager->first;
            while (last->next != nullptr)
                last = last->next;
            last->next = s;
        }
    }
    manager->current = s;
}

bool docStateIsCurrent(TvApDocument* document)
{
    return manager != nullptr && manager->current != nullptr && manager->current->key == document;
}

void docStateRemove(TvApDocument* document)
{
    if (manager == nullptr)
        return;
    for (DocState** link = &manager->first; *link != nullptr; link = &(*link)->next) {
        DocState* s = *link;
        if (s->key != document)
            continue;
        *link = s->next;
        // The next switch must save nothing into another document's record.
        // The current document's lists live in the globals; another's in
        // its record, saved when it was left.
        if (manager->current == s) {
            manager->current = nullptr;
            drawingDataRelease(&drawingData);
        } else {
            drawingDataRelease(&s->drawing);
        }
        delete s;
        return;
    }
}

void docStateFreeAll(DocState* first)
{
    // Last first, as the list was built.
    if (first == nullptr)
        return;
    docStateFreeAll(first->next);
    // The current record's lists are the globals', released with them.
    if (manager == nullptr || manager->current != first)
        drawingDataRelease(&first->drawing);
    delete first;
    if (manager != nullptr && manager->first == first) {
        manager->first = nullptr;
        manager->current = nullptr;
    }
}

void saveModuleGlobals()
{
    if (manager == nullptr || manager->current == nullptr)
        return;
    DocState& s = *manager->current;
    s.argsGiven = callContext().argsGiven;
    s.drawingSetUp = drawingSetUp;
    s.drawing = drawingData;
    s.pipeline = pipelineData;
    s.output = outputData;
    s.materialsUi = materialsUiData;
    s.sceneUi = sceneUiData;
    s.klt = kltData;
}

void restoreModuleGlobals()
{
    if (manager == nullptr || manager->current == nullptr)
        return;
    const DocState& s = *manager->current;
    callContext().argsGiven = s.argsGiven;
    drawingSetUp = s.drawingSetUp;
    drawingData = s.drawing;
    pipelineData = s.pipeline;
    outputData = s.output;
    materialsUiData = s.materialsUi;
    sceneUiData = s.sceneUi;
    kltData = s.klt;
}

void onDocumentSwitch(TvApDocument* document)
{
    saveModuleGlobals();
    docStateSelect(document);
    restoreModuleGlobals();
}

void onDocumentDestroy(TvApDocument* document) { docStateRemove(document); }

void onDocumentEnsureCurrent(TvApDocument* document)
{
    if (docStateIsCurrent(document))
        return;
    // The globals still belong to the current record: keep them there
    // before the document's own are restored, so nothing set since the last
    // save is lost.
    saveModuleGlobals();
    docStateSelect(document);
    restoreModuleGlobals();
}

void onDocumentLeave(TvApDocument*) { saveModuleGlobals(); }

bool drawingSetUpFlag() { return drawingSetUp; }

void setDrawingSetUpFlag(bool set) { drawingSetUp = set; }
