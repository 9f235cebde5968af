// A document's drawing database. It holds no entities yet: the drawing's
// objects, tables and extended data join it with the drawing file.
#pragma once

#include <vector>

#include "tv/tvdb.h"

namespace tvplat {

struct ModuleRecord;

class Database : public TvDbDatabase {
public:
    void addReactor(TvDbDatabaseReactor* reactor) override;
    void removeReactor(TvDbDatabaseReactor* reactor) override;
    // Forgets the reactors a module added; answers how many.
    int dropReactorsOf(ModuleRecord* module);
    size_t reactorCount() const { return reactors_.size(); }

private:
    struct Entry {
        TvDbDatabaseReactor* reactor;
        ModuleRecord* owner;
    };
    std::vector<Entry> reactors_;
};

}  // namespace tvplat
