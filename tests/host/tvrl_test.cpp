// The host program: its options, the order of its start-up, the exit
// status rules and the transcript of a run, with the host's test module
// standing in for the render module.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "session.h"

namespace {

// Runs the tvrl program through a shell with chosen options and compares its exit status and its
// transcript, in which standard output and error are merged. The fixture gives each test a fresh
// folder for the profile, scripts and drawings; tvrl() builds and runs the command, and module()
// supplies the option that names the test module. Runs within one test share the profile folder,
// so their order can matter. The word-splitting test calls splitWords directly and starts no
// process.
struct RunResult {
    int status;
    std::string out;
};

class Tvrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("tvrl-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Non-empty input reaches the program through a file; empty input means /dev/null, so the
    // program meets end of file at once instead of waiting on a terminal. The shell reads
    // arguments as they stand, so the tests quote expressions themselves.
    RunResult tvrl(const std::string& arguments, const std::string& input = "")
    {
        std::string bin = std::getenv("TAVREL_BIN") ? std::getenv("TAVREL_BIN") : ".";
        std::string command = bin + "/tvrl --profile " + (root / "profile").string() + " " + arguments;
        if (!input.empty()) {
            std::ofstream(root / "stdin.txt") << input;
            command += " < " + (root / "stdin.txt").string();
        } else {
            command += " < /dev/null";
        }
        command += " 2>&1";
        RunResult run{-1, ""};
        FILE* pipe = ::popen(command.c_str(), "r");
        // The caller then sees status -1 and no text, which matches no expected exit status.
        if (!pipe)
            return run;
        char buffer[4096];
        size_t n;
        // Drains the pipe before pclose, so a long transcript arrives whole and the child is not
        // cut off while writing.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Ends without a blank, so callers put one before whatever they append.
    std::string module() const { return std::string("--module ") + TEST_MODULE_DIR + "/testmod.tvx"; }

    std::filesystem::path root;
};

TEST_F(Tvrl, LinesRunInOrderAndPrintTheirValues)
{
    RunResult run = tvrl(module() + " -e '(c:echo \"a\" 2)' -e '(c:void)' -e '(c:twice)' -e '(getvar \"CMDACTIVE\")'");
    EXPECT_EQ(run.status, tvrl::ExitOk) << run.out;
    // The whole transcript is compared: c:void adds nothing after its echo. CMDACTIVE is 0 for a
    // line given with -e, while the same query in the script test below gives 4.
    EXPECT_EQ(run.out,
              "Command: (c:echo \"a\" 2)\n(\"a\" 2)\n"
              "Command: (c:void)\n"
              "Command: (c:twice)\n2\n"
              "Command: (getvar \"CMDACTIVE\")\n0\n");
}

TEST_F(Tvrl, ScriptsRunAsScriptsAndTakeSeveralLinesForOneExpression)
{
    std::ofstream(root / "a.scr") << "; a comment\n(getvar\n  \"CMDACTIVE\")\n\nUNDO _GROUP\n(getvar \"UNDOCTL\")\n";
    RunResult run = tvrl(module() + " -s " + (root / "a.scr").string());
    EXPECT_EQ(run.status, tvrl::ExitOk) << run.out;
    // The comment and the blank line leave no trace. An expression spread over two lines gets the
    // prompt before each of them, and its value once, after the second.
    EXPECT_EQ(run.out,
              "Command: (getvar\nCommand:   \"CMDACTIVE\")\n4\nCommand: UNDO _GROUP\n"
              "Command: (getvar \"UNDOCTL\")\n13\n");
    // A single dash as the script name reads the script from standard input.
    run = tvrl(module() + " -s -", "(+ 1 2)\n");
    EXPECT_EQ(run.out, "Command: (+ 1 2)\n3\n");
}

TEST_F(Tvrl, FailingLinesSetTheExitStatusAndTheRestStillRuns)
{
    // The unfinished "(+ 1" must fail at the end of its own -e. If it stayed open, the "(+ 2 2)"
    // that follows would be read as its continuation and no 4 would be printed.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"(c:fail)", "; error: the function C:FAIL ended in an error"},
        {"(nosuch)", "; error: no function definition: NOSUCH"},
        {"NOSUCH", "Unknown command \"NOSUCH\"."},
        {"(+ 1", "; error: the input ends inside an expression"},
        {"(setvar \"CMDACTIVE\" 1)", "; error: setvar refused CMDACTIVE = 1 (ERRNO 20)"},
        {"UNDO _NOTHING", "; error: UNDO does not take the answer \"NOTHING\""},
    };
    for (const Case& c : cases) {
        // The line goes between single quotes for the shell, so a new case must not contain one.
        RunResult run = tvrl(module() + " -e '" + c.line + "' -e '(+ 2 2)'");
        // The last line succeeds, yet the status still reports the earlier failure.
        EXPECT_EQ(run.status, tvrl::ExitLineFailed) << c.line << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.line << ": " << run.out;
        EXPECT_NE(run.out.find("Command: (+ 2 2)\n4\n"), std::string::npos) << c.line;
    }
}

TEST_F(Tvrl, ModuleAndUsageFailures)
{
    RunResult run = tvrl("--module " + (root / "none.tvx").string() + " -e '(+ 1 1)'");
    EXPECT_EQ(run.status, tvrl::ExitModuleFailed);
    EXPECT_NE(run.out.find("can't find the module"), std::string::npos);
    EXPECT_EQ(run.out.find("Command:"), std::string::npos) << "no line runs without the module";
    run = tvrl(std::string("--module ") + TEST_MODULE_DIR + "/testmod_refuse.tvx");
    EXPECT_EQ(run.status, tvrl::ExitModuleFailed);
    EXPECT_NE(run.out.find("refused to start"), std::string::npos);
    // An unknown option, an -e without its line, two drawings, a drawing that doesn't exist and an
    // unknown trace topic share one status. A drawing that exists but is damaged has another, as
    // the next test shows.
    EXPECT_EQ(tvrl("--bogus").status, tvrl::ExitUsage);
    EXPECT_EQ(tvrl("-e").status, tvrl::ExitUsage);
    EXPECT_EQ(tvrl(module() + " a.tvds b.tvds").status, tvrl::ExitUsage);
    EXPECT_EQ(tvrl(module() + " " + (root / "missing.tvds").string()).status, tvrl::ExitUsage);
    EXPECT_EQ(tvrl("--trace nonsense " + module()).status, tvrl::ExitUsage);
    // Help succeeds without a module being named.
    EXPECT_EQ(tvrl("--help").status, tvrl::ExitOk);
}

// A damaged drawing, a save that names no file and a registry whose
// changes can't be stored each end the run with a status of their own.
TEST_F(Tvrl, DamagedInputAndLostWritesHaveTheirOwnStatus)
{
    std::ofstream(root / "damaged.tvds") << "(tvdrawing 1\n (entities ((0 . \"LINE\"))))\n";
    RunResult run = tvrl(module() + " " + (root / "damaged.tvds").string());
    EXPECT_EQ(run.status, tvrl::ExitDamagedInput) << run.out;
    EXPECT_NE(run.out.find("damaged.tvds, line 2:"), std::string::npos) << run.out;
    // The quoted empty word and the bare "--save=" below are two ways to give an empty name; both
    // are refused.
    run = tvrl(module() + " --save '' -e '(+ 1 1)'");
    EXPECT_EQ(run.status, tvrl::ExitUsage) << run.out;
    EXPECT_NE(run.out.find("the option --save needs a file name"), std::string::npos) << run.out;
    run = tvrl(module() + " --save=");
    EXPECT_EQ(run.status, tvrl::ExitUsage) << run.out;

    // The registry file is a folder: the setting can't be stored.
    std::filesystem::remove(root / "profile" / "registry.txt");
    // The runs above used the same profile, so a registry file may already stand here and has to
    // be removed before a folder can take its name.
    std::filesystem::create_directories(root / "profile" / "registry.txt");
    run = tvrl(module() + " -e '(setenv \"Key\" \"V\")'");
    EXPECT_EQ(run.status, tvrl::ExitNotSaved) << run.out;
    EXPECT_NE(run.out.find("; error: the registry's changes are lost"), std::string::npos) << run.out;
    // The folder has to go before the next run, which stores a setting and expects success.
    std::filesystem::remove(root / "profile" / "registry.txt");

    // A setting longer than one buffer of the host comes back whole.
    std::string longValue(5000, 'v');
    longValue += "end";
    run = tvrl(module() + " -e '(setenv \"Long\" \"" + longValue + "\")' -e '(strlen (getenv \"Long\"))'");
    EXPECT_EQ(run.status, tvrl::ExitOk) << run.out;
    // 5000 letters and the three of "end" make 5003; a value cut short would give a smaller
    // number. The line breaks on both sides make it match a whole output line.
    EXPECT_NE(run.out.find("\n5003\n"), std::string::npos) << run.out;
}

TEST_F(Tvrl, DocumentsOpenSwitchAndTheDrawingFolderIsSearched)
{
    std::filesystem::create_directories(root / "site");
    std::ofstream(root / "site" / "house.tvds") << "(tvdrawing 1)\n";
    std::ofstream(root / "site" / "notes.txt") << "x";
    // The drawing comes last on the command line, yet the first expression already sees its name:
    // it is opened before the lines run.
    RunResult run = tvrl(module() +
                         " -e '(getvar \"DRWNAME\")' -e '(findfile \"notes.txt\")' -e '(new-document)'"
                         " -e '(getvar \"DRWNAME\")' -e '(switch-document 1)' -e '(current-document)'"
                         " -e '(close-document 2)' -e '(documents)' " +
                         (root / "site" / "house.tvds").string());
    EXPECT_EQ(run.status, tvrl::ExitOk) << run.out;
    // The opened drawing is document 1. The new one gets number 2 and becomes current at once, as
    // its DRWNAME shows, so the test switches back to 1 before closing 2, and only 1 remains.
    std::string expected = "Command: (getvar \"DRWNAME\")\n\"house.tvds\"\n"
                           "Command: (findfile \"notes.txt\")\n\"" +
                           (root / "site" / "notes.txt").string() +
                           "\"\n"
                           "Command: (new-document)\n2\n"
                           "Command: (getvar \"DRWNAME\")\n\"Drawing2.tvds\"\n"
                           "Command: (switch-document 1)\nT\n"
                           "Command: (current-document)\n1\n"
                           "Command: (close-document 2)\nT\n"
                           "Command: (documents)\n(1)\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(Tvrl, NumberedEntryOfAModuleIsCalledDirectly)
{
    // The test module has no apiEntryPoint.
    RunResult run = tvrl(module() + " -e '(apiEntryPoint 1)'");
    // What is checked is the refusal: calling an entry that the loaded module lacks fails the
    // line.
    EXPECT_EQ(run.status, tvrl::ExitLineFailed);
    EXPECT_NE(run.out.find("no module offers apiEntryPoint"), std::string::npos);
}

TEST_F(Tvrl, TraceShowsTheModulesLife)
{
    RunResult run = tvrl(module() + " --trace module,service,defun --no-landscape");
    EXPECT_EQ(run.status, tvrl::ExitOk);
    // An exact comparison fixes the order too: start, service, functions, unload. A function added
    // to the test module needs its line here. The number 8 appears for both c:void and leer, so a
    // number does not identify one name.
    EXPECT_EQ(run.out,
              "[host] module testmod.tvx starts\n"
              "[host] service TEST_SERVICES registered\n"
              "[host] defun c:echo 7\n[host] defun c:void 8\n[host] defun leer 8\n"
              "[host] defun c:fail 9\n[host] defun c:twice 10\n[host] defun c:choose 11\n"
              "[host] module testmod.tvx unloads\n");
}

TEST(CommandLineWords, QuotedWordsKeepTheirBlanks)
{
    // Two blanks in a row make no empty word between them, and the quotes themselves are dropped.
    EXPECT_EQ(tvrl::splitWords("RENDER  \"my file\" x"), (std::vector<std::string>{"RENDER", "my file", "x"}));
    // Quotes make a word even with nothing inside, while blanks alone make none.
    EXPECT_EQ(tvrl::splitWords("A \"\""), (std::vector<std::string>{"A", ""}));
    EXPECT_TRUE(tvrl::splitWords("   ").empty());
}

}  // namespace

namespace {

TEST_F(Tvrl, CodePageAndBackgroundColoursAreTheUsersToSet)
{
    // Expressions holding a quoted list stand in double quotes, because their apostrophe would end
    // a single-quoted shell word.
    RunResult run =
        tvrl(module() + " --syscodepage ANSI_932 -e '(getvar \"SYSCODEPAGE\")'"
                        " -e \"(background-colors)\" -e \"(background-colors '(33 40 48) '(255 255 255))\"");
    EXPECT_EQ(run.status, tvrl::ExitOk) << run.out;
    EXPECT_EQ(run.out,
              "Command: (getvar \"SYSCODEPAGE\")\n\"ANSI_932\"\n"
              "Command: (background-colors)\n((0 0 0) (255 255 255))\n"
              "Command: (background-colors '(33 40 48) '(255 255 255))\n((33 40 48) (255 255 255))\n");
    // Same profile, but without the option: the code page given to the run before was not kept.
    run = tvrl(module() + " -e '(getvar \"SYSCODEPAGE\")'");
    EXPECT_NE(run.out.find("\"UTF-8\""), std::string::npos) << run.out;
    EXPECT_EQ(tvrl(module() + " --syscodepage 'two words'").status, tvrl::ExitUsage);
    EXPECT_EQ(tvrl(module() + " --syscodepage ''").status, tvrl::ExitUsage);
    // 256 is one past the largest component; '(1 2) is a colour one component short, with no
    // second colour.
    run = tvrl(module() + " -e \"(background-colors '(256 0 0) '(0 0 0))\" -e \"(background-colors '(1 2))\"");
    EXPECT_EQ(run.status, tvrl::ExitLineFailed);
    EXPECT_NE(run.out.find("each 0 to 255"), std::string::npos) << run.out;
}

}  // namespace

namespace {

TEST_F(Tvrl, HostCommandsCopyAndUndoFromTheLanguageAndAnUnknownOneIsSaidOnce)
{
    // The line starts at x = 0 and is copied from base point 0 to 5, so the copy, now the last
    // entity, starts at 0 + 5 = 5. After the undo the last entity is the original again, at 0.
    RunResult run =
        tvrl(module() + " -e '(entmake (list (cons 0 \"LINE\") (list 10 0.0 0.0 0.0) (list 11 1.0 0.0 0.0)))'"
                        " -e '(command \"_.COPY\" (entlast) \"\" (list 0 0 0) (list 5 0 0))'"
                        " -e '(cdr (assoc 10 (entget (entlast))))' -e '(command \"_.U\")'"
                        " -e '(cdr (assoc 10 (entget (entlast))))' -e '(command \"NOSUCH\")'");
    EXPECT_EQ(run.status, tvrl::ExitLineFailed) << run.out;
    EXPECT_NE(run.out.find("(cdr (assoc 10 (entget (entlast))))\n(5.0 0.0 0.0)\n"), std::string::npos) << run.out;
    // The search text spans the undo and the query after it, which ties the 0.0 to that moment;
    // the same query was also echoed before the undo.
    EXPECT_NE(run.out.find("(command \"_.U\")\nnil\nCommand: (cdr (assoc 10 (entget (entlast))))\n(0.0 0.0 0.0)\n"),
              std::string::npos)
        << run.out;
    size_t first = run.out.find("Unknown command \"NOSUCH\".");
    ASSERT_NE(first, std::string::npos) << run.out;
    // Searching from one past the first hit finds only a second message, which must not exist.
    EXPECT_EQ(run.out.find("Unknown command", first + 1), std::string::npos) << run.out;
}

}  // namespace
