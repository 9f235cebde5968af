// The reader: numbers (integers and reals), texts with their escapes,
// symbols, lists, dotted pairs, quotes, and ";" comments to the end of a
// line.
#include "lisp/reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tv/tvhost.h"

namespace tvlisp {

namespace {

// Lists nested deeper than this are refused rather than followed.
constexpr int deepest = 256;

// Incomplete and Bad are thrown from any depth of nesting and end in read, which turns them into a
// status.
struct Incomplete {};
struct Bad {
    std::string why;
};

// Walks through the text once with i_ as its position. It keeps a reference, so the text must
// outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool more()
    {
        skip();
        return i_ < s_.size();
    }

    // Reads one expression and leaves i_ just after it. The depth starts at 0 in read and grows by
    // one for each list or quote, which bounds the recursion.
    Value expression(int depth)
    {
        if (depth > deepest)
            throw Bad{"lists are nested too deeply"};
        skip();
        if (i_ >= s_.size())
            throw Incomplete{};
        char c = s_[i_];
        if (c == '(') {
            ++i_;
            return listRest(depth);
        }
        if (c == ')')
            throw Bad{"a \")\" closes nothing"};
        if (c == '\'') {
            ++i_;
            // A quote at the end of the text finds no expression and so throws Incomplete, not
            // Bad.
            Value quoted = expression(depth + 1);
            return Value::list({Value::symbol("quote"), quoted});
        }
        if (c == '"')
            return text();
        return atom();
    }

private:
    void skip()
    {
        while (i_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
                ++i_;
            } else if (s_[i_] == ';') {
                // Stops at the line end without taking it; the next round of the outer loop skips
                // it as white space.
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else {
                return;
            }
        }
    }

    // Called with i_ just after the opening bracket.
    Value listRest(int depth)
    {
        List items;
        bool dotted = false;
        for (;;) {
            skip();
            if (i_ >= s_.size())
                throw Incomplete{};
            if (s_[i_] == ')') {
                ++i_;
                break;
            }
            // A dot counts as the pair's dot only with a delimiter behind it. In (a .5) it begins
            // the number 0.5, and the result is a plain list of two elements.
            if (s_[i_] == '.' && i_ + 1 < s_.size() && isDelimiter(s_[i_ + 1])) {
                if (items.size() != 1 || dotted)
                    throw Bad{"a \".\" stands only between the two parts of a pair"};
                ++i_;
                dotted = true;
                items.push_back(expression(depth + 1));
                skip();
                if (i_ >= s_.size())
                    throw Incomplete{};
                if (s_[i_] != ')')
                    throw Bad{"a pair has two parts"};
                ++i_;
                break;
            }
            items.push_back(expression(depth + 1));
        }
        if (dotted)
            return Value::pair(items[0], items[1]);
        return Value::list(std::move(items));
    }

    static bool isDelimiter(char c)
    {
        return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '"' || c == '\'' || c == ';';
    }

    Value text()
    {
        ++i_;
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                switch (tvhost::readEscape(s_, &i_, &c)) {
                case tvhost::Escape::Read: out += c; break;
                case tvhost::Escape::End: throw Incomplete{};
                case tvhost::Escape::BadHex:
                case tvhost::Escape::Unknown:
                    ++i_;
                    if (c >= '0' && c < '8') {
                        // An octal character code of up to three digits.
                        int code = c - '0';
                        // Adds up to two more digits to the one in c: for 1, 0, 1 the code goes 1,
                        // 8, 65, which is "A".
                        for (int n = 0; n < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] < '8'; ++n)
                            code = code * 8 + (s_[i_++] - '0');
                        out += static_cast<char>(code);
                    } else {
                        out += c;
                    }
                }
            } else {
                out += c;
            }
        }
        // The loop ended without a closing quote, so the text may go on in a later line.
        if (i_ >= s_.size())
            throw Incomplete{};
        ++i_;
        return Value::string(out);
    }

    // The word has at least one character, since skip and expression have dealt with every
    // delimiter before this is called. That keeps read moving forward.
    Value atom()
    {
        size_t start = i_;
        while (i_ < s_.size() && !isDelimiter(s_[i_]))
            ++i_;
        std::string word = s_.substr(start, i_ - start);
        Value number;
        if (readNumber(word, &number))
            return number;
        // Symbols are one whatever their case, nil among them: "nIl" is nil,
        // as it prints.
        if (upperName(word) == "NIL")
            return Value::nil();
        if (word == "T" || word == "t")
            return Value::t();
        // The symbol keeps the spelling it was read with; the evaluator folds the case when it
        // looks the name up.
        return Value::symbol(word);
    }

    // Decides between number and symbol. A sign may stand only at the start or after an e, so "1+"
    // is a symbol and "1e+3" a number.
    static bool readNumber(const std::string& word, Value* out)
    {
        const char* p = word.c_str();
        if (!*p)
            return false;
        bool integral = true;
        size_t digits = 0;
        for (size_t k = 0; k < word.size(); ++k) {
            char c = word[k];
            if (std::isdigit(static_cast<unsigned char>(c)))
                ++digits;
            else if ((c == '-' || c == '+') && (k == 0 || word[k - 1] == 'e' || word[k - 1] == 'E'))
                ;
            else if (c == '.' || c == 'e' || c == 'E')
                integral = false;
            else
                return false;
        }
        // Without a digit the word is a symbol, such as "-" or "+".
        if (digits == 0)
            return false;
        char* end = nullptr;
        if (integral) {
            errno = 0;
            long long n = std::strtoll(p, &end, 10);
            // errno shows a value too large even for strtoll. "3000000000" fits there but not in
            // 32 bits, so it goes on to strtod and becomes a real.
            if (*end == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX) {
                *out = Value::number(n);
                return true;
            }
            // An integer beyond 32 bits becomes a real, as the host reads it.
        }
        double r = std::strtod(p, &end);
        // The whole word must have been used, and the result must be finite: "1e" and "1e999" pass
        // the loop above but end up as symbols.
        if (*end != '\0' || !std::isfinite(r))
            return false;
        *out = Value::realNumber(r);
        return true;
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

ReadResult read(const std::string& text)
{
    ReadResult result;
    Reader reader(text);
    try {
        // Testing more first lets trailing white space or a comment end the text as Done.
        // Expressions read before an error stay in the result.
        while (reader.more())
            result.values.push_back(reader.expression(0));
    } catch (const Incomplete&) {
        result.status = ReadResult::Incomplete;
    } catch (const Bad& bad) {
        result.status = ReadResult::Bad;
        result.error = bad.why;
    }
    return result;
}

// All state is kept between calls, so a text, an escape or a comment may run over from one piece
// into the next. Brackets count only outside texts and comments.
void OpenExpression::add(std::string_view text)
{
    for (char c : text) {
        // A comment ends only at a line end, so the pieces must include their newlines.
        if (comment_) {
            comment_ = c != '\n';
            continue;
        }
        if (inText_) {
            // The character after a backslash is passed over whatever it is, so an escaped quote
            // doesn't close the text.
            if (escape_)
                escape_ = false;
            else if (c == '\\')
                escape_ = true;
            else if (c == '"')
                inText_ = false;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (c == ';') {
            comment_ = true;
            continue;
        }
        // White space and comments never get this far, so a quote keeps waiting across them until
        // the next other character clears it.
        quote_ = c == '\'';
        if (c == '"')
            inText_ = true;
        else if (c == '(')
            ++depth_;
        else if (c == ')' && --depth_ < 0)
            broken_ = true;
    }
}

}  // namespace tvlisp
