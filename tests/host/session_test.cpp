// What a user does in a script, through tvrl: open a drawing, answer a
// module's dialog, save the drawing, open the saved file and read the
// result back; and the line's strictness about the answers it queued.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "session.h"

namespace {

// Runs the tvrl program as a child process on files in a folder of the test's own, and checks its
// exit status and printed text. The fixture makes the folder before a test and deletes it after;
// write() puts scripts, dialogs and drawings there, tvrl() runs the program on them and read()
// fetches what it saved. One test takes a drawing through two runs, the second opening what the
// first saved. The other gives the program lines whose queued steps or answers don't fit, then a
// damaged drawing.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("tvrl-session-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that ended before TearDown may have left a folder of this name; its profile or
        // saved drawings must not reach this test.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    struct Run {
        int status;
        std::string out;
    };
    // The shell sees arguments as they stand, so the caller does the quoting and the paths under
    // root must hold no blanks.
    Run tvrl(const std::string& arguments)
    {
        std::string bin = std::getenv("TAVREL_BIN") ? std::getenv("TAVREL_BIN") : ".";
        std::string command = bin + "/tvrl --profile " + (root / "profile").string() + " --no-landscape --module " +
                              TEST_MODULE_DIR + "/testmod.tvx " + arguments + " < /dev/null 2>&1";
        Run run{-1, ""};
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        // Reads to end of file before pclose; closing the pipe earlier would cut off a child that
        // is still writing.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        int status = ::pclose(pipe);
        // pclose returns a wait status, so the exit code has to be unpacked; -1 stands for an end
        // by a signal.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    std::string path(const char* name) const { return (root / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next run opens it.
    void write(const char* name, const std::string& text) { std::ofstream(root / name) << text; }
    std::string read(const char* name)
    {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path root;
};

const char* const chooseDcl = R"(
choose : dialog {
    label = "Choose a layer";
    : list_box { key = "layers"; }
    : toggle { key = "red"; label = "Red"; }
    ok_cancel;
}
)";

// Holds no POINT and nothing on WALLS, so a POINT found there after saving was made by the script.
const char* const house = R"((tvdrawing 1
 (tables (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0)) ((5 . "11") (2 . "FLOOR") (62 . 8) (70 . 0))
                ((5 . "12") (2 . "WALLS") (62 . 5) (70 . 0))))
 (entities ((0 . "3DFACE") (5 . "30") (8 . "FLOOR") (10 0 0 0) (11 4 0 0) (12 4 4 0)))))";

TEST_F(Session, AUserOpensADrawingAnswersADialogSavesAndReadsItBack)
{
    write("choose.dcl", chooseDcl);
    write("house.tvds", house);
    // The steps share a line with the call that takes them, because steps left over fail their
    // line.
    write("work.scr",
          "(dialog \"choose\" '(pick \"layers\" \"1\") '(click \"red\") '(click \"accept\")) (c:choose \"" +
              path("choose.dcl") + "\")\n(save-drawing \"" + path("saved.tvds") + "\")\n");
    Run run = tvrl("-s " + path("work.scr") + " " + path("house.tvds"));
    // Stops here on failure, since the second run needs saved.tvds.
    ASSERT_EQ(run.status, tvrl::ExitOk) << run.out;
    EXPECT_NE(run.out.find("(c:choose"), std::string::npos);
    // Handle 30 must still find the face on FLOOR after the save.
    write("check.scr",
          "(sslength (ssget \"_X\" '((0 . \"POINT\") (8 . \"WALLS\") (62 . 1))))\n"
          "(cdr (assoc 10 (entget (ssname (ssget \"_X\" '((0 . \"POINT\"))) 0))))\n"
          "(cdr (assoc 8 (entget (handent \"30\"))))\n");
    run = tvrl("-s " + path("check.scr") + " " + path("saved.tvds") + " --save " + path("again.tvds"));
    ASSERT_EQ(run.status, tvrl::ExitOk) << run.out;
    EXPECT_NE(run.out.find("(sslength (ssget \"_X\" '((0 . \"POINT\") (8 . \"WALLS\") (62 . 1))))\n1\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(1.0 2.0 3.0)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"FLOOR\"\n"), std::string::npos) << run.out;
    // Nothing changed on the second run: its save is the same file.
    EXPECT_EQ(read("again.tvds"), read("saved.tvds"));
}

TEST_F(Session, DialogsAndAnswersLeftOrMissingFailTheirLine)
{
    write("choose.dcl", chooseDcl);
    std::string call = "(c:choose \"" + path("choose.dcl") + "\")";
    struct Case {
        std::string line;
        const char* message;
    } cases[] = {
        {call, "; error: the dialog choose was started and no steps were queued for it"},
        {"(dialog \"choose\" '(click \"accept\"))", "; error: the steps queued for the dialog choose were not taken"},
        {"(input \"extra\")", "; error: the answer \"extra\" was queued and not taken"},
        {"(progn (dialog \"choose\" '(click \"nosuch\") '(click \"cancel\")) " + call + ")",
         "; error: dialog choose: (click \"nosuch\"): the dialog has no tile nosuch"},
    };
    for (const Case& c : cases) {
        // The sum after each failing line shows that the script goes on and that the failure stays
        // with its own line.
        write("case.scr", c.line + "\n(+ 1 1)\n");
        Run run = tvrl("-s " + path("case.scr"));
        EXPECT_EQ(run.status, tvrl::ExitLineFailed) << c.line << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.line << "\n" << run.out;
        EXPECT_NE(run.out.find("Command: (+ 1 1)\n2\n"), std::string::npos) << run.out;
    }
    // A damaged drawing on the command line is refused with its line.
    write("bad.tvds", "(tvdrawing 1\n (entities ((0 . \"LINE\") (10 0 0 0))))\n");
    Run run = tvrl(path("bad.tvds"));
    EXPECT_NE(run.status, tvrl::ExitOk);
    EXPECT_NE(run.out.find("bad.tvds, line 2: LINE needs group 11"), std::string::npos) << run.out;
}

}  // namespace
