// The render data's tests run the module's code against the host in this
// process: a fresh host, one empty document, the shipped catalogue, and
// the module's per-drawing globals at their defaults.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "drawingdata/settings.h"
#include "pipeline/viewrecords.h"
#include "shell/callcontext.h"
#include "shell/drawingtables.h"
#include "shell/hostfixture.h"
#include "tv/tvdb.h"

// One expected (code, value) item of a record.
struct Item {
    short code;
    double v[3];
    const char* text;
};

inline Item i16(int v) { return {TVG_XD_INT16, {double(v), 0, 0}, nullptr}; }
inline Item real(double v) { return {TVG_XD_REAL, {v, 0, 0}, nullptr}; }
inline Item point(double x, double y, double z) { return {TVG_XD_POINT, {x, y, z}, nullptr}; }
inline Item text(const char* t) { return {TVG_XD_STRING, {0, 0, 0}, t}; }

class DrawingFixture : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        drawingDataRelease(&drawingData);
        drawingData = drawingDataDefaults();
        callContext() = CallContext{};
        // The module's code runs here as inside one of its calls: its own
        // changes are not heard by its reactor. Tests of the block
        // tracking set the flag around what the user does.
        setReactorFlag(0);
    }
    void TearDown() override
    {
        renderReactorDetach();
        setReactorFlag(1);
        drawingListsReset();
        viewRecordsFree();
        drawingData = drawingDataDefaults();
        callContext() = CallContext{};
        HostFixture::TearDown();
    }

    // Internal function 120 on the current drawing: its answer, or -1 when
    // it ended the call.
    int prepare()
    {
        int status = 0;
        return runProtected([&] { status = renderInitDrawing(); }) ? status : -1;
    }

    static bool isText(int code)
    {
        return code == TVG_XD_STRING || code == TVG_XD_APP || code == TVG_XD_CONTROL || code == TVG_XD_LAYER ||
               code == TVG_XD_HANDLE;
    }

    // The extended data of the record of a kind from field 1 on, as
    // (code, value) items; empty when the drawing has no such record.
    static std::vector<tvResbuf> recordItems(const tvdsName* entity)
    {
        std::vector<tvResbuf> items;
        tvResbuf* list = settingsRecordRead(entity);
        const tvResbuf* item = list;
        while (item != nullptr && item->code != TVG_XDATA)
            item = item->next;
        for (item = item != nullptr ? item->next : nullptr; item != nullptr; item = item->next)
            items.push_back(*item);
        // Texts stay valid: copy them before the list goes.
        for (tvResbuf& rb : items)
            if (isText(rb.code))
                rb.value.text = strdup(rb.value.text != nullptr ? rb.value.text : "");
        tvutRelRb(list);
        return items;
    }
    static void freeItems(std::vector<tvResbuf>& items)
    {
        for (tvResbuf& rb : items)
            if (isText(rb.code))
                std::free(rb.value.text);
        items.clear();
    }

    // The record of the kind holds the header, then exactly the fields.
    static void expectRecord(int kind, const std::vector<Item>& fields)
    {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const tvdsName* entity = settingsEntity(kind);
        ASSERT_NE(entity, nullptr);
        std::vector<tvResbuf> items = recordItems(entity);
        const RecordKind* k = recordKind(kind);
        ASSERT_EQ(items.size(), fields.size() + 5);
        EXPECT_EQ(items[0].code, TVG_XD_APP);
        EXPECT_STREQ(items[0].value.text, "LMV_RENDER");
        EXPECT_STREQ(items[1].value.text, "{");
        EXPECT_EQ(items[2].code, TVG_XD_INT16);
        EXPECT_EQ(items[2].value.i16, k->version);
        EXPECT_STREQ(items[3].value.text, k->name);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i + 5));
            const tvResbuf& got = items[i + 4];
            const Item& want = fields[i];
            ASSERT_EQ(got.code, want.code);
            switch (want.code) {
            case TVG_XD_INT16: EXPECT_EQ(got.value.i16, want.v[0]); break;
            case TVG_XD_REAL: EXPECT_DOUBLE_EQ(got.value.real, want.v[0]); break;
            case TVG_XD_POINT:
                for (int c = 0; c < 3; ++c)
                    EXPECT_DOUBLE_EQ(got.value.point[c], want.v[c]);
                break;
            default: EXPECT_STREQ(got.value.text, want.text); break;
            }
        }
        EXPECT_EQ(items.back().code, TVG_XD_CONTROL);
        EXPECT_STREQ(items.back().value.text, "}");
        freeItems(items);
    }

    // Makes an insert of block LMV_RENDER of colour kind whose extended
    // data are the header (version, name) and the given fields, as an older
    // or damaged drawing may hold it.
    static tvdsName makeStoredRecord(int kind, int version, const char* name, const std::vector<Item>& fields)
    {
        ensureBlockDef("LMV_RENDER");
        const double origin[3] = {0, 0, 0};
        tvResbuf* list = tvutBuildList(TVT_DXF0,
                                       "INSERT",
                                       TVG_NAME,
                                       "LMV_RENDER",
                                       TVG_LAYER,
                                       "UMBRIX",
                                       TVG_POINT,
                                       origin,
                                       TVG_COLOR,
                                       kind,
                                       TVG_XDATA,
                                       TVG_XD_APP,
                                       "LMV_RENDER",
                                       TVG_XD_CONTROL,
                                       "{",
                                       TVG_XD_INT16,
                                       version,
                                       0);
        tvResbuf* tail = list;
        while (tail->next != nullptr)
            tail = tail->next;
        auto add = [&](tvResbuf* item) {
            tail->next = item;
            tail = item;
        };
        if (name != nullptr)
            add(tvutBuildList(TVG_XD_STRING, name, 0));
        for (const Item& f : fields) {
            switch (f.code) {
            case TVG_XD_INT16: add(tvutBuildList(f.code, int(f.v[0]), 0)); break;
            case TVG_XD_REAL: add(tvutBuildList(f.code, f.v[0], 0)); break;
            case TVG_XD_POINT: add(tvutBuildList(f.code, f.v, 0)); break;
            default: add(tvutBuildList(f.code, f.text, 0)); break;
            }
        }
        add(tvutBuildList(TVG_XD_CONTROL, "}", 0));
        tvdbRegApp("LMV_RENDER");
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        EXPECT_EQ(tvdbEntLast(&made), TV_NORMAL);
        return made;
    }

    static int countInserts(int kind)
    {
        tvResbuf* filter = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "LMV_RENDER", TVG_COLOR, kind, 0);
        tvdsName set{};
        int32_t length = 0;
        if (tvedSSGet("_X", nullptr, nullptr, filter, &set) == TV_NORMAL) {
            tvedSSLength(&set, &length);
            tvedSSFree(&set);
        }
        tvutRelRb(filter);
        return length;
    }

    // Transcript positions of pieces, in the order they must appear.
    bool inOrder(const std::vector<std::string>& pieces) const
    {
        std::size_t at = 0;
        for (const std::string& p : pieces) {
            std::size_t found = transcript.find(p, at);
            if (found == std::string::npos)
                return false;
            at = found + p.size();
        }
        return true;
    }
    bool has(const std::string& piece) const { return transcript.find(piece) != std::string::npos; }
};

// The layouts of a new drawing's records, field 5 on, as the Parts give
// their defaults.
inline std::vector<Item> prefDefaultsExpected()
{
    return {
        i16(30), i16(20),        i16(1),     i16(0),    text(""),   i16(10),           i16(1),    i16(10),  real(1.0),
        i16(1),  real(0.7),      real(1.0),  real(0.0), real(10.0), point(-1, -1, -1), real(0.3), i16('1'), i16(0),
        i16(0),  point(1, 1, 1), real(45.0), i16(1),    i16(0),     text("WCS"),       real(0.0), i16(0),   real(10.0)};
}
inline std::vector<Item> fullOptExpected()
{
    return {i16(0), i16(1), i16(1), i16(1), i16(0), i16(0), i16(0), i16(1), i16(1), real(0.0001), real(0.0001)};
}
inline std::vector<Item> quickOptExpected() { return {i16(0), i16(1), i16(1), i16(1), i16(0), i16(0), i16(1)}; }
inline std::vector<Item> scanOptExpected()
{
    return {i16(2), i16(0), i16(2), real(2.0), real(4.0), i16(0), i16(1), i16(0), real(0.03)};
}
inline std::vector<Item> rayOptExpected()
{
    return {i16(2), i16(0), i16(2), real(2.0), real(4.0), i16(0), i16(1), i16(1), real(0.03), i16(3), real(0.03)};
}
inline std::vector<Item> fileOptExpected()
{
    return {i16(1),
            i16(640),
            i16(480),
            i16(10000),
            i16(1),
            i16(8),
            i16(8),
            i16(0),
            i16(0),
            i16(0),
            i16(0),
            i16(0),
            i16(0),
            i16(0)};
}
inline std::vector<Item> fogExpected()
{
    return {i16(0), i16(0), real(0.0), real(1.0), real(0.0), real(1.0), point(0.5, 0.5, 0.5)};
}
inline std::vector<Item> bgExpected()
{
    return {i16(0),
            i16(1),
            point(0, 0, 0),
            point(1, 0, 0),
            point(0, 1, 0),
            point(0, 0, 1),
            real(0.5),
            real(0.33),
            real(0.0),
            text(""),
            i16(1),
            text(""),
            i16(1),
            i16(1),
            real(1.0),
            real(1.0),
            real(0.0),
            real(0.0),
            i16(0)};
}
