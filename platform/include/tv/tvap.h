// Tavrel host interface: documents, the document manager and its reactors.
#pragma once

#include "tv/tvrx.h"

class TvDbDatabase;

// An open document of the host: one drawing and its database.
class TV_EXPORT TvApDocument : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // The drawing's file name, "" for a new drawing not yet saved.
    virtual const char* fileName() const = 0;
    // The drawing's database.
    virtual TvDbDatabase* database() const = 0;
    // The host's number of the document (1 for the first one opened).
    virtual int number() const = 0;
};

// Notifications of the document manager. Each does nothing unless a
// derived reactor overrides it; they come between the module's own calls.
//   documentCreated     a document was opened
//   documentSwitch      the document became current (after a switch)
//   documentDestroyed   the document is going away (after its drawing
//                       was unloaded; no call follows for it)
//   documentEnsureCurrent
//                       a module's call for the document follows (its
//                       drawing loading, one of its functions)
//   documentLeft        the document stops being current
// A switch from A to B sends documentLeft(A) then documentSwitch(B).
class TV_EXPORT TvApDocManagerReactor : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    virtual void documentCreated(TvApDocument* document);
    virtual void documentSwitch(TvApDocument* document);
    virtual void documentDestroyed(TvApDocument* document);
    virtual void documentEnsureCurrent(TvApDocument* document);
    virtual void documentLeft(TvApDocument* document);
};

class TV_EXPORT TvApDocManager : public TvRxObject {
public:
    TvRxClass* isA() const override;
    static TvRxClass* desc();
    // The current document; null only while none is open.
    virtual TvApDocument* curDocument() const = 0;
    virtual int documentCount() const = 0;
    virtual TvApDocument* documentAt(int index) const = 0;
    // Reactors are notified in the order they were added. Adding one
    // twice adds it once; removing one that is not there does nothing.
    virtual void addReactor(TvApDocManagerReactor* reactor) = 0;
    virtual void removeReactor(TvApDocManagerReactor* reactor) = 0;
    // A bracket around the work of one function: the host keeps the
    // current document locked for it. Brackets nest.
    virtual void documentBracketBegin() = 0;
    virtual void documentBracketEnd() = 0;
};

TV_BEGIN_C
TV_EXPORT TvApDocManager* tvapDocManager(void);
TV_END_C
