// The dialog runner and its tile helpers, run through the host's headless
// dialogs with the module started: statuses, help, percentage tiles, the
// yes/no box, the file name prompt and the information dialog.
#include <cstring>
#include <string>
#include <vector>

#include "modulefixture.h"
#include "output/output.h"
#include "shell/dialogrunner.h"
#include "shell/filenameprompt.h"
#include "shell/infodialog.h"
#include "shell/lifecycle.h"
#include "shell/percenttiles.h"
#include "shell/yesno.h"

namespace {

using Step = tvhost::DialogStep;
using Dialogs = ModuleFixture;

// Dialog callbacks are plain functions without captures, so they report through variables at file
// level. A test that reads these counters resets them first.
int setups = 0;
int finishes = 0;
void countSetup(kex_hdlg) { ++setups; }
void countFinish(kex_hdlg) { ++finishes; }
// Used as a setup function: it gives the two buttons actions of their own, which end the dialog
// with 18 and 19.
void acceptEnds18(kex_hdlg dialog)
{
    kex_action_tile(dialog, "accept", doneDialog18);
    kex_action_tile(dialog, "cancel", doneDialog19);
}

TEST_F(Dialogs, RunnerStatuses)
{
    setups = finishes = 0;
    // The steps are queued before the dialog runs, because runDialog returns only once the dialog
    // has ended.
    tvhost::queueDialog("cancel_ok_32", {step(Step::Click, "accept")});
    EXPECT_EQ(runDialog("cancel_ok_32", acceptCancelAction, countSetup, countFinish), 1);
    tvhost::queueDialog("cancel_ok_32", {step(Step::Click, "cancel")});
    EXPECT_EQ(runDialog("cancel_ok_32", acceptCancelAction, nullptr, nullptr), 0);
    // Still 1 after two dialogs: the second passed null for setup and finish, which the runner
    // accepts.
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(finishes, 1);
    tvhost::queueDialog("cancel_ok_32", {step(Step::Click, "accept")});
    // No default action is given here, so both statuses come from the actions that the setup
    // function attached.
    EXPECT_EQ(runDialog("cancel_ok_32", nullptr, acceptEnds18, nullptr), 18);
    tvhost::queueDialog("cancel_ok_32", {step(Step::Click, "cancel")});
    EXPECT_EQ(runDialog("cancel_ok_32", nullptr, acceptEnds18, nullptr), 19);
    EXPECT_EQ(lineFailures(), "");

    // A dialog the file does not have.
    EXPECT_EQ(runDialog("no_such_dialog", acceptCancelAction, countSetup, countFinish), TV_ERROR);
    EXPECT_TRUE(has("; error: The dialog no_such_dialog cannot be opened.\n")) << transcript;
    // Setup must not run for a dialog that could not be opened, so the counter has not moved.
    EXPECT_EQ(setups, 1);
    transcript.clear();
    kex_hdlg dialog = nullptr;
    EXPECT_EQ(newDialogChecked("no_such_dialog", nullptr, &dialog), 0);
    EXPECT_EQ(transcript, "\nThe dialog no_such_dialog cannot be opened.\n");
    transcript.clear();
    printDialogFailed();
    EXPECT_EQ(transcript, "\nThe dialog failed.\n");
}

// The percentage tiles' dialog: "value" edited as a fraction, "percent"
// showing it, "scaled" taking a percentage.
double edited = -1;
int answered = -1;
double scaled = -1;
// Takes the typed text from the packet. setPercentTiles stores the fraction in edited, rewrites
// the two tiles and answers 0 for text that is no number.
void valueAction(kex_callback_packet* p)
{
    answered = setPercentTiles(p->dialog, p->value, &edited, "value", "percent");
}
void scaledAction(kex_callback_packet* p) { scaled = setScaledTile(p, "scaled"); }
// The topic travels as the tile's client data, so one action serves any help button.
void helpAction(kex_callback_packet* p) { showDialogHelp(p->dialog, static_cast<const char*>(p->client_data)); }
// Kept at file level because the dialog holds only a pointer to them, and they have to exist when
// the button is clicked.
char topic[] = "percent_test";
char noTopic[] = "";
// Opens the dialog and attaches its actions but does not run it. The caller queues the steps and
// then calls kex_start_dialog, so further actions can be added in between, as the yes/no test
// does.
kex_hdlg percentDialog(int file, bool withTopic)
{
    kex_hdlg d = nullptr;
    EXPECT_EQ(kex_new_dialog("percent_test", file, acceptCancelAction, &d), TV_NORMAL);
    kex_action_tile(d, "value", valueAction);
    kex_action_tile(d, "scaled", scaledAction);
    kex_action_tile(d, "help", helpAction);
    kex_client_data_tile(d, "help", withTopic ? topic : noTopic);
    return d;
}

TEST_F(Dialogs, PercentTiles)
{
    // Starts outside 0 to 1, so a stored fraction cannot be mistaken for the initial value.
    edited = -1;
    kex_hdlg d = percentDialog(testDialogs, true);
    std::string above = "The value was above 1; it is set to 1.";
    tvhost::queueDialog("percent_test",
                        {
                            step(Step::Set, "value", "1.5"),
                            step(Step::Expect, "value", "1.00"),
                            step(Step::Expect, "percent", "100.00"),
                            step(Step::Expect, "error", above),
                            step(Step::ExpectMode, "value", "2"),
                            // A good value in the same tile clears the message.
                            step(Step::Set, "value", "0.25"),
                            step(Step::Expect, "percent", "25.00"),
                            step(Step::Expect, "error", ""),
                            step(Step::Click, "accept"),
                        });
    int status = -1;
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lineFailures(), "");
    // First 1.5 was cut to 1, then 0.25 replaced it. The good value also made the tile forget its
    // error, as the last check shows.
    EXPECT_EQ(edited, 0.25);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(lastErrorTile(), "");

    // Not a number: nothing stored, the focus on the tile, 15/7.
    d = percentDialog(testDialogs, true);
    tvhost::queueDialog("percent_test",
                        {
                            step(Step::Set, "value", "-2"),
                            step(Step::Expect, "value", "0.00"),
                            step(Step::Expect, "error", "The value was below 0; it is set to 0."),
                            step(Step::Set, "value", "abc"),
                            step(Step::Expect, "error", "The value is not a number."),
                            step(Step::ExpectMode, "value", "2"),
                            step(Step::Set, "scaled", "45"),
                            step(Step::Expect, "scaled", "0.45"),
                            // Not a number: the tile stays as the user typed it.
                            step(Step::Set, "scaled", "many"),
                            step(Step::Expect, "scaled", "many"),
                            done(0),
                        });
    ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
    EXPECT_EQ(lineFailures(), "");
    EXPECT_EQ(answered, 0);
    // The 0 was stored when -2 was raised to the lower limit. The text "abc" came after it and
    // stored nothing, while its answer is the 0 in answered.
    EXPECT_EQ(edited, 0.0);
    EXPECT_EQ(lastErrorTile(), "value");
    // Typing 45 gave 0.45 in the tile; "many" came last, and for text that is no number the
    // function returns 0.
    EXPECT_EQ(scaled, 0.0);
    // The remembered tile outlives the dialog, so it is cleared for the tests that follow.
    rememberErrorTile("");
}

// The first text is far longer than a tile's room, so the number after it has to fall away. The
// second shows that a doubled percent sign comes out as one.
void longText(kex_hdlg d)
{
    std::string text(3000, 'w');
    setTilef(d, "line1", "%s %d", text.c_str(), 7);
    setTilef(d, "line2", "%d%%", 50);
}

TEST_F(Dialogs, FormattedTileTextIsBounded)
{
    tvhost::queueDialog("cancel_ok_32", {step(Step::Expect, "line2", "50%"), step(Step::Click, "cancel")});
    EXPECT_EQ(runDialog("cancel_ok_32", acceptCancelAction, longText, nullptr), 0);
    EXPECT_EQ(lineFailures(), "");
    // tileTextSize counts the terminating zero, so one character less remains.
    EXPECT_EQ(tile("cancel_ok_32", "line1").value, std::string(tileTextSize - 1, 'w'));
}

TEST_F(Dialogs, HelpOpensTopicOrContents)
{
    kex_hdlg d = percentDialog(testDialogs, true);
    tvhost::queueDialog("percent_test", {step(Step::Click, "help"), step(Step::Click, "cancel")});
    int status = -1;
    // The topic of the clicked button goes to the host's help together with command 0. The second
    // dialog has no topic and opens the contents with command 3 instead.
    kex_start_dialog(d, &status);
    EXPECT_TRUE(has("[host] help tvrl.hlp percent_test 0\n")) << transcript;
    d = percentDialog(testDialogs, false);
    tvhost::queueDialog("percent_test", {step(Step::Click, "help"), step(Step::Click, "cancel")});
    kex_start_dialog(d, &status);
    EXPECT_TRUE(has("[host] help tvrl.hlp (contents) 3\n")) << transcript;
    EXPECT_EQ(lineFailures(), "");
}

// The parent asks before it goes on; accepted, the parent ends with 12.
int asked = -1;
// The question gets the address of the parent's handle, since an accepted answer also ends the
// parent. The local copy keeps the packet's own field out of it.
void askAction(kex_callback_packet* p)
{
    kex_hdlg parent = p->dialog;
    asked = askYesNo(&parent, "Delete", "the scene DUSK");
}

TEST_F(Dialogs, YesNoEndsItsParent)
{
    // On accept the question answers TV_NORMAL and ends the parent with 12. On cancel it answers 0
    // and the parent stays open, so its own accept step then ends it with 1.
    struct Case {
        const char* click;
        int parentStatus;
        int answer;
    };
    const Case cases[] = {{"accept", 12, TV_NORMAL}, {"cancel", 1, 0}};
    for (const Case& c : cases) {
        kex_hdlg d = percentDialog(testDialogs, true);
        kex_action_tile(d, "ask", askAction);
        // The question opens while the parent is still running, so the parent's steps are queued
        // first and the question's after them.
        tvhost::queueDialog("percent_test", {step(Step::Click, "ask"), step(Step::Click, "accept")});
        tvhost::queueDialog("cancel_ok_32",
                            {step(Step::Expect, "dialog", "Delete"),
                             step(Step::Expect, "line1", "the scene DUSK"),
                             step(Step::Expect, "line2", "Do you want to go on?"),
                             step(Step::Click, c.click)});
        int status = -1;
        ASSERT_EQ(kex_start_dialog(d, &status), TV_NORMAL);
        EXPECT_EQ(status, c.parentStatus) << c.click;
        EXPECT_EQ(asked, c.answer) << c.click;
        // Accepted, the parent ends at once: its own accept step stays unused.
        std::string failures = lineFailures();
        EXPECT_EQ(failures.empty(), c.parentStatus != 12) << failures;
    }

    // A long title is cut to the room of the title bar.
    std::string longTitle(100, 't');
    // With a null parent handle there is no dialog to end, and the question can still be asked.
    kex_hdlg parent = nullptr;
    tvhost::queueDialog("cancel_ok_32",
                        {step(Step::Expect, "dialog", std::string(39, 't')), step(Step::Click, "cancel")});
    EXPECT_EQ(askYesNo(&parent, longTitle.c_str(), "line"), 0);
    EXPECT_EQ(lineFailures(), "");
}

TEST_F(Dialogs, FileNameFromTheCommandLineInAScript)
{
    // While CMDACTIVE reports a running script, the name is asked for on the command line, as no
    // user is there to work a file dialog.
    tvResbuf script{};
    script.code = TVT_SHORT;
    script.value.i16 = TV_CMDACTIVE_SCRIPT;
    tvhost::forceVar("CMDACTIVE", &script);
    tvhost::queueAnswers({"frames/out"});
    char name[64] = "default";
    EXPECT_EQ(promptFileName("Output file", name, sizeof name), 1);
    EXPECT_STREQ(name, "frames/out");
    EXPECT_FALSE(has("[host] file dialog")) << transcript;
    EXPECT_TRUE(has("File name: "));
    // Nothing typed: the input ends.
    EXPECT_EQ(promptFileName("Output file", name, sizeof name), 0);
    tvhost::endLine();
    // The forced variable would carry over into later tests, which expect the file dialog, so it
    // is set back to 0.
    script.value.i16 = 0;
    tvhost::forceVar("CMDACTIVE", &script);
}

TEST_F(Dialogs, FileNameThroughTheFileDialog)
{
    struct Case {
        tvhost::Answer::Kind kind;
        const char* path;
        int answer;
        const char* name;
    };
    // Only the last extension goes, and only when its dot follows the last separator. A dot in a
    // directory name such as renders.v2 stays, and both kinds of slash count as separators. On
    // cancel the name remains as it was.
    const Case cases[] = {
        {tvhost::Answer::File, "/tmp/renders.v2/out.tga", 1, "/tmp/renders.v2/out"},
        {tvhost::Answer::File, "/tmp/renders.v2/out", 1, "/tmp/renders.v2/out"},
        {tvhost::Answer::File, "C:\\maps.old\\wood", 1, "C:\\maps.old\\wood"},
        {tvhost::Answer::File, "scene.final.bmp", 1, "scene.final"},
        {tvhost::Answer::Cancel, "", 0, "start"},
    };
    for (const Case& c : cases) {
        tvhost::Answer a;
        a.kind = c.kind;
        a.text = c.path;
        tvhost::queueAnswer(a);
        // Filled anew for each case, because the call overwrites it and offers its content as the
        // default name, seen as "start" in the transcript.
        char name[64] = "start";
        transcript.clear();
        EXPECT_EQ(promptFileName("Image", name, sizeof name), c.answer) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_TRUE(has("[host] file dialog \"Image\" \"start\" \"\" 7\n")) << transcript;
    }
    // A file output offers its extension and no "type it" button.
    outputData.outputToFile = 1;
    tvhost::Answer file;
    file.kind = tvhost::Answer::File;
    file.text = "a/b.c/d.x";
    tvhost::queueAnswer(file);
    char small[6] = "start";
    transcript.clear();
    // The extension is removed first, giving "a/b.c/d", and the result is then cut to five
    // characters and the terminating zero. Cutting first would leave "a/b.c", whose ".c" would be
    // taken for an extension.
    EXPECT_EQ(promptFileName("Render", small, sizeof small), 1);
    EXPECT_STREQ(small, "a/b.c");  // cut to the buffer
    EXPECT_TRUE(has("\" 3\n")) << transcript;
    // The output settings are shared by the whole module, so the switch is put back for other
    // tests.
    outputData.outputToFile = 0;

    EXPECT_EQ(lineFailures(), "");
}

TEST_F(Dialogs, InformationDialog)
{
    tvhost::queueDialog("pref_info",
                        {
                            step(Step::Click, "accept"),
                        });
    EXPECT_EQ(infoDialog(dialogFileHandle()), 0);
    EXPECT_EQ(lineFailures(), "");
    int status = -1;
    // Reads the tile as the dialog left it, along with the status the dialog ended with: 1,
    // although infoDialog itself returned 0.
    tvhost::TileState extras = tile("pref_info", "extras", &status);
    EXPECT_EQ(status, 1);
    // An assertion that stops the test, since the next lines index entries 6 and 7 and would read
    // past a shorter list.
    ASSERT_EQ(extras.list.size(), 8u);
    EXPECT_EQ(extras.list[6], "Render module of Tavrel.");
    EXPECT_EQ(extras.list[7], "Copyright Corvane.");
    // A handle that belongs to no loaded dialog file gives an error and a message rather than an
    // empty dialog.
    EXPECT_EQ(infoDialog(9999), TV_ERROR);
    EXPECT_TRUE(has("; error: The information dialog cannot be opened.\n"));
}

}  // namespace
