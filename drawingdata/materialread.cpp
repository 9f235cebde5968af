// Reading a material record from its LMV_MATERIAL extended data. The walk
// follows the stored order strictly (xdwalk.h); a part whose group is
// there replaces what the record held, a part whose group an older form
// left out stays as it was.
#include <cstring>

#include "drawingdata/material.h"
#include "drawingdata/materialxdata.h"
#include "pipeline/xdbinary.h"
#include "shell/memory.h"
#include "shell/xdata.h"

namespace {

// The version of the material read last.
char storageVersion[16] = "";

// How the placement flags of the record being read are stored. materialRead sets it from the
// version before it reads the body, and inMapSlotData uses it several calls deeper, where the
// version is no longer at hand.
PlacementFlagsRule placementRule = placementFlagsRead;

void inMapLayer(XdIn& in, MapLayer** field);

void inAxis(XdIn& in, AxisPlacement* a)
{
    if (!xdOpen(in))
        return;
    xdReal(in, &a->tileSize);
    xdReal(in, &a->offset);
    // The mode is stored as 16 bits, so it is read into a local and copied only when the read
    // succeeds; otherwise the field keeps its value.
    std::int16_t mode = 0;
    if (xdInt16(in, &mode))
        a->mode = mode;
    xdClose(in);
}

// Reads a slot's group into the slot; the slot is released first when the
// group is there.
void inMapSlotData(XdIn& in, MapSlot* slot)
{
    // The slot must be empty on entry: both callers pass one that was just released or newly
    // zeroed. If the kind cannot be read, the slot stays empty.
    std::int16_t kind = 0;
    if (!xdInt16(in, &kind))
        return;
    // A kind the module does not make holds nothing it could use or store
    // again: the slot reads as empty.
    slot->kind = kind == mapSlotBitmap || kind == mapSlotProcedural ? kind : int(mapSlotEmpty);
    if (kind == mapSlotBitmap) {
        BitmapSlot& b = slot->bitmap;
        // Set ahead of the groups, so that it stands when the placement group is not reached.
        b.flags = 1;
        if (!xdOpen(in))
            return;
        // The inner group describes the file, and the placement group follows it inside the outer
        // one. Skipping or reordering an item here would shift what the later reads receive.
        if (xdOpen(in)) {
            xdText(in, &b.fileName);
            // The slot was just released, so it holds no information
            // record to read the stored one into.
            xdSkipGroup(in);
            std::int16_t mode = 0;
            if (xdInt16(in, &mode))
                b.modeA = static_cast<std::uint8_t>(mode);
            if (xdInt16(in, &mode))
                b.modeB = static_cast<std::uint8_t>(mode);
            xdInExtensionList(in, &b.extensions);
            xdClose(in);
        }
        xdInPlacementGroup(in, &b.u, &b.v, &b.rotation, &b.flags, placementRule);
        xdClose(in);
    } else if (kind == mapSlotProcedural) {
        if (!xdOpen(in))
            return;
        xdText(in, &slot->procedural.className);
        xdInExtensionList(in, &slot->procedural.extensions);
        xdClose(in);
    }
}

// The release comes after the group has opened, so a missing group leaves the old slot contents in
// place.
void inMapSlot(XdIn& in, MapSlot* slot)
{
    if (!xdOpen(in))
        return;
    mapSlotRelease(slot);
    inMapSlotData(in, slot);
    xdClose(in);
}

// Three outcomes: no group keeps the field as it is, an empty group frees the old slot and leaves
// null, and a filled group puts a new slot there.
void inSecondSlot(XdIn& in, MapSlot** field)
{
    if (!xdOpen(in))
        return;
    if (*field != nullptr) {
        // mapSlotRelease frees what the slot holds but not the slot, which is an allocation of its
        // own.
        mapSlotRelease(*field);
        rendFreeNull(field);
    }
    // The test only looks at the current item; the closing brace is still taken by xdClose below.
    if (!xdIsClose(in.item)) {
        *field = static_cast<MapSlot*>(zeroAlloc(sizeof(MapSlot)));
        inMapSlotData(in, *field);
    }
    xdClose(in);
}

// Follows the same scheme as inSecondSlot: a missing group keeps the layer, an empty one removes
// it. The main slot is stored before the second.
void inMapLayer(XdIn& in, MapLayer** field)
{
    if (!xdOpen(in))
        return;
    matFreeHandle(field);
    if (!xdIsClose(in.item)) {
        *field = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
        inMapSlot(in, &(*field)->main);
        inSecondSlot(in, &(*field)->second);
    }
    xdClose(in);
}

// Reads straight into the existing layer, item by item. Each map is followed by its own blend, so
// the pairs must stay in this order.
void inColourLayer(XdIn& in, ColourLayer* layer)
{
    if (!xdOpen(in))
        return;
    if (xdOpen(in)) {
        double colour[3];
        // The point arrives as three doubles and the record holds floats, so it goes through a
        // local and is narrowed only when it was there.
        if (xdPoint(in, TVG_XD_POINT, colour))
            vec3FromDoubles(layer->colour, colour[0], colour[1], colour[2]);
        xdClose(in);
    }
    xdReal(in, &layer->value);
    xdText(in, &layer->name);
    xdReal(in, &layer->nameWeight);
    inMapLayer(in, &layer->map1);
    xdReal(in, &layer->blend1);
    inMapLayer(in, &layer->map2);
    xdReal(in, &layer->blend2);
    xdClose(in);
}

// Differs from the colour layer in its start: no colour group, and a factor after the value.
void inValueLayer(XdIn& in, ValueLayer* layer)
{
    if (!xdOpen(in))
        return;
    xdReal(in, &layer->value);
    xdReal(in, &layer->factor);
    xdText(in, &layer->name);
    xdReal(in, &layer->nameWeight);
    inMapLayer(in, &layer->map1);
    xdReal(in, &layer->blend1);
    inMapLayer(in, &layer->map2);
    xdReal(in, &layer->blend2);
    xdClose(in);
}

void inChannelValue(XdIn& in, ChannelValue* cv)
{
    if (!xdOpen(in))
        return;
    std::int16_t kind = 0;
    if (xdInt16(in, &kind)) {
        // A kind the module does not make reads as none, as it would be
        // stored again.
        if (kind != channelKindValue && kind != channelKindColour)
            kind = channelKindNone;
        // Release has to come before the new kind is set, because it uses the old kind to decide
        // what to free and then zeroes the whole channel. With an unchanged kind the layer is kept
        // and its parts are overwritten.
        if (kind != cv->kind) {
            channelValueRelease(cv);
            cv->kind = kind;
        }
        if (kind == channelKindValue)
            inValueLayer(in, &cv->valueLayer);
        else if (kind == channelKindColour)
            inColourLayer(in, &cv->colourLayer);
    }
    xdClose(in);
}

// Widens with the sign: a stored -1 stays -1. The record's own flags are read differently, see
// inBody.
void inInt16Field(XdIn& in, std::int32_t* field)
{
    std::int16_t v = 0;
    if (xdInt16(in, &v))
        *field = v;
}

void inBody(XdIn& in, MaterialRecord* r)
{
    if (!xdOpen(in))
        return;
    std::int16_t flags = 0;
    // The flags go through an unsigned type so that the top bit does not spread into the upper
    // half: a stored -32768 becomes 32768, not a number with its upper 16 bits set.
    if (xdInt16(in, &flags))
        r->flags = static_cast<std::uint16_t>(flags);
    inColourLayer(in, &r->ambient);
    inColourLayer(in, &r->diffuse);
    inColourLayer(in, &r->specular);

    if (xdOpen(in)) {
        inInt16Field(in, &r->opacity.mode);
        inChannelValue(in, &r->opacity.value);
        // The loop runs over the array's declared size, so changing that size would change the
        // form expected in the drawing.
        for (float& v : r->opacity.values)
            xdReal(in, &v);
        xdClose(in);
    }

    inValueLayer(in, &r->general);
    inValueLayer(in, &r->shininess);

    if (xdOpen(in)) {
        BumpChannel& b = r->bump;
        inInt16Field(in, &b.mode);
        xdReal(in, &b.amount);
        inMapLayer(in, &b.map1);
        xdReal(in, &b.blend1);
        inMapLayer(in, &b.map2);
        xdReal(in, &b.blend2);
        xdClose(in);
    }

    if (xdOpen(in)) {
        xdReal(in, &r->extraColour.value);
        inColourLayer(in, &r->extraColour.layer);
        xdClose(in);
    }

    if (xdOpen(in)) {
        ReflectionChannel& c = r->reflection;
        inChannelValue(in, &c.value);
        xdReal(in, &c.blend);
        inMapLayer(in, &c.map);
        // Each row is stored as one point; a row whose point is missing keeps its values.
        for (auto& row : c.matrix) {
            double p[3];
            if (xdPoint(in, TVG_XD_POINT, p))
                vec3FromDoubles(row, p[0], p[1], p[2]);
        }
        inInt16Field(in, &c.mode);
        xdClose(in);
    }

    if (xdOpen(in)) {
        RefractionChannel& c = r->refraction;
        // The two values and the channel value sit in a group of their own; the word, the second
        // value and the map follow it in the outer group.
        if (xdOpen(in)) {
            xdReal(in, &c.values[0]);
            xdReal(in, &c.values[1]);
            inChannelValue(in, &c.value);
            xdClose(in);
        }
        xdInt16(in, &c.word);
        xdReal(in, &c.value2);
        inMapLayer(in, &c.map);
        xdClose(in);
        // The mode is not stored; it is what the refraction setter makes of
        // the channel's flag.
        c.mode = (r->flags & channelRefraction) != 0 ? refractionModeOn : 0;
    }

    xdInExtensionList(in, &r->extensions);
    xdClose(in);
}

// The list is stored nested: each group starts with the group of the rest of the list, then gives
// its own name, size and block. Entries A, B are stored as { { { } B } A }. The empty group ends
// the recursion, B is built with a null next, then A is linked in front of it, so the order is
// kept.
ProcExtEntry* inExtensionList(XdIn& in, bool* present)
{
    *present = false;
    if (!xdOpen(in))
        return nullptr;
    *present = true;
    if (xdIsClose(in.item)) {
        xdClose(in);
        return nullptr;
    }
    bool restPresent = false;
    ProcExtEntry* rest = inExtensionList(in, &restPresent);
    auto* e = static_cast<ProcExtEntry*>(zeroAlloc(sizeof(ProcExtEntry)));
    e->next = rest;
    xdText(in, &e->kindName);
    // Called for its effect on the name, which it upper-cases in place; the index is not needed. A
    // null name is left alone.
    materialKindIndex(e->kindName);
    std::int16_t size = 0;
    if (xdInt16(in, &size)) {
        // A block's size is never negative: such data is refused.
        if (size < 0)
            xdStop(in, TVG_XD_INT16);
        else {
            e->size = size;
            if (size > 0)
                e->block = static_cast<unsigned char*>(zeroAlloc(static_cast<std::size_t>(size)));
            // A size of 0 leaves the block null but still goes through xdataReadBinary, which
            // returns the item to go on from. A null from it ends the walk.
            if (!in.stopped) {
                const tvResbuf* after = xdataReadBinary(size, e->block, in.item);
                if (after == nullptr)
                    in.stopped = true;
                else
                    in.item = after;
            }
        }
    }
    xdClose(in);
    // The entry is returned even when the walk has stopped, so that it hangs in the record and is
    // freed with it.
    return e;
}

}  // namespace

void xdInPlacementGroup(XdIn& in, AxisPlacement* u, AxisPlacement* v, float* rotation, std::int32_t* flags,
                        PlacementFlagsRule rule)
{
    if (!xdOpen(in))
        return;
    inAxis(in, u);
    inAxis(in, v);
    xdReal(in, rotation);
    // Three rules: read the flags, read them only when the next item is a 16-bit integer, or do
    // not expect them. Where they are not read the flags become 1, and the item looked at is left
    // for the next reader.
    if (rule == placementFlagsRead || (rule == placementFlagsIfStored && xdPeekCode(in) == TVG_XD_INT16))
        inInt16Field(in, flags);
    else
        *flags = 1;
    xdClose(in);
}

void xdInExtensionList(XdIn& in, ProcExtEntry** list)
{
    if (!xdIsOpen(in.item)) {
        xdOpen(in);  // a "}" leaves the list; anything else stops the walk
        return;
    }
    // Reached only when a group starts here, so a list that was not stored leaves the old entries
    // alone.
    procExtListFree(list);
    bool present = false;
    *list = inExtensionList(in, &present);
}

// Reads in place: the four small words and their value form an inner group between wordB and
// wordC.
void xdInOptionGroup(XdIn& in, OptionBlock* o)
{
    if (!xdOpen(in))
        return;
    xdInt32(in, &o->flags);
    xdInt16(in, &o->wordA);
    xdInt16(in, &o->wordB);
    if (xdOpen(in)) {
        for (std::int16_t& w : o->quad)
            xdInt16(in, &w);
        xdReal(in, &o->quadValue);
        xdClose(in);
    }
    xdInt16(in, &o->wordC);
    xdInt16(in, &o->wordD);
    xdInExtensionList(in, &o->extensions);
    xdClose(in);
}

// Finds the application's part in a list that may hold several, and leaves the walk just inside
// its opening brace. False means that the name or the brace was not found, and the walk is
// stopped.
bool xdInApplication(XdIn& in, const tvResbuf* list, const char* app)
{
    const tvResbuf* item = list;
    while (item != nullptr &&
           !(item->code == TVG_XD_APP && item->value.text != nullptr && std::strcmp(item->value.text, app) == 0))
        item = item->next;
    if (item == nullptr) {
        xdStop(in, TVG_XD_APP);
        return false;
    }
    in.item = item->next;
    // The comma expression stops the walk and then yields false.
    return xdOpen(in) || (xdStop(in, TVG_XD_CONTROL), false);
}

// Points to a static buffer that the next materialRead overwrites; copy it to keep it.
const char* materialStorageVersion() { return storageVersion; }

// Returns 1 when nothing was missing and 3 otherwise. The record is filled as the walk goes, so
// after a 3 it may hold a mix of new and earlier parts.
int materialRead(const tvResbuf* list, MaterialRecord* record)
{
    // The result is judged from this code at the end, so one left by an earlier read must not
    // remain.
    xdClearMissingCode();
    XdIn in;
    if (xdInApplication(in, list, materialApp)) {
        xdText(in, &record->name);
        xdText(in, &record->version);
        xdText(in, &record->note);
        // No stored version counts as "0", which selects placementFlagsNone below.
        const char* version = record->version != nullptr ? record->version : "0";
        std::strncpy(storageVersion, version, sizeof storageVersion - 1);
        // strncpy writes no terminator when the version has 15 or more characters, so the last
        // byte is set by hand.
        storageVersion[sizeof storageVersion - 1] = '\0';
        if (std::strcmp(storageVersion, "2") == 0)
            placementRule = placementFlagsRead;
        else if (std::strcmp(storageVersion, "1") == 0)
            placementRule = placementFlagsIfStored;
        else
            placementRule = placementFlagsNone;
        xdSkipGroup(in);
        record->reserved = 0;
        inBody(in, record);
        xdInOptionGroup(in, &record->options);
        // The extra values are read only for a record with a version. The version is then replaced
        // by the current form, which the record now has in memory; materialStorageVersion still
        // tells what was read.
        if (record->version != nullptr) {
            if (xdOpen(in)) {
                for (float& v : record->extraValues)
                    xdReal(in, &v);
                xdClose(in);
            }
            strReplace(&record->version, materialStorageForm);
        }
        xdClose(in);
    }
    return xdMissingCode() != 0 ? 3 : 1;
}
