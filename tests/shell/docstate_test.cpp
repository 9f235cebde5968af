// Per-document state across the host's document switches.
#include "hostfixture.h"
#include "shell/docstate.h"
#include "tv/tvap.h"

namespace {

// Checks what the globals drawingData and kltData and the set-up flag hold while the host opens,
// switches and closes documents. The fixture creates the record manager once the host has its
// first document and selects that document, so the globals already belong to a record when a test
// body starts. The tests write the globals directly, then rely on the host's switches, or on
// handlers called by hand, to save and reload them.
class DocStates : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        createDocStateManager(tvapDocManager()->curDocument());
        docStateSelect(tvapDocManager()->curDocument());
    }
    void TearDown() override
    {
        // The manager goes first, while the host is still running; the base TearDown stops it.
        destroyDocStateManager();
        HostFixture::TearDown();
    }
    int open()
    {
        std::string error;
        int n = tvhost::newDocument("", &error);
        // A fatal ASSERT needs a function returning void, so a failed open is only recorded and
        // the caller goes on with 0.
        EXPECT_NE(n, 0) << error;
        return n;
    }
};

TEST_F(DocStates, EachDocumentKeepsItsOwnGlobals)
{
    int a = document;
    drawingData.options.quality = 111;
    drawingData.prefs.ambientColor[1] = 0.25;
    kltData.smoothingAngle = 45;
    setDrawingSetUpFlag(true);

    int b = open();  // a new document is current: its record starts fresh
    // Fresh does not mean zeroed: the defaults 1.0, 30, 0.001 and -3 below would fail on a record
    // that was merely cleared.
    EXPECT_EQ(drawingData.options.quality, 0);
    EXPECT_EQ(drawingData.prefs.ambientColor[1], 1.0);
    EXPECT_EQ(kltData.smoothingAngle, 30);
    EXPECT_EQ(kltData.weldThreshold, 0.001);
    EXPECT_EQ(kltData.importOptions[1], -3);
    EXPECT_FALSE(drawingSetUpFlag());
    drawingData.options.quality = 222;

    ASSERT_TRUE(tvhost::switchDocument(a));
    EXPECT_EQ(drawingData.options.quality, 111);
    EXPECT_EQ(drawingData.prefs.ambientColor[1], 0.25);
    EXPECT_EQ(kltData.smoothingAngle, 45);
    EXPECT_TRUE(drawingSetUpFlag());

    ASSERT_TRUE(tvhost::switchDocument(b));
    EXPECT_EQ(drawingData.options.quality, 222);
    EXPECT_FALSE(drawingSetUpFlag());
}

TEST_F(DocStates, DestroyedDocumentsStateGoesNowhere)
{
    int a = document;
    drawingData.options.adaptive = 1;
    int b = open();
    drawingData.options.adaptive = 2;
    ASSERT_TRUE(tvhost::switchDocument(a));
    int c = open();
    drawingData.options.adaptive = 3;  // c's globals, never saved
    ASSERT_TRUE(tvhost::closeDocument(c));
    ASSERT_TRUE(tvhost::switchDocument(b));
    EXPECT_EQ(drawingData.options.adaptive, 2);
    ASSERT_TRUE(tvhost::switchDocument(a));
    EXPECT_EQ(drawingData.options.adaptive, 1);
    // Three records were made, one is gone.
    int records = 0;
    for (DocState* s = docStateManager()->first; s != nullptr; s = s->next)
        ++records;
    EXPECT_EQ(records, 2);
}

TEST_F(DocStates, EnsureCurrentKeepsWhatWasSetAndRestoresTheOther)
{
    TvApDocument* a = tvapDocManager()->curDocument();
    drawingData.options.discardBackFaces = 7;
    onDocumentLeave(a);
    onDocumentEnsureCurrent(a);  // already current: nothing changes
    EXPECT_EQ(drawingData.options.discardBackFaces, 7);

    int b = open();
    TvApDocument* docB = tvapDocManager()->curDocument();
    drawingData.options.discardBackFaces = 8;
    onDocumentLeave(docB);
    ASSERT_TRUE(tvhost::switchDocument(document));
    EXPECT_EQ(drawingData.options.discardBackFaces, 7);
    drawingData.options.discardBackFaces = 9;  // set since the last save
    // The host still has a as its current document; only the globals move to b. The 9 must be
    // saved into a's record on the way, or the return to a would read the 7 saved earlier.
    onDocumentEnsureCurrent(docB);
    EXPECT_EQ(drawingData.options.discardBackFaces, 8);
    onDocumentEnsureCurrent(a);
    EXPECT_EQ(drawingData.options.discardBackFaces, 9) << "the change made before ensure-current is kept";
    (void)b;
}

TEST_F(DocStates, RemovingAnUnknownDocumentIsIgnored)
{
    // An invented address that no record carries: the selected record must stay current.
    docStateRemove(reinterpret_cast<TvApDocument*>(0x1234));
    EXPECT_TRUE(docStateIsCurrent(tvapDocManager()->curDocument()));
}

}  // namespace
