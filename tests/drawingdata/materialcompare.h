// Field-by-field comparison of material records and mapping records, for
// the round trips of their stored forms, and the item list of a stored
// form as (code, value) items written out from the Parts' layouts.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawingdata/mapping.h"
#include "drawingdata/material.h"
#include "tv/tvcore.h"

namespace materialcompare {

// A null string and an empty one count as equal, so a round trip may turn one into the other.
inline std::string textOf(const char* t) { return t != nullptr ? t : ""; }

// Walks both lists in step. The ASSERTs leave only this helper, so the caller goes on to compare
// its other fields.
inline void expectExtensions(const ProcExtEntry* a, const ProcExtEntry* b, const std::string& where)
{
    // Runs while either list has entries, so a longer list on one side reaches the ASSERT below
    // instead of passing unnoticed. That ASSERT also guards the step to next.
    for (int i = 0; a != nullptr || b != nullptr; ++i, a = a->next, b = b->next) {
        SCOPED_TRACE(where + " extension " + std::to_string(i));
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(textOf(a->kindName), textOf(b->kindName));
        // Must hold before the bytes are compared, or memcmp could read past the shorter block.
        ASSERT_EQ(a->size, b->size);
        // An entry of size 0 need not have a block, so none is touched.
        if (a->size > 0) {
            EXPECT_EQ(std::memcmp(a->block, b->block, static_cast<std::size_t>(a->size)), 0);
        }
    }
}

// Exact equality is meant: a float widened to a double for storing and narrowed again is the same
// float.
inline void expectAxis(const AxisPlacement& a, const AxisPlacement& b)
{
    EXPECT_EQ(a.tileSize, b.tileSize);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.mode, b.mode);
}

inline void expectSlot(const MapSlot* a, const MapSlot* b, const std::string& where)
{
    SCOPED_TRACE(where);
    // Null on one side only is a difference; null on both is a match and ends the comparison.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr)
        return;
    // The kind decides which part of the slot is compared, so it has to agree first. For a kind
    // other than bitmap or procedural, equal kinds are enough.
    ASSERT_EQ(a->kind, b->kind);
    if (a->kind == mapSlotBitmap) {
        const BitmapSlot &x = a->bitmap, &y = b->bitmap;
        EXPECT_EQ(textOf(x.fileName), textOf(y.fileName));
        EXPECT_EQ(x.modeA, y.modeA);
        EXPECT_EQ(x.modeB, y.modeB);
        expectAxis(x.u, y.u);
        expectAxis(x.v, y.v);
        EXPECT_EQ(x.rotation, y.rotation);
        EXPECT_EQ(x.flags, y.flags);
        expectExtensions(x.extensions, y.extensions, where);
    } else if (a->kind == mapSlotProcedural) {
        EXPECT_EQ(textOf(a->procedural.className), textOf(b->procedural.className));
        expectExtensions(a->procedural.extensions, b->procedural.extensions, where);
    }
}

inline void expectMapLayer(const MapLayer* a, const MapLayer* b, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr)
        return;
    // The main slot is part of the layer, while the second is a pointer that may be null, which
    // expectSlot handles.
    expectSlot(&a->main, &b->main, where + " main");
    expectSlot(a->second, b->second, where + " second");
}

inline void expectColourLayer(const ColourLayer& a, const ColourLayer& b, const std::string& where)
{
    // The traces nest and grow on the way down, so a failure deep inside reads like "diffuse map 1
    // second extension 0".
    SCOPED_TRACE(where);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.colour[i], b.colour[i]);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(textOf(a.name), textOf(b.name));
    EXPECT_EQ(a.nameWeight, b.nameWeight);
    expectMapLayer(a.map1, b.map1, where + " map 1");
    EXPECT_EQ(a.blend1, b.blend1);
    expectMapLayer(a.map2, b.map2, where + " map 2");
    EXPECT_EQ(a.blend2, b.blend2);
}

// Same shape as the colour layer, with a value and a factor in place of colour and value.
inline void expectValueLayer(const ValueLayer& a, const ValueLayer& b, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.factor, b.factor);
    EXPECT_EQ(textOf(a.name), textOf(b.name));
    EXPECT_EQ(a.nameWeight, b.nameWeight);
    expectMapLayer(a.map1, b.map1, where + " map 1");
    EXPECT_EQ(a.blend1, b.blend1);
    expectMapLayer(a.map2, b.map2, where + " map 2");
    EXPECT_EQ(a.blend2, b.blend2);
}

inline void expectChannel(const ChannelValue& a, const ChannelValue& b, const std::string& where)
{
    // This helper sets no trace of its own, so the place is added to the message here.
    ASSERT_EQ(a.kind, b.kind) << where;
    // Only the layer named by the kind is compared. Leftover differences in the other layer do not
    // count, and any other kind has nothing more to compare.
    if (a.kind == channelKindValue)
        expectValueLayer(a.valueLayer, b.valueLayer, where);
    else if (a.kind == channelKindColour)
        expectColourLayer(a.colourLayer, b.colourLayer, where);
}

// Covers the option block that material and mapping records share as a type; the scalar fields are
// compared one by one and the extensions as a list.
inline void expectOptions(const OptionBlock& a, const OptionBlock& b)
{
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.wordA, b.wordA);
    EXPECT_EQ(a.wordB, b.wordB);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.quad[i], b.quad[i]);
    EXPECT_EQ(a.quadValue, b.quadValue);
    EXPECT_EQ(a.wordC, b.wordC);
    EXPECT_EQ(a.wordD, b.wordD);
    expectExtensions(a.extensions, b.extensions, "options");
}

// Goes on after a difference, so one run reports every part that changed. A field added to
// MaterialRecord needs a line here, or its loss in a round trip goes unseen.
inline void expectRecordsEqual(const MaterialRecord& a, const MaterialRecord& b)
{
    EXPECT_EQ(textOf(a.name), textOf(b.name));
    EXPECT_EQ(textOf(a.version), textOf(b.version));
    EXPECT_EQ(textOf(a.note), textOf(b.note));
    EXPECT_EQ(a.flags, b.flags);
    expectColourLayer(a.ambient, b.ambient, "ambient");
    expectColourLayer(a.diffuse, b.diffuse, "diffuse");
    expectColourLayer(a.specular, b.specular, "specular");
    // A channel's mode and extra numbers lie outside its ChannelValue, so expectChannel does not
    // cover them.
    EXPECT_EQ(a.opacity.mode, b.opacity.mode);
    expectChannel(a.opacity.value, b.opacity.value, "opacity");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.opacity.values[i], b.opacity.values[i]);
    expectValueLayer(a.general, b.general, "general");
    expectValueLayer(a.shininess, b.shininess, "shininess");
    EXPECT_EQ(a.bump.mode, b.bump.mode);
    EXPECT_EQ(a.bump.amount, b.bump.amount);
    EXPECT_EQ(a.bump.blend1, b.bump.blend1);
    EXPECT_EQ(a.bump.blend2, b.bump.blend2);
    expectMapLayer(a.bump.map1, b.bump.map1, "bump 1");
    expectMapLayer(a.bump.map2, b.bump.map2, "bump 2");
    EXPECT_EQ(a.extraColour.value, b.extraColour.value);
    expectColourLayer(a.extraColour.layer, b.extraColour.layer, "extra colour");
    EXPECT_EQ(a.reflection.mode, b.reflection.mode);
    expectChannel(a.reflection.value, b.reflection.value, "reflection");
    EXPECT_EQ(a.reflection.blend, b.reflection.blend);
    expectMapLayer(a.reflection.map, b.reflection.map, "reflection map");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.reflection.matrix[r][c], b.reflection.matrix[r][c]);
    EXPECT_EQ(a.refraction.mode, b.refraction.mode);
    EXPECT_EQ(a.refraction.values[0], b.refraction.values[0]);
    EXPECT_EQ(a.refraction.values[1], b.refraction.values[1]);
    expectChannel(a.refraction.value, b.refraction.value, "refraction");
    EXPECT_EQ(a.refraction.word, b.refraction.word);
    EXPECT_EQ(a.refraction.value2, b.refraction.value2);
    expectMapLayer(a.refraction.map, b.refraction.map, "refraction map");
    expectExtensions(a.extensions, b.extensions, "record");
    expectOptions(a.options, b.options);
    for (int i = 0; i < materialExtraValueCount; ++i)
        EXPECT_EQ(a.extraValues[i], b.extraValues[i]);
}

// One stored item as the Parts write it: code and value.
struct Item {
    // Decides which of the other members expectItems looks at.
    short code;
    // Application name, brace or string; unused for numbers.
    std::string text;
    // A single number sits in v[0], whole numbers included; points use all three.
    double v[3] = {0, 0, 0};
    // The default -1 marks an item that is no chunk.
    int length = -1;  // binary chunks
};

// The items of a stored form, written out from the layouts.
class Items {
public:
    // Like the other builders it returns the object itself, so calls chain and their order is the
    // order of the items. Braces are not balanced automatically: each open() needs its close().
    Items& app(const char* name) { return add({TVG_XD_APP, name}); }
    Items& open() { return add({TVG_XD_CONTROL, "{"}); }
    Items& close() { return add({TVG_XD_CONTROL, "}"}); }
    // Two items, the stored form of a list without entries or of a part that is absent.
    Items& empty() { return open().close(); }
    Items& i16(int v) { return add({TVG_XD_INT16, "", {double(v), 0, 0}}); }
    Items& i32(int v) { return add({TVG_XD_INT32, "", {double(v), 0, 0}}); }
    // Reals stored from floats are the floats' values.
    Items& real(double v) { return add({TVG_XD_REAL, "", {double(float(v)), 0, 0}}); }
    // For reals stored from doubles. 0.1 stays 0.1 here, while real(0.1) would expect about
    // 0.100000001.
    Items& realD(double v) { return add({TVG_XD_REAL, "", {v, 0, 0}}); }
    Items& text(const char* t) { return add({TVG_XD_STRING, t}); }
    // Rounds through float as real() does; code allows another kind of point with the same values.
    Items& point(double x, double y, double z, short code = TVG_XD_POINT)
    {
        return add({code, "", {double(float(x)), double(float(y)), double(float(z))}});
    }
    // Keeps full doubles, unlike point().
    Items& worldPoint(double x, double y, double z) { return add({TVG_XD_WORLD_POS, "", {x, y, z}}); }
    Items& chunk(int length)
    {
        // Only the length is kept, and expectItems compares nothing else of a chunk.
        Item i{TVG_XD_BINARY, ""};
        i.length = length;
        return add(i);
    }
    // A colour or value layer without name or maps.
    Items& colourLayer(double r, double g, double b, double value)
    {
        // Fourteen items in the order of expectColourLayer: the colour in its own braces, value,
        // empty name, weight, then twice an empty map with its blend.
        return open()
            .open()
            .point(r, g, b)
            .close()
            .real(value)
            .text("")
            .real(0)
            .empty()
            .real(0)
            .empty()
            .real(0)
            .close();
    }
    Items& valueLayer(double value, double factor)
    {
        // Twelve items; value and factor stand directly in the layer, without braces of their own.
        return open().real(value).real(factor).text("").real(0).empty().real(0).empty().real(0).close();
    }
    // Lets a part built separately be placed inside a larger layout.
    Items& append(const Items& more)
    {
        items_.insert(items_.end(), more.items_.begin(), more.items_.end());
        return *this;
    }
    const std::vector<Item>& items() const { return items_; }

private:
    Items& add(const Item& i)
    {
        items_.push_back(i);
        return *this;
    }
    std::vector<Item> items_;
};

// The list from its (1001) item on holds exactly the items.
inline void expectItems(const tvResbuf* list, const Items& want)
{
    // Items before the application name, such as the xdata head, are skipped. Without such a name
    // the loop below does not run, and the count at the end fails.
    const tvResbuf* item = list;
    while (item != nullptr && item->code != TVG_XD_APP)
        item = item->next;
    std::size_t i = 0;
    // Stops at the shorter of the two, and the checks after the loop tell which one had more.
    for (; item != nullptr && i < want.items().size(); item = item->next, ++i) {
        const Item& w = want.items()[i];
        SCOPED_TRACE("item " + std::to_string(i));
        // Stops at the first differing code, since the code says which member of value is filled
        // and the later items would be out of step.
        ASSERT_EQ(item->code, w.code);
        switch (w.code) {
        case TVG_XD_INT16: EXPECT_EQ(item->value.i16, int(w.v[0])); break;
        // The host keeps 32-bit items in the wide i64 member, unlike the 16-bit ones.
        case TVG_XD_INT32: EXPECT_EQ(item->value.i64, long(w.v[0])); break;
        case TVG_XD_REAL: EXPECT_DOUBLE_EQ(item->value.real, w.v[0]); break;
        case TVG_XD_POINT:
        case TVG_XD_WORLD_POS:
            // Points get a tolerance of 1e-6, while single reals must agree to within a few units
            // in the last place.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(item->value.point[c], w.v[c], 1e-6);
            break;
        case TVG_XD_BINARY: EXPECT_EQ(item->value.binary.length, w.length); break;
        // Application name, braces and strings are all text.
        default: EXPECT_EQ(textOf(item->value.text), w.text); break;
        }
    }
    // A list that ended too early leaves i below the number of expected items.
    EXPECT_EQ(i, want.items().size());
    EXPECT_EQ(item, nullptr) << "items after the expected ones";
}

}  // namespace materialcompare
