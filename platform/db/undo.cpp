// Undo: the changes of a drawing recorded in groups, taken back a group
// at a time. A group is a host command's, a "_.UNDO" "_GROUP" ... "_END"
// bracket's, or, for changes made outside both, the input line's. Taking
// a group back erases what it made, restores what it erased and gives
// changed objects their groups again; the reactors then hear once of each
// object whose state differs (erased or restored, else modified).
#include <algorithm>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"

namespace tvplat {

bool Database::recording() const
{
    if (!undoOn_ || undoing_)
        return false;
    Document* document = currentDoc();
    if (document && &document->db() == this)
        return (varShort("UNDOCTL") & 1) != 0;
    return true;
}

void Database::record(UndoStep step, UndoSaved* saved)
{
    if (!recording())
        return;
    if (!groupOpen_) {
        undoGroups_.emplace_back();
        groupOpen_ = true;
        groupImplicit_ = true;
    }
    UndoGroup& group = undoGroups_.back();
    if (saved) {
        step.saved = static_cast<uint32_t>(group.saved.size());
        group.saved.push_back(std::move(*saved));
    }
    group.steps.push_back(step);
}

void Database::noteMade(uint32_t id)
{
    UndoStep step;
    step.kind = UndoStep::Made;
    step.id = id;
    record(step);
}

void Database::noteItems(uint32_t id)
{
    if (!recording())
        return;
    UndoStep step;
    step.kind = UndoStep::Items;
    step.id = id;
    UndoSaved saved;
    saved.groups = groupVector(id);
    saved.xdata = xdataVector(id);
    record(step, &saved);
}

void Database::noteErased(uint32_t id, bool was)
{
    UndoStep step;
    step.kind = UndoStep::Erased;
    step.id = id;
    step.erased = was;
    record(step);
}

void Database::noteDictionary(uint32_t id)
{
    if (!recording())
        return;
    Dictionary* d = dictionaryOf(id);
    if (!d)
        return;
    UndoStep step;
    step.kind = UndoStep::Entries;
    step.id = id;
    UndoSaved saved;
    saved.entries = d->entries;
    record(step, &saved);
}

void Database::noteMembers(uint32_t record)
{
    if (!recording())
        return;
    const Block* block = blockOf(record);
    if (!block)
        return;
    UndoStep step;
    step.kind = UndoStep::Members;
    step.id = record;
    UndoSaved saved;
    saved.members = block->members;
    for (uint32_t member : block->members)
        saved.memberErased.push_back((objects_[member].flags & ObjErased) != 0);
    this->record(step, &saved);
}

void Database::undoOpen()
{
    undoClose();
    if (!recording())
        return;
    undoGroups_.emplace_back();
    groupOpen_ = true;
    groupImplicit_ = false;
}

void Database::undoClose()
{
    if (!groupOpen_)
        return;
    groupOpen_ = false;
    if (undoGroups_.back().steps.empty())
        undoGroups_.pop_back();
    // One-step undo keeps only the last group.
    Document* document = currentDoc();
    bool oneStep = document && &document->db() == this && (varShort("UNDOCTL") & 2) != 0;
    if (oneStep && undoGroups_.size() > 1)
        undoGroups_.erase(undoGroups_.begin(), undoGroups_.end() - 1);
}

void Database::undoCloseImplicit()
{
    if (groupOpen_ && groupImplicit_)
        undoClose();
}

void Database::undoForget()
{
    undoGroups_.clear();
    groupOpen_ = false;
}

int Database::undoGroups(int count)
{
    undoCloseImplicit();
    int undone = 0;
    while (undone < count && !undoGroups_.empty()) {
        UndoGroup group = std::move(undoGroups_.back());
        undoGroups_.pop_back();
        const std::vector<UndoStep>& steps = group.steps;
        undoing_ = true;
        // The objects touched and whether each was erased before.
        std::vector<std::pair<uint32_t, bool>> touched;
        auto touch = [&](uint32_t id) {
            if (std::none_of(touched.begin(), touched.end(), [&](const auto& t) { return t.first == id; }))
                touched.emplace_back(id, isErased(id));
        };
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            Object& o = objects_[step->id];
            switch (step->kind) {
            case UndoStep::Made:
                touch(step->id);
                o.flags |= ObjErased;
                break;
            case UndoStep::Items:
                touch(step->id);
                setItems(step->id, group.saved[step->saved].groups, group.saved[step->saved].xdata);
                break;
            case UndoStep::Erased:
                touch(step->id);
                if (step->erased)
                    o.flags |= ObjErased;
                else
                    o.flags &= static_cast<uint8_t>(~ObjErased);
                break;
            case UndoStep::Entries:
                if (Dictionary* d = dictionaryOf(step->id)) {
                    d->entries = group.saved[step->saved].entries;
                    d->walk = 0;
                    for (const auto& entry : d->entries)
                        objects_[entry.second].owner = step->id;
                }
                break;
            case UndoStep::Members:
                if (Block* block = blockOf(step->id)) {
                    const UndoSaved& saved = group.saved[step->saved];
                    for (uint32_t member : block->members)
                        objects_[member].flags |= ObjErased;
                    block->members = saved.members;
                    for (size_t i = 0; i < saved.members.size(); ++i) {
                        Object& m = objects_[saved.members[i]];
                        if (saved.memberErased[i])
                            m.flags |= ObjErased;
                        else
                            m.flags &= static_cast<uint8_t>(~ObjErased);
                    }
                }
                ++changes_;
                break;
            }
        }
        undoing_ = false;
        // A sub-entity's change is its main entity's.
        std::vector<std::pair<uint32_t, bool>> told;
        for (const auto& t : touched) {
            const Object& o = objects_[t.first];
            uint32_t id = (o.flags & ObjSub) ? o.owner : t.first;
            if (std::any_of(told.begin(), told.end(), [&](const auto& x) { return x.first == id; }))
                continue;
            // The state before the undo: the main entity's own when it was
            // touched too (a sub-entity met first must not give the state
            // the undo has just set), else the sub-entity's, which follows it.
            bool before = t.second;
            for (const auto& m : touched)
                if (m.first == id)
                    before = m.second;
            told.emplace_back(id, before);
        }
        for (const auto& t : told) {
            bool now = isErased(t.first);
            if (now != t.second)
                tell(TellErased, t.first, now);
            else if (!now)
                tell(TellModified, t.first, false);
        }
        ++undone;
    }
    return undone;
}

}  // namespace tvplat
