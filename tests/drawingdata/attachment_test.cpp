// Material attachment on one fixture drawing: materials M1 to M4, layer L5
// of colour 5 and layer L9 attached to M3, colour 5 bound to M1 and
// colour 3 to M2, entities attached or not, nested inserts. Resolution,
// the caches, bindings and their table, deleting bound materials, and the
// table rebuilt when the host refuses a step.
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/materialstorage.h"
#include "drawingfixture.h"
#include "pipeline/plants.h"
#include "pipeline/viewrecords.h"
#include "selectionsets.h"
#include "shell/lifecycle.h"
#include "shell/memory.h"
#include "tv/tvhost.h"
#include "ui/materials/materialinfo.h"

namespace {

class Attachment : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        for (const char* name : {"M1", "M2", "M3", "M4"}) {
            MaterialRecord* r = materialSetDefaults(materialRecordNew());
            strReplace(&r->name, name);
            ASSERT_EQ(materialRecordToEntry(r), 1);
            materialRecordRelease(&r);
        }
        ASSERT_EQ(tvedCommand(TVT_STR,
                              "_.LAYER",
                              TVT_STR,
                              "_NEW",
                              TVT_STR,
                              "L5,L9",
                              TVT_STR,
                              "_COLOR",
                              TVT_SHORT,
                              5,
                              TVT_STR,
                              "L5",
                              TVT_STR,
                              "_COLOR",
                              TVT_SHORT,
                              9,
                              TVT_STR,
                              "L9",
                              TVT_STR,
                              "",
                              0),
                  TV_NORMAL)
            << transcript;
        ASSERT_EQ(tciBindMaterialByName(5, "M1"), 1);
        ASSERT_EQ(tciBindMaterialByName(3, "M2"), 1);
        ASSERT_EQ(materialAttachToLayer("L9", "M3"), 1) << transcript;
    }
    static MaterialEntry* named(const char* name)
    {
        int index = 0;
        return materialIndexByName(name, &index, nullptr);
    }
    // A face of the colour (0: none given) on the layer, attached to the
    // material when one is named.
    static tvdsName face(int colour, const char* layer, const char* attached)
    {
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
        tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", TVG_LAYER, layer, 10, a, 11, b, 12, c, 13, c, 0);
        if (colour != 0) {
            tvResbuf* tail = list;
            while (tail->next != nullptr)
                tail = tail->next;
            tail->next = tvutBuildList(TVG_COLOR, colour, 0);
        }
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        tvdbEntLast(&made);
        if (attached != nullptr)
            attach(&made, attached);
        return made;
    }
    static void attach(const tvdsName* entity, const char* material)
    {
        tvResbuf* reference = finishXdataBuild(named(material));
        tvResbuf* head = tvutBuildList(TVG_ENAME, entity, 0);
        head->next = reference;
        EXPECT_EQ(tvdbEntMod(head), TV_NORMAL);
        tvutRelRb(head);
    }
    // The colour entry of the table is there.
    static bool tableHas(int colour)
    {
        tvdsName named{}, table{};
        tvdbNamedObjDict(&named);
        tvResbuf* t = tvdbDictSearch(&named, "LMV_TCITABLE", 0);
        if (t == nullptr)
            return false;
        for (const tvResbuf* i = t; i != nullptr; i = i->next)
            if (i->code == TVG_ENAME)
                table = i->value.name;
        tvutRelRb(t);
        tvResbuf* entry = tvdbDictSearch(&table, std::to_string(colour).c_str(), 0);
        tvutRelRb(entry);
        return entry != nullptr;
    }
};

// The drawing has its LMV_GLOBAL insert from the fixture's preparation:
// whichever allocation fails while the materials are read again, the call
// ends with the drawing's materials still in the list (the global entry's
// reset unlinks them meanwhile) and the look-up's set back with the host.
TEST_F(Attachment, AnAllocationThatFailsKeepsTheMaterialsAndTheSets)
{
    const int before = freeSelectionSets();
    bool finished = false;
    for (long n = 0; !finished && n < 100000; ++n) {
        SCOPED_TRACE(n);
        tvhost::failAllocationsAfter(n);
        finished = runProtected([] { materialsInitDrawing(); });
        tvhost::failAllocationsAfter(-1);
        ASSERT_EQ(freeSelectionSets(), before);
        for (const char* name : {"M1", "M2", "M3", "M4"})
            ASSERT_NE(materialEntryFind(name), nullptr) << name;
    }
    EXPECT_TRUE(finished);
}

TEST_F(Attachment, ResolutionOrder)
{
    struct Case {
        const char* what;
        int colour;
        const char* layer;
        const char* attached;
        int check;
        const char* want;
        int kind;
    } cases[] = {
        {"by layer's colour, bound", 256, "L5", nullptr, 1, "M1", foundByColour},
        {"attached, check on", 3, "L9", "M4", 1, "M4", foundAttached},
        {"attached, check off", 3, "L9", "M4", 0, "M2", foundByColour},
        {"layer attached", 4, "L9", nullptr, 1, "M3", foundByLayer},
        {"nothing", 4, "0", nullptr, 1, nullptr, foundGlobal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tvdsName e = face(c.colour, c.layer, c.attached);
        int kind = -1;
        MaterialEntry* got = materialEntryForEntity(&e, &kind, c.colour, c.layer, c.check);
        EXPECT_EQ(got, c.want != nullptr ? named(c.want) : globalMaterial());
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(materialForEntity(&e, &kind, c.colour, c.layer, c.check), got->record);
        // The commands' resolution from the entity's data reads the same.
        tvResbuf* list = tvdbEntGet(&e);
        int colour = 0;
        char layer[layerNameSize];
        // It always looks at the entity's own attachment.
        const MaterialEntry* info = entityMaterialInfo(list, &kind, &colour, layer);
        EXPECT_EQ(info, c.attached != nullptr ? named(c.attached) : got);
        EXPECT_STREQ(layer, c.layer);
        tvutRelRb(list);
    }
    // By layer: the caller's colour becomes the layer's.
    int colour = 256;
    int kind = -1;
    EXPECT_EQ(materialByColour(&colour, "L5", &kind), named("M1"));
    EXPECT_EQ(colour, 5);
    EXPECT_EQ(kind, foundByColour);
    int unknown = 0;
    EXPECT_EQ(entityMaterialInfo(nullptr, &kind, &unknown, nullptr), globalMaterial());
    EXPECT_EQ(kind, foundNoEntity);
}

TEST_F(Attachment, BindingsAndTheirTable)
{
    EXPECT_EQ(tciBindMaterialByName(0, "M4"), 1);
    int zero = 0;
    EXPECT_EQ(materialByColour(&zero, nullptr, nullptr), nullptr);
    EXPECT_EQ(tciBindMaterialByName(256, "M4"), 0);
    EXPECT_EQ(tciBindMaterialByName(7, "NO SUCH"), 0);
    EXPECT_EQ(materialUnbindTci(200), 1);  // not bound: no error
    EXPECT_EQ(materialUnbindTci(256), 0);
    EXPECT_EQ(materialUnbindTci(-1), 0);

    ASSERT_EQ(tciBindMaterialByName(7, "M2"), 1);
    tvResbuf* tcis = materialTcisOf("M2");
    ASSERT_NE(tcis, nullptr);
    EXPECT_EQ(tcis->code, TVT_SHORT);
    EXPECT_EQ(tcis->value.i16, 3);
    ASSERT_NE(tcis->next, nullptr);
    EXPECT_EQ(tcis->next->value.i16, 7);
    EXPECT_EQ(tcis->next->next, nullptr);
    tvutRelRb(tcis);
    EXPECT_EQ(materialTcisOf("M4"), nullptr);
    EXPECT_EQ(materialTcisOf("NO SUCH"), nullptr);
    EXPECT_TRUE(tableHas(7));
    EXPECT_FALSE(tableHas(0));

    // Rebinding a colour replaces its material; unbinding takes the entry
    // out.
    ASSERT_EQ(tciBindMaterialByName(7, "M4"), 1);
    EXPECT_EQ(materialBoundToColour(7), named("M4"));
    EXPECT_EQ(materialUnbindTci(7), 1);
    EXPECT_FALSE(tableHas(7));
    EXPECT_EQ(materialBoundToColour(7), nullptr);

    tvResbuf* layers = materialLayersOf("M3");
    ASSERT_NE(layers, nullptr);
    EXPECT_STREQ(layers->value.text, "L9");
    EXPECT_EQ(layers->next, nullptr);
    tvutRelRb(layers);
    EXPECT_EQ(materialDetachFromLayer("L9"), 1);
    EXPECT_EQ(materialByLayer("L9", nullptr), nullptr);
    EXPECT_EQ(materialLayersOf("M3"), nullptr);
    EXPECT_EQ(materialAttachToLayer("NO LAYER", "M3"), 0);
    EXPECT_EQ(materialAttachToLayer("L9", "NO SUCH"), 0);
}

// A reference is the LMV_FINISH application's group of version 0 and the
// material's handle; the colour table's entry for 3, keyed "3", carries
// the reference to M2.
TEST_F(Attachment, AReferenceIsTheVersionAndTheHandle)
{
    const MaterialEntry* m2 = named("M2");
    ASSERT_NE(m2, nullptr);
    ASSERT_NE(m2->handle, nullptr);
    tvdsName dict{}, table{};
    tvdbNamedObjDict(&dict);
    tvResbuf* found = tvdbDictSearch(&dict, "LMV_TCITABLE", 0);
    for (const tvResbuf* i = found; i != nullptr; i = i->next)
        if (i->code == TVG_ENAME)
            table = i->value.name;
    tvutRelRb(found);
    tvResbuf* entry = tvdbDictSearch(&table, "3", 0);
    ASSERT_NE(entry, nullptr);
    tvdsName object{};
    for (const tvResbuf* i = entry; i != nullptr; i = i->next)
        if (i->code == TVG_ENAME)
            object = i->value.name;
    tvutRelRb(entry);
    tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_FINISH", 0);
    tvResbuf* stored = tvdbEntGetX(&object, apps);
    tvutRelRb(apps);
    tvResbuf* built = finishXdataBuild(m2);
    struct Want {
        short code;
        const char* text;  // null: the 1070 item, 0
    } want[] = {{TVG_XD_APP, "LMV_FINISH"},
                {TVG_XD_CONTROL, "{"},
                {TVG_XD_INT16, nullptr},
                {TVG_XD_HANDLE, m2->handle},
                {TVG_XD_CONTROL, "}"}};
    for (const tvResbuf* list : {static_cast<const tvResbuf*>(built), static_cast<const tvResbuf*>(stored)}) {
        SCOPED_TRACE(list == built ? "built" : "stored");
        const tvResbuf* item = list;
        while (item != nullptr && item->code != TVG_XDATA)
            item = item->next;
        ASSERT_NE(item, nullptr);
        for (const Want& w : want) {
            item = item->next;
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->code, w.code);
            if (w.text != nullptr)
                EXPECT_STREQ(item->value.text, w.text);
            else
                EXPECT_EQ(item->value.i16, 0);
        }
        EXPECT_EQ(item->next, nullptr);
    }
    tvutRelRb(built);
    tvutRelRb(stored);
}

TEST_F(Attachment, TheCachesKeepTheTwoNewest)
{
    // Looked up before the cache is on: a lookup by name reads every colour.
    MaterialEntry* m1 = named("M1");
    MaterialEntry* m2 = named("M2");
    MaterialEntry* m3 = named("M3");
    MaterialEntry* m4 = named("M4");
    tciCacheOn();
    bool release = true;
    tvResbuf* one = tciTableRead(1, &release);
    EXPECT_FALSE(release);
    EXPECT_EQ(one, nullptr);  // unbound
    tvResbuf* five = tciTableRead(5, &release);
    ASSERT_NE(five, nullptr);
    tvResbuf* three = tciTableRead(3, &release);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(materialOfReference(three), m2);
    // 3 and 5 are held: the same lists come back.
    EXPECT_EQ(tciTableRead(3, &release), three);
    EXPECT_EQ(tciTableRead(5, &release), five);
    EXPECT_FALSE(release);
    // A read of 1 puts it first and 3 second: 5 falls out and is read anew.
    tciTableRead(1, &release);
    EXPECT_EQ(tciTableRead(3, &release), three);
    tvResbuf* again = tciTableRead(5, &release);
    EXPECT_FALSE(release);
    EXPECT_EQ(materialOfReference(again), m1);
    // A new binding is not hidden by the cache.
    tciCacheClear();
    ASSERT_EQ(tciBindMaterialByName(3, "M4"), 1);
    tciCacheOn();
    tciTableRead(3, &release);
    ASSERT_EQ(tciTableWrite(3, nullptr), 1);
    EXPECT_EQ(materialBoundToColour(3), nullptr);
    tciCacheClear();
    tvResbuf* fresh = tciTableRead(5, &release);
    EXPECT_TRUE(release);
    EXPECT_EQ(materialOfReference(fresh), m1);
    tvutRelRb(fresh);

    layerMaterialCacheOn();
    tvResbuf* l9 = layerReferenceRead("L9", &release);
    EXPECT_FALSE(release);
    ASSERT_NE(l9, nullptr);
    layerReferenceRead("L5", &release);
    EXPECT_EQ(layerReferenceRead("L9", &release), l9);
    layerReferenceRead("0", &release);
    layerReferenceRead("L5", &release);
    EXPECT_NE(layerReferenceRead("L9", &release), nullptr);
    layerMaterialCacheClear();
    tvResbuf* off = layerReferenceRead("L9", &release);
    EXPECT_TRUE(release);
    EXPECT_EQ(materialOfReference(off), m3);
    EXPECT_NE(m4, nullptr);
    tvutRelRb(off);
}

TEST_F(Attachment, DeletingABoundMaterialTakesItsBindingsAlong)
{
    ASSERT_EQ(tciBindMaterialByName(7, "M1"), 1);
    MaterialEntry* m1 = named("M1");
    ASSERT_NE(m1, nullptr);
    const std::string handle = m1->handle;
    EXPECT_EQ(materialDeleteByName(m1->record), 1);
    EXPECT_EQ(named("M1"), nullptr);
    EXPECT_FALSE(tableHas(5));
    EXPECT_FALSE(tableHas(7));
    EXPECT_TRUE(tableHas(3));
    tvdsName gone{};
    EXPECT_NE(tvdbHandEnt(handle.c_str(), &gone), TV_NORMAL);

    // An entry whose insert is gone is dropped; one whose erase is refused
    // stays.
    MaterialEntry* m2 = named("M2");
    tvdsName insert{};
    ASSERT_EQ(tvdbHandEnt(m2->handle, &insert), TV_NORMAL);
    ASSERT_EQ(tvdbEntDel(&insert), TV_NORMAL);
    MaterialRecord* r2 = materialRecordDup(m2->record);
    EXPECT_EQ(materialDeleteByName(r2), 1);
    EXPECT_EQ(named("M2"), nullptr);
    EXPECT_FALSE(tableHas(3));
    materialRecordRelease(&r2);

    MaterialEntry* m3 = named("M3");
    tvResbuf* list = tvdbEntGet(&m3->object);
    std::string layer;
    for (const tvResbuf* i = list; i != nullptr; i = i->next)
        if (i->code == TVG_LAYER)
            layer = i->value.text;
    tvutRelRb(list);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_LOCK", TVT_STR, layer.c_str(), TVT_STR, "", 0), TV_NORMAL);
    EXPECT_EQ(materialDeleteByName(m3->record), 3);
    EXPECT_EQ(named("M3"), m3);
    // The global material is never deleted.
    EXPECT_EQ(materialDeleteByName(globalMaterial()->record), 3);
}

TEST_F(Attachment, DeletingTheCurrentMaterialMakesTheGlobalOneCurrent)
{
    // The current entry is freed with its deletion; FINISH and the dialogs
    // reopen on the current entry, so it must never point at the freed one.
    // Both ways out: the object erased, and the object already gone.
    for (const bool objectGone : {false, true}) {
        SCOPED_TRACE(objectGone ? "object gone" : "object erased");
        MaterialGlobals& g = materialGlobals();
        const char* name = objectGone ? "M4" : "M2";
        MaterialEntry* entry = named(name);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(materialEntryFind(name), nullptr);
        g.last = entry;
        ASSERT_NE(g.currentIndex, 0);
        if (objectGone) {
            tvdsName insert{};
            ASSERT_EQ(tvdbHandEnt(entry->handle, &insert), TV_NORMAL);
            ASSERT_EQ(tvdbEntDel(&insert), TV_NORMAL);
        }
        MaterialRecord* record = materialRecordDup(entry->record);
        EXPECT_EQ(materialDeleteByName(record), 1);
        materialRecordRelease(&record);
        EXPECT_EQ(named(name), nullptr);
        EXPECT_EQ(g.last, g.global);
        EXPECT_EQ(g.currentIndex, 0);
    }
}

TEST_F(Attachment, ARebuildThatFailsAfterTheRemovalKeepsTheBindings)
{
    ASSERT_EQ(tciTableRecreate(), 1);
    EXPECT_EQ(materialBoundToColour(5), named("M1"));
    EXPECT_EQ(materialBoundToColour(3), named("M2"));
    // Each host step of the swap refused in turn: the bindings stay.
    for (const char* call : {"tvdbDictRename", "tvdbDictRemove", "tvdbDictAdd"})
        for (int skip = 0; skip < 3; ++skip) {
            SCOPED_TRACE(std::string(call) + " after " + std::to_string(skip));
            tvhost::refuseCall(call, skip);
            tciTableRecreate();
            tvhost::refuseCall("", 0);
            EXPECT_EQ(materialBoundToColour(5), named("M1"));
            EXPECT_EQ(materialBoundToColour(3), named("M2"));
            EXPECT_EQ(materialBoundToColour(9), nullptr);
        }
}

TEST_F(Attachment, ARefusedLayerStoreIsAFailure)
{
    tvhost::refuseCall("setXData", 0);
    EXPECT_EQ(materialAttachToLayer("L5", "M4"), 0);
    tvhost::refuseCall("", 0);
    EXPECT_NE(transcript.find("cannot be attached to the layer L5"), std::string::npos) << transcript;
    EXPECT_EQ(materialByLayer("L5", nullptr), nullptr);
}

// An entity inside an insert of INNER inside an insert of OUTER: the
// inner insert attached to M1, the outer to M2.
TEST_F(Attachment, TheInnerInsertsMaterialComesFirst)
{
    const double zero[3] = {0, 0, 0};
    auto block = [&](const char* name, auto members) {
        tvResbuf* l = tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, name, TVG_POINT, zero, TVG_FLAGS, 0, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
        members();
        l = tvutBuildList(TVT_DXF0, "ENDBLK", 0);
        EXPECT_EQ(tvdbEntMake(l), TV_KWORD);
        tvutRelRb(l);
    };
    auto first = [](const char* name) {
        tvdsName f{};
        tvResbuf* entry = tvdbTblSearch("BLOCK", name, 0);
        for (const tvResbuf* i = entry; i != nullptr; i = i->next)
            if (i->code == TVG_OWNER)
                f = i->value.name;
        tvutRelRb(entry);
        return f;
    };
    block("INNER", [] { face(4, "0", nullptr); });
    block("OUTER", [&] {
        tvResbuf* l = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "INNER", TVG_POINT, zero, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
    });
    tvResbuf* l = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "OUTER", TVG_POINT, zero, 0);
    ASSERT_EQ(tvdbEntMake(l), TV_NORMAL);
    tvutRelRb(l);
    tvdsName outer{};
    tvdbEntLast(&outer);
    const tvdsName inner = first("OUTER");
    const tvdsName member = first("INNER");
    attach(&inner, "M1");
    attach(&outer, "M2");

    tvhost::Answer pick;
    pick.kind = tvhost::Answer::Pick;
    pick.names = {member};
    pick.containers = {inner, outer};
    tvhost::queueAnswer(pick);
    int kind = -1, colour = 0;
    char layer[layerNameSize];
    EXPECT_EQ(pickEntityNested(&kind, &colour, layer), named("M1"));
    EXPECT_EQ(kind, foundAttached);

    // The render's chain of the same inserts gives the same.
    tvhost::queueAnswer(pick);
    tvdsName picked{};
    double point[3], transform[4][4];
    tvResbuf* containers = nullptr;
    ASSERT_EQ(tvedNEntSelP(nullptr, &picked, point, 0, transform, &containers), TV_NORMAL);
    ASSERT_TRUE(viewRecordsFromContainers(containers));
    tvutRelRb(containers);
    EXPECT_EQ(materialEntryForEntity(&member, &kind, 4, "0", 1), named("M1"));
    EXPECT_EQ(kind, foundAttached);
    viewRecordsFree();
    EXPECT_EQ(materialEntryForEntity(&member, &kind, 4, "0", 1), globalMaterial());

    // A cancelled pick.
    tvhost::Answer cancel;
    cancel.kind = tvhost::Answer::Cancel;
    tvhost::queueAnswer(cancel);
    EXPECT_EQ(pickEntityNested(&kind, &colour, layer), nullptr);
    EXPECT_EQ(kind, foundCancelled);
}

// Faces of colour 2 stand in for landscape plants.
int plantByColour(const TvDbObject* object)
{
    tvdsName name{};
    if (object == nullptr || tvdbGetAdsName(&name, object->objectId()) != tvdbOk)
        return 0;
    tvResbuf* list = tvdbEntGet(&name);
    int plant = 0;
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_COLOR)
            plant = item->value.i16 == 2;
    tvutRelRb(list);
    return plant;
}

// The plant test of the landscape module replaced while a test runs.
struct PlantsByColour {
    PlantsByColour() : replaced(landscapePlantTestReplace(plantByColour)) {}
    ~PlantsByColour() { landscapePlantTestReplace(replaced); }
    LandscapePlantTest replaced;
};

TEST_F(Attachment, SelectionsLeaveLandscapePlantsOut)
{
    const tvdsName a = face(1, "0", nullptr);
    const tvdsName b = face(1, "0", nullptr);
    const tvdsName plant = face(2, "0", nullptr);
    {
        // Without the landscape module nothing is a plant.
        const LandscapePlantTest none = landscapePlantTestReplace(nullptr);
        EXPECT_EQ(isLandscapePlant(&plant), 0);
        landscapePlantTestReplace(none);
    }
    PlantsByColour plants;
    EXPECT_EQ(isLandscapePlant(&plant), 1);
    EXPECT_EQ(isLandscapePlant(&a), 0);

    // Plants side by side and at the ends all leave the set.
    const tvdsName plant2 = face(2, "0", nullptr);
    const tvdsName plant3 = face(2, "0", nullptr);
    tvdsName set{};
    for (const tvdsName& e : {plant, plant2, a, plant3, b})
        ASSERT_EQ(tvedSSAdd(&e, set.w[0] == 0 && set.w[1] == 0 ? nullptr : &set, &set), TV_NORMAL);
    ASSERT_NE(materialEntryFind("M4"), nullptr);
    callContext().argsGiven = true;
    transcript.clear();
    EXPECT_EQ(materialSelectByPick(&set), 1);
    std::int32_t length = 0;
    tvedSSLength(&set, &length);
    EXPECT_EQ(length, 2);
    EXPECT_NE(transcript.find("Landscape plants are left out"), std::string::npos) << transcript;
    int kind = -1;
    EXPECT_EQ(materialEntryForEntity(&a, &kind, 1, "0", 1), named("M4"));
    EXPECT_EQ(kind, foundAttached);
    EXPECT_EQ(materialEntryForEntity(&b, &kind, 1, "0", 1), named("M4"));
    EXPECT_NE(materialEntryForEntity(&plant, &kind, 2, "0", 1), named("M4"));
    tvedSSFree(&set);

    // A set of plants alone: nothing is attached.
    tvdsName onlyPlants{};
    ASSERT_EQ(tvedSSAdd(&plant, nullptr, &onlyPlants), TV_NORMAL);
    ASSERT_EQ(tvedSSAdd(&plant2, &onlyPlants, &onlyPlants), TV_NORMAL);
    transcript.clear();
    EXPECT_EQ(materialSelectByPick(&onlyPlants), 1);
    EXPECT_NE(transcript.find("The selection holds only landscape plants; nothing is attached."), std::string::npos)
        << transcript;
    EXPECT_NE(materialEntryForEntity(&plant2, &kind, 2, "0", 1), named("M4"));
    tvedSSFree(&onlyPlants);

    // The objects of the working material are found.
    tvdsName found{};
    transcript.clear();
    EXPECT_EQ(materialSelectAttach(&found), TV_NORMAL);
    tvedSSLength(&found, &length);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(tvedSSMemb(&a, &found), TV_NORMAL);
    EXPECT_EQ(tvedSSMemb(&b, &found), TV_NORMAL);
    EXPECT_NE(transcript.find("2 objects have the material."), std::string::npos) << transcript;
    tvedSSFree(&found);

    // Detaching a set of a face and a plant detaches the face alone.
    tvdsName detach{};
    ASSERT_EQ(tvedSSAdd(&a, nullptr, &detach), TV_NORMAL);
    ASSERT_EQ(tvedSSAdd(&plant, &detach, &detach), TV_NORMAL);
    EXPECT_EQ(materialSelectDetach(&detach), 1);
    tvedSSFree(&detach);
    EXPECT_NE(materialEntryForEntity(&a, &kind, 1, "0", 1), named("M4"));
    EXPECT_EQ(materialEntryForEntity(&b, &kind, 1, "0", 1), named("M4"));
}

}  // namespace
