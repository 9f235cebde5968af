// Documents and the document manager: opening, switching and closing
// documents, the reactors told about it, and the drawing messages that
// modules get for each document.
#include <algorithm>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {

// A new document is complete at once: fresh variables, an empty database with undo started, and a
// default name from its number.
Document::Document(int number) : number_(number), vars_(newDrawingVars()), database_(std::make_unique<Database>())
{
    database_->startUndo();
    setDrawing("");
}

// The symbol values are raw result-buffer chains, which the map would not release by itself.
Document::~Document() { clearSymbols(); }

TvDbDatabase* Document::database() const { return database_.get(); }

// Keeps the path and the two name variables in step. Document 3 with an empty path gets DRWNAME
// "Drawing3.tvds" and an empty DRWPREFIX. The names go into the present vars_, so a replaced set
// of variables needs this call again.
void Document::setDrawing(const std::string& path)
{
    path_ = path;
    fileName_ = path;
    std::string name = path.empty() ? "Drawing" + std::to_string(number_) + ".tvds" : fileNameOf(path);
    std::string prefix = path.empty() ? std::string() : folderOf(path);
    setVarTextIn(*vars_, "DRWNAME", name);
    setVarTextIn(*vars_, "DRWPREFIX", prefix);
}

// Takes over both objects and destroys the old ones, so pointers to the former database or
// variables end here. Neither argument may be null, as both are used at once.
void Document::adopt(std::unique_ptr<Database> database, std::unique_ptr<DrawingVars> vars)
{
    bool current = currentDoc() == this;
    database_ = std::move(database);
    database_->startUndo();
    vars_ = std::move(vars);
    // The shared pointer to the current variables would otherwise still lead to the set just
    // destroyed.
    if (current)
        setCurrentDrawingVars(vars_.get());
    // The new variables do not yet carry this document's name. A caller that brings another path
    // calls setDrawing again afterwards.
    setDrawing(path_);
}

bool readDrawing(const std::string& path, std::unique_ptr<Database>* database, std::unique_ptr<DrawingVars>* vars,
                 std::string* error)
{
    // Loading goes into fresh objects that are handed over only on success, so after a failure the
    // caller's pointers are unchanged.
    auto db = std::make_unique<Database>(true);
    auto v = newDrawingVars();
    std::string why;
    if (!loadDrawingFile(path, db.get(), v.get(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    *database = std::move(db);
    *vars = std::move(v);
    return true;
}

void Document::forgetFunctionsOf(ModuleRecord* module)
{
    // Erasing invalidates the iterator, so the loop goes on from the one that erase answers.
    for (auto it = functions.begin(); it != functions.end();)
        it = it->second.module == module ? functions.erase(it) : std::next(it);
}

void Document::clearSymbols()
{
    for (auto& symbol : symbols)
        tvutRelRb(symbol.second);
    symbols.clear();
}

namespace {

// The one holder of the document state: it owns the documents, while current merely points at one
// of them or is null. The free functions below work on its fields directly.
class DocManager : public TvApDocManager {
public:
    TvApDocument* curDocument() const override { return current; }
    int documentCount() const override { return static_cast<int>(docs.size()); }
    TvApDocument* documentAt(int index) const override
    {
        return index >= 0 && index < documentCount() ? docs[static_cast<size_t>(index)].get() : nullptr;
    }
    void addReactor(TvApDocManagerReactor* reactor) override
    {
        if (!reactor)
            return;
        // A reactor is held once, however often it is added, and keeps the owner of its first
        // registration.
        for (const auto& entry : reactors)
            if (entry.reactor == reactor)
                return;
        // The calling module is recorded so that it can be made the caller during notifications
        // and its reactors dropped by dropReactorsOf.
        reactors.push_back({reactor, callingModule()});
    }
    void removeReactor(TvApDocManagerReactor* reactor) override
    {
        reactors.erase(std::remove_if(reactors.begin(),
                                      reactors.end(),
                                      [&](const ReactorEntry& e) { return e.reactor == reactor; }),
                       reactors.end());
    }
    void documentBracketBegin() override
    {
        ++bracketDepth;
        tracef(TraceBracket, "document bracket begins (%d)", bracketDepth);
    }
    void documentBracketEnd() override
    {
        if (bracketDepth == 0) {
            transcriptf("; warning: a document bracket ends that was not begun\n");
            return;
        }
        // Traced before the decrement, so both ends of a bracket show the same number: the
        // outermost begins as 1 and ends as 1, leaving depth 0.
        tracef(TraceBracket, "document bracket ends (%d)", bracketDepth);
        --bracketDepth;
    }

    struct ReactorEntry {
        TvApDocManagerReactor* reactor;
        ModuleRecord* owner;
    };
    std::vector<std::unique_ptr<Document>> docs;
    Document* current = nullptr;
    std::vector<ReactorEntry> reactors;
    int bracketDepth = 0;
    // Numbers are not given again after a document closes; only destroyAllDocuments starts over at
    // 1. That leaves 0 free to mean no document.
    int nextNumber = 1;
};

DocManager& manager()
{
    static DocManager* instance = new DocManager;
    return *instance;
}

const char* eventName(DocEvent event)
{
    switch (event) {
    case DocEvent::Created: return "documentCreated";
    case DocEvent::Switch: return "documentSwitch";
    case DocEvent::Destroyed: return "documentDestroyed";
    case DocEvent::EnsureCurrent: return "documentEnsureCurrent";
    case DocEvent::Left: return "documentLeft";
    }
    return "?";
}

// Changes the current document and its variables together and tells nobody. Callers send Left
// before it and Switch after it where reactors should hear.
void makeCurrent(Document* document)
{
    manager().current = document;
    setCurrentDrawingVars(document ? &document->vars() : nullptr);
}

void unloadDrawing(Document* document)
{
    // Modules hear in the reverse order of their start-up.
    std::vector<ModuleRecord*> list = modules();
    // Works on a copy of the module list, so reversing it leaves the start-up order itself alone.
    std::reverse(list.begin(), list.end());
    bool told = false;
    for (ModuleRecord* module : list) {
        // Only a running module that was told of this drawing hears that it unloads.
        if (!document->drawingLoadedIn.count(module) || module->state != ModuleRecord::Running)
            continue;
        // Sent once, before the first module is called, and not at all when no module has to be
        // told.
        if (!told)
            notifyDocument(DocEvent::EnsureCurrent, document);
        told = true;
        callEntry(module, TVRX_DRAWING_UNLOADED, nullptr);
        // Without this, loadDrawingInModules would pass the module over when the document takes
        // its next drawing.
        document->drawingLoadedIn.erase(module);
    }
    // Functions and symbols go last, so they still exist while the modules handle the unload
    // message.
    document->functions.clear();
    document->clearSymbols();
}

bool othersRefuseSeveralDocuments(std::string* error)
{
    for (ModuleRecord* module : modules()) {
        // The first running module that is not mdiAware decides, and its name goes into the
        // message; error must not be null.
        if (module->state == ModuleRecord::Running && !module->mdiAware) {
            *error = module->fileName + " does not work with several documents";
            return true;
        }
    }
    return false;
}

int sdiCheck(const VarValue& value)
{
    // Setting SDI to 1 with two documents open is out of range; with one or none it passes, and 0
    // passes at any count.
    return value.integer != 0 && manager().docs.size() > 1 ? TV_ERRNO_OUT_OF_RANGE : 0;
}

}  // namespace

Document* currentDoc() { return manager().current; }

std::vector<Document*> documents()
{
    std::vector<Document*> list;
    for (const auto& d : manager().docs)
        list.push_back(d.get());
    return list;
}

Document* documentByNumber(int number)
{
    for (const auto& d : manager().docs)
        if (d->number() == number)
            return d.get();
    return nullptr;
}

void notifyDocument(DocEvent event, Document* document)
{
    tracef(TraceDocument, "%s %d", eventName(event), document ? document->number() : 0);
    // A reactor may remove itself (or others) while it is told.
    std::vector<DocManager::ReactorEntry> list = manager().reactors;
    // The loop walks the copy but looks each reactor up in the live list, so one removed meanwhile
    // is not called. One added meanwhile first hears the next event.
    for (const auto& entry : list) {
        auto& now = manager().reactors;
        if (std::find_if(now.begin(), now.end(), [&](const DocManager::ReactorEntry& e) {
                return e.reactor == entry.reactor;
            }) == now.end())
            continue;
        // The owner becomes the calling module for the length of the call, so anything the reactor
        // registers is put down to it.
        if (entry.owner)
            pushModule(entry.owner);
        // An exception is stopped here so that popModule still runs and the remaining reactors are
        // told.
        try {
            switch (event) {
            case DocEvent::Created: entry.reactor->documentCreated(document); break;
            case DocEvent::Switch: entry.reactor->documentSwitch(document); break;
            case DocEvent::Destroyed: entry.reactor->documentDestroyed(document); break;
            case DocEvent::EnsureCurrent: entry.reactor->documentEnsureCurrent(document); break;
            case DocEvent::Left: entry.reactor->documentLeft(document); break;
            }
        } catch (...) {
            transcriptf("; error: an exception left a document reactor\n");
        }
        if (entry.owner)
            popModule();
    }
}

void loadDrawingInModules(Document* document)
{
    bool told = false;
    for (ModuleRecord* module : modules()) {
        if (module->state != ModuleRecord::Running || document->drawingLoadedIn.count(module))
            continue;
        // Marked before the call, so a nested load from inside the module's entry does not tell it
        // twice. A module that answers with a failure stays marked too and is not asked again
        // until the drawing unloads.
        document->drawingLoadedIn.insert(module);
        if (!told)
            notifyDocument(DocEvent::EnsureCurrent, document);
        told = true;
        if (callEntry(module, TVRX_DRAWING_LOADED, nullptr) != TVRX_RET_OK)
            transcriptf("; error: %s failed to take the drawing %s\n",
                        module->fileName.c_str(),
                        document->fileName()[0] ? document->fileName() : "(new)");
    }
}

int dropReactorsOf(ModuleRecord* module)
{
    auto& list = manager().reactors;
    size_t before = list.size();
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const DocManager::ReactorEntry& e) { return e.owner == module; }),
        list.end());
    // The number of reactors dropped.
    return static_cast<int>(before - list.size());
}

void forgetFunctionsOf(ModuleRecord* module)
{
    for (const auto& d : manager().docs)
        d->forgetFunctionsOf(module);
}

void closeAllDocuments()
{
    // Each drawing unloads while its document is current, the current
    // one last.
    Document* last = manager().current;
    // With documents 1, 2 and 3 open and 2 current, the order is 1, 3, 2. The pointers are
    // collected first because current changes during the loop.
    std::vector<Document*> order;
    for (const auto& d : manager().docs)
        if (d.get() != last)
            order.push_back(d.get());
    if (last)
        order.push_back(last);
    for (Document* document : order) {
        Document* current = manager().current;
        // The documents stay in the list after this; destroyAllDocuments removes them.
        if (document != current) {
            if (current)
                notifyDocument(DocEvent::Left, current);
            makeCurrent(document);
            notifyDocument(DocEvent::Switch, document);
        }
        unloadDrawing(document);
    }
}

void destroyAllDocuments()
{
    auto& docs = manager().docs;
    while (!docs.empty()) {
        Document* last = docs.back().get();
        // Reactors are told while the object still exists.
        notifyDocument(DocEvent::Destroyed, last);
        // Cleared before the document is deleted, so that neither current nor the shared variables
        // pointer is left dangling.
        if (manager().current == last)
            makeCurrent(nullptr);
        docs.pop_back();
    }
    manager().nextNumber = 1;
    manager().bracketDepth = 0;
}

void documentsStart() { setVarCheck("SDI", sdiCheck); }

int documentBracketDepth() { return manager().bracketDepth; }

}  // namespace tvplat

using namespace tvplat;

// The class object is made on the first call and shared from then on; asking for the parent's desc
// makes sure that the parent exists first.
TvRxClass* TvApDocument::desc()
{
    static TvRxClass* cls = new TvRxClass("TvApDocument", TvRxObject::desc());
    return cls;
}

TvRxClass* TvApDocument::isA() const { return desc(); }

TvRxClass* TvApDocManager::desc()
{
    static TvRxClass* cls = new TvRxClass("TvApDocManager", TvRxObject::desc());
    return cls;
}

TvRxClass* TvApDocManager::isA() const { return desc(); }

TvRxClass* TvApDocManagerReactor::desc()
{
    static TvRxClass* cls = new TvRxClass("TvApDocManagerReactor", TvRxObject::desc());
    return cls;
}

TvRxClass* TvApDocManagerReactor::isA() const { return desc(); }

// Empty defaults, so a reactor overrides just the events it cares about.
void TvApDocManagerReactor::documentCreated(TvApDocument*) {}
void TvApDocManagerReactor::documentSwitch(TvApDocument*) {}
void TvApDocManagerReactor::documentDestroyed(TvApDocument*) {}
void TvApDocManagerReactor::documentEnsureCurrent(TvApDocument*) {}
void TvApDocManagerReactor::documentLeft(TvApDocument*) {}

TvApDocManager* tvapDocManager() { return &manager(); }

// Answers the number of the document that holds the drawing, or 0 on failure. An empty path asks
// for a new, empty drawing.
int tvhost::newDocument(const std::string& drawingPath, std::string* error)
{
    std::string why;
    std::string path = drawingPath.empty() ? std::string() : normalisePath(drawingPath);
    if (!path.empty() && !isFile(path)) {
        why = "can't find the drawing " + path;
        if (error)
            *error = why;
        return 0;
    }
    std::unique_ptr<Database> database;
    std::unique_ptr<DrawingVars> vars;
    // Read before anything is unloaded or created, so an unreadable file leaves the open documents
    // as they were.
    if (!path.empty() && !readDrawing(path, &database, &vars, error))
        return 0;
    DocManager& m = manager();
    Document* current = m.current;
    if (current && varShort("SDI") != 0) {
        // One document at a time: its drawing is replaced.
        unloadDrawing(current);
        if (database)
            current->adopt(std::move(database), std::move(vars));
        else
            current->adopt(std::make_unique<Database>(), newDrawingVars());
        // adopt has named the drawing by the old path, so the new one is set here, before the
        // modules hear of the drawing. The document keeps its number.
        current->setDrawing(path);
        loadDrawingInModules(current);
        return current->number();
    }
    // Asked only when a document is already open, and before a number is used up.
    if (current && othersRefuseSeveralDocuments(&why)) {
        if (error)
            *error = why;
        return 0;
    }
    auto document = std::make_unique<Document>(m.nextNumber++);
    if (database)
        document->adopt(std::move(database), std::move(vars));
    document->setDrawing(path);
    // Kept because the unique pointer is empty after the move into the list.
    Document* created = document.get();
    m.docs.push_back(std::move(document));
    // Reactors hear Created, then Left for the old document, then Switch, and the modules load the
    // drawing last, when the new document is current.
    notifyDocument(DocEvent::Created, created);
    if (current)
        notifyDocument(DocEvent::Left, current);
    makeCurrent(created);
    notifyDocument(DocEvent::Switch, created);
    loadDrawingInModules(created);
    return created->number();
}

bool tvhost::switchDocument(int number)
{
    Document* target = documentByNumber(number);
    if (!target)
        return false;
    Document* current = manager().current;
    // Already current: a success without any event.
    if (target == current)
        return true;
    if (current)
        notifyDocument(DocEvent::Left, current);
    makeCurrent(target);
    notifyDocument(DocEvent::Switch, target);
    loadDrawingInModules(target);
    return true;
}

bool tvhost::closeDocument(int number)
{
    Document* target = documentByNumber(number);
    if (!target)
        return false;
    // Comes first, before the current document changes or the drawing and its symbols go.
    cancelOpenCommand();
    DocManager& m = manager();
    Document* previous = m.current;
    if (target != previous) {
        // Its drawing unloads while it is current, as a user closing it
        // would have it.
        if (previous)
            notifyDocument(DocEvent::Left, previous);
        makeCurrent(target);
        notifyDocument(DocEvent::Switch, target);
    }
    // Unload, Left and Destroyed all happen while the target is current and still in the list;
    // only then is current cleared and the object deleted.
    unloadDrawing(target);
    notifyDocument(DocEvent::Left, target);
    notifyDocument(DocEvent::Destroyed, target);
    makeCurrent(nullptr);
    auto& docs = m.docs;
    docs.erase(
        std::remove_if(docs.begin(), docs.end(), [&](const std::unique_ptr<Document>& d) { return d.get() == target; }),
        docs.end());
    // With 1, 2 and 3 open, closing 3 while 1 is current goes back to 1, closing 1 while it is
    // current goes to 2, and closing the sole document leaves none current.
    Document* next = previous && previous != target ? previous : (docs.empty() ? nullptr : docs.front().get());
    if (next) {
        makeCurrent(next);
        notifyDocument(DocEvent::Switch, next);
        loadDrawingInModules(next);
    }
    return true;
}

int tvhost::currentDocument() { return manager().current ? manager().current->number() : 0; }

std::vector<int> tvhost::documentNumbers()
{
    std::vector<int> numbers;
    for (const auto& d : manager().docs)
        numbers.push_back(d->number());
    return numbers;
}

bool tvhost::saveDrawing(const std::string& path, std::string* error)
{
    Document* document = currentDoc();
    // The message for the case without a document, when saveDrawingFile is not reached.
    std::string why = "no drawing is open";
    // Saving does not call setDrawing, so the document keeps its own path when the file goes
    // elsewhere.
    if (document && saveDrawingFile(document->db(), document->vars(), normalisePath(path), &why))
        return true;
    if (error)
        *error = why;
    return false;
}

bool tvhost::loadDrawing(const std::string& path, std::string* error)
{
    Document* document = currentDoc();
    if (!document) {
        if (error)
            *error = "no document is open";
        return false;
    }
    std::string file = normalisePath(path);
    std::unique_ptr<Database> database;
    std::unique_ptr<DrawingVars> vars;
    // The old drawing is unloaded only after the new one has been read in full, so a failed load
    // changes nothing in the document.
    if (!readDrawing(file, &database, &vars, error))
        return false;
    unloadDrawing(document);
    document->adopt(std::move(database), std::move(vars));
    document->setDrawing(file);
    loadDrawingInModules(document);
    return true;
}

bool tvhost::readDrawingText(const std::string& text, std::string* canonical, std::string* error)
{
    // A scratch database and variables take the text, so no open document is touched.
    Database db(true);
    std::unique_ptr<DrawingVars> vars = newDrawingVars();
    std::string why;
    // The qualifier is needed: the plain name would find this function's own scope first.
    if (!tvplat::readDrawingText(text, &db, vars.get(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    // The text is written anew from what was read, not copied from the input; a caller that only
    // wants the check passes null.
    if (canonical)
        *canonical = drawingText(db, *vars);
    return true;
}
