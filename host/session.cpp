// The host program's run: options, the order of start-up and end, and the
// command line that takes the input.
#include "session.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "builtins.h"
#include "lisp/reader.h"
#include "tv/tved.h"
#include "tv/tvhost.h"

namespace tvrl {

namespace {

// Turns the program's arguments into Options, then drives one run of the host: start, settings,
// drawing, render module, inputs, saves, stop. One CommandLine serves all the inputs, so they
// share its evaluator. Each line goes through ScriptLines, which holds text back while an
// expression is open; complete text goes either to the evaluator or to the host as a command with
// answers. A failed line is remembered but does not end the input, and the outcome is folded into
// the exit status at the end.
bool takesValue(const std::string& option)
{
    return option == "-s" || option == "--script" || option == "-e" || option == "--eval" ||
           option == "--search-path" || option == "--profile" || option == "--module" || option == "--trace" ||
           option == "--hide-host-symbol" || option == "--save" || option == "--syscodepage" ||
           option == "--viewport" || option == "--save-viewport" || option == "--dump-display";
}

// "640x480": both sides from 1 to 8192.
bool viewportSizeOf(const std::string& text, int* width, int* height)
{
    size_t x = text.find_first_of("xX");
    // Refuses text without a separator and text with an empty side, such as "x480" or "640x".
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    auto side = [](const std::string& digits, int* out) {
        // At most four digits and nothing else, so stoi can neither throw nor overflow. Signs and
        // blanks are refused here, and 0 or 9000 by the range test after it.
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *out = std::stoi(digits);
        return *out >= 1 && *out <= 8192;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

// Empty parts are dropped, so "a::b:" gives a and b.
std::vector<std::string> splitList(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string trim(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

// A code page's name: letters, digits, "_" and "-", at most 31.
bool validCodePage(const std::string& name)
{
    if (name.empty() || name.size() > 31)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

// The value is stored as a 16-bit integer, so it must fit that range.
void setCmdactive(int value)
{
    tvResbuf rb{};
    rb.code = TVT_SHORT;
    rb.value.i16 = static_cast<int16_t>(value);
    tvhost::forceVar("CMDACTIVE", &rb);
}

}  // namespace

std::string usage()
{
    return "usage: tvrl [options] [drawing]\n"
           "  -s, --script FILE       run the lines of FILE as command-line input (- : standard input)\n"
           "  -e, --eval LINE         run LINE as command-line input (repeatable, in order)\n"
           "      --search-path DIRS  folders of the file search, separated by ':' or ';'\n"
           "      --profile DIR       the profile folder (default: ~/.tavrel)\n"
           "      --module PATH       the render module to load (default: tvRender.tvx beside tvrl)\n"
           "      --no-landscape      start without the landscape-object module\n"
           "      --trace KINDS       print the host calls of modules: setvar, command, return,\n"
           "                          bracket, defun, document, module, service, graphics, all\n"
           "      --hide-host-symbol NAME  a host without the export NAME\n"
           "      --save FILE         save the drawing to FILE when the input has run\n"
           "      --syscodepage NAME  the code page the host reports in SYSCODEPAGE (default UTF-8),\n"
           "                          \"ANSI_932\" for instance\n"
           "      --viewport WxH      the size of the viewports (default 640x480)\n"
           "      --save-viewport FILE  write the viewport's picture to FILE (PNG) when the input has run\n"
           "      --dump-display DIR  write each image the module shows in a viewport to DIR\n"
           "  -h, --help              this text\n"
           "Without -s or -e the lines come from standard input.\n"
           "Exit status: 0 every line ran, 1 a line failed, 2 usage, 3 the module did not load,\n"
           "4 the drawing could not be read, 5 the --save drawing, the --save-viewport picture or the registry\n"
           "could not be written.\n";
}

bool parseOptions(int argc, char** argv, Options* options, bool* help, std::string* error)
{
    *help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        size_t equals = arg.find('=');
        // Only long options are split, at the first "=", so "--eval=a=b" has the value "a=b". An
        // option given this way may have an empty value, which the options that need one refuse
        // below.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            // takesValue and the chain below must agree: an option missing from takesValue would
            // be refused here with a value, and would never receive the next argument.
            if (!takesValue(arg)) {
                *error = "the option " + arg + " takes no value";
                return false;
            }
        } else if (takesValue(arg)) {
            if (i + 1 >= argc) {
                *error = "the option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, which lets "-s -" name standard
            // input.
            value = argv[++i];
        }
        // Parsing goes on after a help request, so a bad argument later in the line still ends in
        // a usage error.
        if (arg == "-h" || arg == "--help") {
            *help = true;
        } else if (arg == "-s" || arg == "--script") {
            // Scripts and single lines go into one list, which keeps the order in which they were
            // given.
            options->inputs.push_back({Input::Script, value});
        } else if (arg == "-e" || arg == "--eval") {
            options->inputs.push_back({Input::Eval, value});
        } else if (arg == "--search-path") {
            for (const std::string& folder : splitList(value, ":;"))
                options->searchPath.push_back(folder);
        } else if (arg == "--profile") {
            options->profile = value;
        } else if (arg == "--module") {
            options->module = value;
        } else if (arg == "--no-landscape") {
            options->noLandscape = true;
        } else if (arg == "--trace") {
            for (const std::string& kind : splitList(value, ","))
                options->traces.push_back(kind);
        } else if (arg == "--save") {
            if (value.empty()) {
                *error = "the option --save needs a file name";
                return false;
            }
            options->save = value;
        } else if (arg == "--syscodepage") {
            if (!validCodePage(value)) {
                *error = "\"" + value + "\" is not a code page name";
                return false;
            }
            options->syscodepage = value;
        } else if (arg == "--viewport") {
            if (!viewportSizeOf(value, &options->viewportWidth, &options->viewportHeight)) {
                *error = "--viewport takes WIDTHxHEIGHT, each from 1 to 8192, not " + value;
                return false;
            }
        } else if (arg == "--save-viewport") {
            if (value.empty()) {
                *error = "the option --save-viewport needs a file name";
                return false;
            }
            options->saveViewport = value;
        } else if (arg == "--dump-display") {
            if (value.empty()) {
                *error = "the option --dump-display needs a folder";
                return false;
            }
            options->dumpDisplay = value;
        } else if (arg == "--hide-host-symbol") {
            options->hiddenSymbols.push_back(value);
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (options->drawing.empty()) {
            // A lone "-" also arrives here, since the option test above asks for more than one
            // character.
            options->drawing = arg;
        } else {
            *error = "one drawing at a time: " + arg;
            return false;
        }
    }
    return true;
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from the word's text so that "" counts as an empty word. Quotes may
    // also open in mid-word: a"b c"d is the single word ab cd.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote left open runs to the end of the line, and its word is still kept.
    if (inWord)
        words.push_back(word);
    return words;
}

CommandLine::CommandLine() { defineBuiltins(evaluator_); }

bool isExpressionLine(const std::string& text)
{
    return !text.empty() && (text[0] == '(' || text[0] == '\'' || text[0] == '!');
}

bool ScriptLines::take(const std::string& line, std::string* text)
{
    // With nothing pending the line stands alone and is trimmed. Within an open expression, blank
    // lines and lines starting with ";" are added as they are, because they may belong to a text.
    if (pending_.empty()) {
        *text = trim(line);
        return !text->empty() && (*text)[0] != ';';
    }
    // An open expression is read again only once its text closes.
    pending_ += '\n';
    // The line break goes back in between the lines; without it "(+ 1" followed by "2)" would join
    // into "(+ 12)".
    pending_ += line;
    open_.add("\n");
    open_.add(line);
    if (open_.open())
        return false;
    // The swap leaves the caller's old text in pending_, so it must be cleared, or open() would go
    // on reporting an open expression.
    text->swap(pending_);
    pending_.clear();
    return true;
}

// The text must not be empty, as open() judges by pending_ alone. The tracker starts afresh and is
// fed the whole text, so both describe the same lines.
void ScriptLines::keepOpen(const std::string& text)
{
    pending_ = text;
    open_.reset();
    open_.add(pending_);
}

bool CommandLine::run(const std::string& line)
{
    std::string text;
    // A line that is only stored, blank or a comment has nothing to fail.
    if (!lines_.take(line, &text))
        return true;
    bool ok = isExpressionLine(text) ? runComplete(text) : runCommandLine(text);
    // runComplete may just have put the text back as open. The line is then not over, and the
    // host's end-of-line check waits until it is.
    if (lines_.open())
        return ok;
    // Input asked for and not answered, and answers or dialog steps left
    // over, fail the line.
    for (const std::string& why : tvhost::endLine()) {
        tvhost::print("; error: " + why + "\n");
        ok = false;
    }
    return ok;
}

bool CommandLine::runComplete(const std::string& text)
{
    // "!name" shows a symbol's value.
    std::string source = text[0] == '!' ? text.substr(1) : text;
    tvlisp::ReadResult read = tvlisp::read(source);
    if (read.status == tvlisp::ReadResult::Incomplete) {
        // The text goes back with its leading "!", which is stripped again when the completed text
        // returns here. Nothing has been evaluated yet, so no expression runs twice.
        lines_.keepOpen(text);
        return true;
    }
    if (read.status == tvlisp::ReadResult::Bad) {
        tvhost::print("; error: " + read.error + "\n");
        return false;
    }
    // Values are evaluated and printed in order. The first error drops the expressions after it,
    // while the effects of those before it stay.
    for (const tvlisp::Value& expression : read.values) {
        try {
            tvlisp::Value value = evaluator_.eval(expression);
            if (value.kind != tvlisp::Value::Kind::Void)
                tvhost::print(tvlisp::print(value) + "\n");
        } catch (const tvlisp::EvalError& e) {
            tvhost::print("; error: " + e.message + "\n");
            return false;
        }
    }
    return true;
}

bool CommandLine::runCommandLine(const std::string& line)
{
    std::vector<std::string> words = splitWords(line);
    if (words.empty())
        return true;
    std::string name = words[0];
    words.erase(words.begin());
    // The first word is the command and the rest are its answers. Any status but TV_NORMAL fails
    // the line.
    return tvhost::runCommand(name, words) == TV_NORMAL;
}

bool CommandLine::finish()
{
    if (!lines_.open())
        return true;
    tvhost::print("; error: the input ends inside an expression\n");
    // Without this, the next input would be appended to the unfinished expression, as the same
    // CommandLine goes on to serve it.
    lines_.clear();
    return false;
}

bool CommandLine::runStream(std::istream& in, bool echo)
{
    bool ok = true;
    std::string line;
    // The prompt is for someone typing at a terminal; with echo on, the transcript prints its own
    // "Command: ".
    bool prompt = !echo && &in == &std::cin && ::isatty(0);
    for (;;) {
        if (prompt)
            tvhost::print("Command: ");
        if (!std::getline(in, line))
            break;
        // Lines ending in CR LF keep the CR after getline, and it would otherwise enter a text
        // that spans lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comments and empty lines are not input a user types.
        std::string typed = trim(line);
        if (echo && !typed.empty() && typed[0] != ';')
            tvhost::print("Command: " + line + "\n");
        // run stands first so that it is called even after a failure; with the operands swapped,
        // one bad line would skip the rest. The same holds for finish below.
        ok = run(line) && ok;
    }
    return finish() && ok;
}

int runProgram(const Options& options)
{
    tvhost::Options hostOptions;
    hostOptions.profileFolder = options.profile;
    hostOptions.searchPath = options.searchPath;
    std::string error;
    if (!tvhost::start(hostOptions, &error)) {
        std::cerr << "tvrl: " << error << "\n";
        return ExitUsage;
    }
    for (const std::string& kind : options.traces) {
        if (!tvhost::setTrace(kind, true)) {
            std::cerr << "tvrl: no trace is called " << kind << "\n";
            // Once start has succeeded, each early return calls stop first.
            tvhost::stop();
            return ExitUsage;
        }
    }
    // The settings from here on are made before the module is loaded, so they already hold while
    // it loads.
    for (const std::string& name : options.hiddenSymbols)
        tvhost::hideHostSymbol(name, true);
    if (!options.syscodepage.empty()) {
        tvResbuf page{};
        page.code = TVT_STR;
        // The record points into the option's own text, which stays alive for the whole run. The
        // cast only fits the field's type.
        page.value.text = const_cast<char*>(options.syscodepage.c_str());
        tvhost::forceVar("SYSCODEPAGE", &page);
    }
    tvhost::blockModule("tvLsObj.tvx", options.noLandscape);
    tvhost::setDefaultViewportSize(options.viewportWidth, options.viewportHeight);
    if (!options.dumpDisplay.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.dumpDisplay, made);
        tvhost::setDisplayDump(options.dumpDisplay);
    }

    // The host opens its drawing first; the modules it loads then find a
    // current document.
    if (!tvhost::newDocument(options.drawing, &error)) {
        std::cerr << "tvrl: " << error << "\n";
        tvhost::stop();
        // A drawing that is there and is refused is damaged input; one that
        // is not there was named wrongly.
        return ::access(options.drawing.c_str(), F_OK) == 0 ? ExitDamagedInput : ExitUsage;
    }
    std::string module = options.module.empty() ? "tvRender.tvx" : options.module;
    if (!tvhost::loadModule(module, &error)) {
        tvhost::print("; error: " + error + "\n");
        tvhost::stop();
        return ExitModuleFailed;
    }

    CommandLine commandLine;
    bool ok = true;
    if (options.inputs.empty()) {
        // Piped input is echoed to form a transcript; at a terminal the typed line is already
        // visible.
        ok = commandLine.runStream(std::cin, !::isatty(0));
    }
    for (const Input& input : options.inputs) {
        if (input.kind == Input::Eval) {
            tvhost::print("Command: " + input.text + "\n");
            ok = commandLine.run(input.text) && ok;
            // Each --eval must be complete by itself: "(+ 1" then "2)" reports the first as
            // unfinished and runs the second as a command.
            ok = commandLine.finish() && ok;
            continue;
        }
        // A script runs with CMDACTIVE telling so.
        setCmdactive(TV_CMDACTIVE_SCRIPT);
        if (input.text == "-") {
            ok = commandLine.runStream(std::cin, true) && ok;
        } else {
            std::ifstream file(input.text);
            if (!file) {
                tvhost::print("; error: can't read the script " + input.text + "\n");
                // A missing script counts as a failed line, and the inputs after it still run.
                ok = false;
            } else {
                ok = commandLine.runStream(file, true) && ok;
            }
        }
        // Reached on every path above, an unreadable script included, so that a following --eval
        // does not run as part of a script.
        setCmdactive(0);
    }
    bool saved = true;
    // Both saves are tried even when lines failed or the other save did, and they need the host
    // still running, so they come before stop.
    if (!options.saveViewport.empty()) {
        std::string why;
        if (!tvhost::saveViewport(options.saveViewport, 0, &why)) {
            tvhost::print("; error: " + why + "\n");
            saved = false;
        }
    }
    if (!options.save.empty()) {
        std::string why;
        if (!tvhost::saveDrawing(options.save, &why)) {
            tvhost::print("; error: " + why + "\n");
            saved = false;
        }
    }
    // stop comes first in the expression so that it runs even when a save has failed.
    saved = tvhost::stop() && saved;
    // A failed save outranks a failed line: with both, the status is 5 and not 1.
    return !saved ? ExitNotSaved : ok ? ExitOk : ExitLineFailed;
}

}  // namespace tvrl
