// The host language: reading and printing values, the values that travel
// to modules as result buffers and back, and the evaluator's forms and
// built-ins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "builtins.h"
#include "lisp/convert.h"
#include "lisp/eval.h"
#include "lisp/reader.h"
#include "session.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

using tvlisp::Value;

// Failures come back as text in angle brackets, so one table column can hold both printed values
// and refusals.
std::string readPrint(const std::string& text)
{
    tvlisp::ReadResult r = tvlisp::read(text);
    if (r.status != tvlisp::ReadResult::Done)
        return r.status == tvlisp::ReadResult::Incomplete ? "<incomplete>" : "<bad: " + r.error + ">";
    std::string out;
    // Several values in one text are joined by single spaces, so "1 2" gives two values and prints
    // the same.
    for (const Value& v : r.values)
        out += (out.empty() ? "" : " ") + tvlisp::print(v);
    return out;
}

TEST(Reader, ReadsAndPrintsAsTheHostShowsValues)
{
    // 12345678901 doesn't fit 32 bits, so it becomes a real and prints with six significant
    // digits, while 70000 stays an integer. An open list or text is incomplete, since more input
    // could finish it; a stray ")" is bad, since nothing could.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"42", "42"},
        {"-7", "-7"},
        {"70000", "70000"},
        {"2.5", "2.5"},
        {"2.", "2.0"},
        {".5", "0.5"},
        {"1e3", "1000.0"},
        {"1e30", "1.0e+30"},
        {"1.23456789", "1.23457"},
        {"12345678901", "1.23457e+10"},
        {"\"a \\\"b\\\" \\\\ \\n\"", "\"a \\\"b\\\" \\\\ \\n\""},
        {"\"\\101\"", "\"A\""},
        {"nil", "nil"},
        {"T", "T"},
        {"()", "nil"},
        {"abc", "ABC"},
        {"'(1 2 3)", "(QUOTE (1 2 3))"},
        {"(1 . 2)", "(1 . 2)"},
        {"(a (b \"c\") 1.5) ; comment", "(A (B \"c\") 1.5)"},
        {"1 2", "1 2"},
        {"(1 2", "<incomplete>"},
        {"\"open", "<incomplete>"},
        {")", "<bad: a \")\" closes nothing>"},
        {"(1 . 2 3)", "<bad: a pair has two parts>"},
        {"(. 2)", "<bad: a \".\" stands only between the two parts of a pair>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPrint(c.in), c.out) << c.in;
}

// Texts print in the one quoted form of the host's files and read back
// whole; the language's own octal escapes still read.
TEST(Reader, TextsPrintInTheHostsQuotedFormAndReadBack)
{
    std::string odd = "a\"b\\c\n\r\t\x1b\x01\x7f\xc3\xa9 z";
    // Escape has its own form \e, other control bytes become \x with two upper-case hex digits,
    // and the two UTF-8 bytes of the accented letter pass unchanged.
    const std::string form = "\"a\\\"b\\\\c\\n\\r\\t\\e\\x01\\x7F\xc3\xa9 z\"";
    EXPECT_EQ(tvlisp::print(Value::string(odd)), form);
    tvlisp::ReadResult r = tvlisp::read(form);
    ASSERT_EQ(r.status, tvlisp::ReadResult::Done) << r.error;
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.values[0].text, odd);
    // Octal 101 is A and hex 42 is B. An unknown escape loses just its backslash, and so does \x
    // with fewer than two hex digits, leaving x4.
    EXPECT_EQ(readPrint("\"\\101\\x42\\q\\x4\""), "\"ABqx4\"");
    // nil in any case is nil, since it prints as one.
    EXPECT_EQ(readPrint("(nIl NiL nil)"), "(nil nil nil)");
    // Without the closing quote the second hex digit could still arrive, so this is incomplete
    // rather than bad.
    EXPECT_EQ(readPrint("\"\\x4"), "<incomplete>");
}

TEST(Reader, DeepNestingIsRefused)
{
    // The parentheses balance, so depth is the only reason to refuse this text.
    std::string text(1000, '(');
    text += std::string(1000, ')');
    EXPECT_EQ(tvlisp::read(text).status, tvlisp::ReadResult::Bad);
}

// Walks the next links without taking ownership. A null list gives no codes.
std::vector<int> codesOf(const tvResbuf* list)
{
    std::vector<int> codes;
    for (; list; list = list->next)
        codes.push_back(list->code);
    return codes;
}

// The type depends on the value. 32768 is one past the 16-bit range and travels as a long. Lists
// of two or three numbers become points, even inside another list, so integers in them return as
// reals. Four numbers are an ordinary list and keep their integers.
TEST(Convert, ValuesTravelAsTheirResultBufferTypes)
{
    // in, the items it travels as, and what comes back (points hold reals).
    struct Case {
        const char* in;
        std::vector<int> codes;
        const char* back;
    } cases[] = {
        {"5", {TVT_SHORT}, "5"},
        {"-32768", {TVT_SHORT}, "-32768"},
        {"32768", {TVT_LONG}, "32768"},
        {"1.0", {TVT_REAL}, "1.0"},
        {"\"x\"", {TVT_STR}, "\"x\""},
        {"nil", {TVT_NIL}, "nil"},
        {"T", {TVT_T}, "T"},
        {"'(1 2)", {TVT_POINT2D}, "(1.0 2.0)"},
        {"'(1 2.5 3)", {TVT_POINT3D}, "(1.0 2.5 3.0)"},
        {"'(1 2 3 4)", {TVT_LB, TVT_SHORT, TVT_SHORT, TVT_SHORT, TVT_SHORT, TVT_LE}, "(1 2 3 4)"},
        {"'(\"a\" 1)", {TVT_LB, TVT_STR, TVT_SHORT, TVT_LE}, "(\"a\" 1)"},
        {"'(1 . 2)", {TVT_LB, TVT_SHORT, TVT_DOTE, TVT_SHORT, TVT_LE}, "(1 . 2)"},
        {"'((1 2) \"a\")", {TVT_LB, TVT_POINT2D, TVT_STR, TVT_LE}, "((1.0 2.0) \"a\")"},
    };
    // The built-ins aren't defined here; the evaluator handles the quoted forms without them.
    tvlisp::Evaluator e;
    for (const Case& c : cases) {
        Value v = e.eval(tvlisp::read(c.in).values.at(0));
        tvResbuf* list = nullptr;
        std::string error;
        ASSERT_TRUE(tvlisp::toArguments({v}, &list, &error)) << c.in << error;
        EXPECT_EQ(codesOf(list), c.codes) << c.in;
        // And back.
        EXPECT_EQ(tvlisp::print(tvlisp::fromResult(list)), c.back) << c.in;
        // fromResult() leaves the list with its caller, so each pass releases its own after the
        // last use.
        tvutRelRb(list);
    }
    tvResbuf* list = nullptr;
    std::string error;
    // A symbol has no result buffer type. The refusal must leave the pointer null, as the caller
    // has nothing to release.
    EXPECT_FALSE(tvlisp::toArguments({Value::symbol("x")}, &list, &error));
    EXPECT_EQ(list, nullptr);
}

TEST(Convert, SeveralResultItemsAreAList)
{
    // The final 0 ends the argument list. There are no TVT_LB and TVT_LE around the items, yet two
    // at the top level still come back as one list; no items at all are nil.
    tvResbuf* list = tvutBuildList(TVT_STR, "a", TVT_SHORT, 1, 0);
    EXPECT_EQ(tvlisp::print(tvlisp::fromResult(list)), "(\"a\" 1)");
    tvutRelRb(list);
    EXPECT_EQ(tvlisp::print(tvlisp::fromResult(nullptr)), "nil");
}

// GoogleTest makes a new fixture for each test, so variables last from one run() to the next
// within a test but not beyond it.
class Evaluation : public ::testing::Test {
protected:
    Evaluation() { tvrl::defineBuiltins(e); }
    // Evaluates every expression in the text and returns the last one printed. An evaluation error
    // becomes text starting with "error: ", so tables can expect it like a value.
    std::string run(const std::string& text)
    {
        try {
            std::string out;
            for (const Value& v : tvlisp::read(text).values)
                out = tvlisp::print(e.eval(v));
            return out;
        } catch (const tvlisp::EvalError& error) {
            return "error: " + error.message;
        }
    }
    tvlisp::Evaluator e;
};

TEST_F(Evaluation, FormsAndBuiltins)
{
    // The rows share one evaluator: the "if" row needs the a that the setq row set to 5. That setq
    // assigns from left to right, so b sees the new a and becomes 10. Integer division drops the
    // fraction, "or" answers T rather than the value it found, and "equal" compares 2.0 and 2 by
    // value.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"(+ 1 2 3)", "6"},
        {"(+ 1 2.5)", "3.5"},
        {"(/ 7 2)", "3"},
        {"(/ 7 2.0)", "3.5"},
        {"(- 5)", "-5"},
        {"(/ 1 0)", "error: divide by zero"},
        {"(setq a 5 b (* a 2)) b", "10"},
        {"(if (= a 5) \"yes\" \"no\")", "\"yes\""},
        {"(if nil 1)", "nil"},
        {"(and 1 nil)", "nil"},
        {"(or nil 2)", "T"},
        {"(progn 1 2)", "2"},
        {"(setq i 0) (while (< i 3) (setq i (+ i 1))) i", "3"},
        {"(list 1 \"a\" '(b))", "(1 \"a\" (B))"},
        {"(car '(1 2))", "1"},
        {"(cdr '(1 2 3))", "(2 3)"},
        {"(cdr '(1 . 2))", "2"},
        {"(cons 1 '(2))", "(1 2)"},
        {"(cons 1 2)", "(1 . 2)"},
        {"(nth 1 '(a b))", "B"},
        {"(length '(1 2 3))", "3"},
        {"(strcat \"a\" \"b\")", "\"ab\""},
        {"(equal '(1 2.0) '(1 2))", "T"},
        {"(not nil)", "T"},
        {"(itoa 12)", "\"12\""},
        {"(atoi \"12x\")", "12"},
        {"(undefined-thing 1)", "error: no function definition: UNDEFINED-THING"},
        {"(car 1)", "error: bad list to car: 1"},
        {"(strcat 1)", "error: bad argument type to strcat: 1"},
        {"(setq 1 2)", "error: setq sets symbols, not 1"},
        {"((1) 2)", "error: bad function: (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.in), c.out) << c.in;
}

TEST_F(Evaluation, DeepRecursionEndsTheExpression)
{
    // Deeper than the reader takes: built as values.
    Value form = Value::number(1);
    for (int i = 0; i < 600; ++i)
        form = Value::list({Value::symbol("progn"), form});
    // The evaluator must stop at its own bound with an error before the recursion uses up the
    // native stack.
    EXPECT_THROW(e.eval(form), tvlisp::EvalError);
    // The error has to unwind the depth count too, or this simple sum would fail after it.
    EXPECT_EQ(run("(+ 1 1)"), "2");
}

// Integers are 32 bits: a result outside them is an error, at whichever
// step it arises; what fits stays exact.
TEST_F(Evaluation, IntegerOverflowIsAnError)
{
    // In the first row the product passes 2^62 and ends at -2^63, which still fits 64 bits, and
    // dividing that by -1 would overflow there. The multiplication must therefore refuse it. At
    // the other edge, 46340 * 46341 is 2147441940, just below 2147483647. One real operand makes
    // the whole product real, so the limit no longer applies.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"(/ (* -2147483648 -2147483648 -2) -1)", "error: integer overflow in *"},
        {"(* 2147483647 2147483647 2147483647)", "error: integer overflow in *"},
        {"(+ 2147483647 1)", "error: integer overflow in +"},
        {"(- -2147483648 1)", "error: integer overflow in -"},
        {"(- -2147483648)", "error: integer overflow in -"},
        {"(/ -2147483648 -1)", "error: integer overflow in /"},
        {"(atoi \"99999999999\")", "error: integer overflow in atoi: 99999999999"},
        {"(* 46340 46341)", "2147441940"},
        {"(+ 2147483647 -2147483648)", "-1"},
        {"(/ -2147483648 2)", "-1073741824"},
        {"(* 2147483647 2.0)", "4.29497e+09"},
        {"(atoi \"-2147483648\")", "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.in), c.out) << c.in;
}

// A list nested 200,000 deep, built in a loop, stops at the bound; what
// was built prints, compares and is freed without running out of stack.
TEST_F(Evaluation, DeeplyNestedDataStopsAtItsBound)
{
    // After k passes x is nested k deep and i is k. At 1000 the next "list" fails before setq
    // assigns anything, so both variables keep their last good values.
    EXPECT_EQ(run("(setq x 0 i 0) (while (< i 200000) (setq x (list x) i (+ i 1))) i"),
              "error: lists are nested deeper than 1000 levels");
    EXPECT_EQ(run("i"), "1000");
    std::string printed = run("x");
    EXPECT_EQ(printed, std::string(1000, '(') + "0" + std::string(1000, ')'));
    EXPECT_EQ(run("(equal x x)"), "T");
    // Replacing x lets go of the nested list, so this step also exercises freeing it.
    EXPECT_EQ(run("(setq x 1)"), "1");
}

// An expression left open over 100,000 lines is read once, when it closes:
// reading the whole text again at each line would be billions of steps.
TEST(CommandLine, AnOpenExpressionIsReadOnceWhenItCloses)
{
    // The sink discards the host's output. It is set before the start so that it covers the start
    // as well.
    tvhost::setTranscriptSink([](std::string_view) {});
    tvhost::Options options;
    // The process number keeps test processes running at the same time out of each other's profile
    // folder.
    std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("tvrl-open-" + std::to_string(::getpid()));
    options.profileFolder = profile.string();
    ASSERT_TRUE(tvhost::start(options, nullptr));
    {
        // The inner block ends the command line's life before the host is stopped.
        tvrl::CommandLine line;
        EXPECT_TRUE(line.run("(progn (setq n 0)"));
        // Each comment holds an unmatched quote and an unmatched parenthesis. Counting either
        // would keep the expression from closing where it should.
        for (int i = 0; i < 100000; ++i)
            EXPECT_TRUE(line.run("  (setq n (+ n 1)) ; \"a ( in a comment"));
        // Parentheses inside a text don't count either, and the quote mark at the end applies to
        // the n on the next line.
        EXPECT_TRUE(line.run("  \"a text with ) (\" '"));
        EXPECT_TRUE(line.run("  n)"));
        EXPECT_TRUE(line.finish());
        // The count shows that each of the 100,000 lines was evaluated exactly once.
        EXPECT_EQ(tvlisp::print(line.evaluator().variable("n")), "100000");
        // Still open at the end of the input: the input fails.
        EXPECT_TRUE(line.run("(progn"));
        EXPECT_FALSE(line.finish());
    }
    tvhost::stop();
    tvhost::setTranscriptSink(nullptr);
    // The folder is removed after the host has stopped using it.
    std::filesystem::remove_all(profile);
}

}  // namespace
