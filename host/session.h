// A run of the host program: its options, and the input lines it runs
// the way a user types them at the command line.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "lisp/eval.h"
#include "lisp/reader.h"

namespace tvrl {

struct Input {
    enum Kind { Script, Eval } kind = Eval;
    std::string text;  // a script's file name ("-": standard input), or the line
};

struct Options {
    std::vector<Input> inputs;
    std::vector<std::string> searchPath;
    std::string profile;
    std::string module;  // "" : tvRender.tvx from the program's folder
    std::string drawing;
    std::string save;         // the file the drawing is saved to at the end
    std::string syscodepage;  // "" : the host's own (UTF-8)
    bool noLandscape = false;
    std::vector<std::string> traces;
    std::vector<std::string> hiddenSymbols;
    int viewportWidth = 640;
    int viewportHeight = 480;
    std::string saveViewport;  // the file the current viewport's picture is written to at the end
    std::string dumpDisplay;   // the folder each image shown in a viewport is written to
};

// Exit statuses of tvrl.
enum {
    ExitOk = 0,
    ExitLineFailed = 1,
    ExitUsage = 2,
    ExitModuleFailed = 3,
    ExitDamagedInput = 4,  // the drawing given is there and was refused
    ExitNotSaved = 5,  // the --save drawing, the --save-viewport picture or the registry's changes could not be written
};

// Reads the arguments; false with the reason on a usage error. help is
// set for -h/--help.
bool parseOptions(int argc, char** argv, Options* options, bool* help, std::string* error);
std::string usage();

// True for a line of expressions of the host's language ("(", "'" or
// "!name"); any other line is a command with its answers.
bool isExpressionLine(const std::string& text);

// The reading side of the command line: it gathers the lines of an
// expression left open, so that the whole text is read once, when it
// closes.
class ScriptLines {
public:
    // Takes an input line. True with the text to run once the line
    // completes one (an expression, or a command line with its answers);
    // false while an expression stays open, and for empty lines and
    // comments.
    bool take(const std::string& line, std::string* text);
    // The text the reader found still open: it takes the lines that follow.
    void keepOpen(const std::string& text);
    bool open() const { return !pending_.empty(); }
    void clear() { pending_.clear(); }

private:
    std::string pending_;          // the lines of an expression still open
    tvlisp::OpenExpression open_;  // and where its text stands
};

// Runs input lines: one line is a command with its answers, or expressions
// of the host's language (a line that leaves a list open takes the next
// lines too).
class CommandLine {
public:
    CommandLine();

    // Runs one input line (or the lines it takes); false when it failed.
    bool run(const std::string& line);
    // Runs every line of a stream; echo prints each line after "Command: "
    // as a transcript shows it. False when any line failed.
    bool runStream(std::istream& in, bool echo);
    // Lines still open at the end of the input fail.
    bool finish();
    tvlisp::Evaluator& evaluator() { return evaluator_; }

private:
    bool runComplete(const std::string& text);
    bool runCommandLine(const std::string& line);

    tvlisp::Evaluator evaluator_;
    ScriptLines lines_;
};

// Splits a command line into its words; a word in double quotes may hold
// blanks.
std::vector<std::string> splitWords(const std::string& line);

// The whole program: starts the host, opens the document, loads the
// module, runs the inputs, ends the host. Answers the exit status.
int runProgram(const Options& options);

}  // namespace tvrl
