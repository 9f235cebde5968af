// The command stack: groups of commands that modules register, found by
// global or local name.
#include <algorithm>
#include <string>
#include <vector>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tvrx.h"

namespace {

// One registered command. The names are copies, so the registering module's strings need not
// outlive the call; owner is the module that was calling at registration and may be null.
struct Command {
    std::string group;
    std::string globalName;
    std::string localName;
    int flags;
    TvRxFunctionPtr handler;
    tvplat::ModuleRecord* owner;
};

class CommandStack : public TvEdCommandStack {
public:
    // Answers 0 when added, 1 when the group already has that global name and 2 when a name or the
    // handler is missing. The same global name in another group is accepted, and find then gives
    // the one registered first.
    int addCommand(const char* groupName, const char* globalName, const char* localName, int flags,
                   TvRxFunctionPtr handler, void*, int, void*, void*) override
    {
        if (!groupName || !*groupName || !globalName || !*globalName || !handler)
            return 2;
        for (const Command& c : commands_)
            if (tvplat::equalNoCase(c.group, groupName) && tvplat::equalNoCase(c.globalName, globalName))
                return 1;
        commands_.push_back({groupName,
                             globalName,
                             localName && *localName ? localName : globalName,
                             flags,
                             handler,
                             tvplat::callingModule()});
        return 0;
    }

    // Answers 0 when at least one command went, 1 for a null or unknown group.
    int removeGroup(const char* groupName) override
    {
        if (!groupName)
            return 1;
        size_t before = commands_.size();
        commands_.erase(std::remove_if(commands_.begin(),
                                       commands_.end(),
                                       [&](const Command& c) { return tvplat::equalNoCase(c.group, groupName); }),
                        commands_.end());
        return commands_.size() < before ? 0 : 1;
    }

    bool lookupCommand(const char* name, const char** groupName, TvRxFunctionPtr* handler) const override
    {
        const Command* c = find(name);
        if (!c)
            return false;
        // The text belongs to the stored command, so it must be used before the stack changes.
        if (groupName)
            *groupName = c->group.c_str();
        if (handler)
            *handler = c->handler;
        return true;
    }

    // Global and local names count alike, without regard to case. The pointer goes stale as soon
    // as a command is added or removed.
    const Command* find(const char* name) const
    {
        if (!name)
            return nullptr;
        for (const Command& c : commands_)
            if (tvplat::equalNoCase(c.globalName, name) || tvplat::equalNoCase(c.localName, name))
                return &c;
        return nullptr;
    }

    std::vector<std::string> dropOwnedBy(tvplat::ModuleRecord* module)
    {
        // Group names are gathered as copies first, because removeGroup erases from the very
        // vector this loop walks.
        std::vector<std::string> groups;
        for (const Command& c : commands_)
            if (c.owner == module && std::find(groups.begin(), groups.end(), c.group) == groups.end())
                groups.push_back(c.group);
        for (const std::string& g : groups)
            removeGroup(g.c_str());
        return groups;
    }

    tvplat::ModuleRecord* ownerOf(const char* name) const
    {
        const Command* c = find(name);
        return c ? c->owner : nullptr;
    }

private:
    std::vector<Command> commands_;
};

CommandStack& stack()
{
    // Never deleted, so the stack stays usable while other static objects are destroyed at exit.
    static CommandStack* instance = new CommandStack;
    return *instance;
}

}  // namespace

namespace tvplat {

TvEdCommandStack* commandStack() { return &stack(); }

std::vector<std::string> dropCommandsOf(ModuleRecord* module) { return stack().dropOwnedBy(module); }

// Runs a registered command's handler with its module as the caller;
// false when no command has that name.
bool runStackCommand(const char* name)
{
    // Handler and owner are both fetched before the call, so a handler that adds or removes
    // commands does not disturb this run.
    TvRxFunctionPtr handler = nullptr;
    if (!stack().lookupCommand(name, nullptr, &handler))
        return false;
    ModuleRecord* owner = stack().ownerOf(name);
    if (owner)
        pushModule(owner);
    // Nothing thrown may pass, or popModule would be skipped and the wrong module would remain the
    // caller. The answer is still true, since the command was found.
    try {
        handler();
    } catch (...) {
        transcriptf("; error: an exception left the command %s\n", name);
    }
    if (owner)
        popModule();
    return true;
}

}  // namespace tvplat
