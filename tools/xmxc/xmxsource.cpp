// Parser of the message source.
#include "tools/xmxc/xmxsource.h"

#include <cctype>
#include <cstdlib>

#include "shell/xmxformat.h"

namespace {

// Reads the message source line by line into XmxSource and stops at the first fault with its line
// number. A Cursor walks one line; parseXmxSource tells blank, continuation, set and message lines
// apart by how they begin, and quoted() decodes the text. The current set and a pointer to the
// last message carry over between lines. After a failure the output still holds what was read
// before it, so callers must look at the result first.
struct Cursor {
    std::string_view line;
    std::size_t at = 0;

    void skipSpace()
    {
        // The carriage return counts as space, so a source with CRLF line ends reads the same
        // although lines are cut at '\n'.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
    }
    // A '#' ends the line here, so a comment may follow a finished part. A '#' inside a quoted
    // text is not seen, because quoted() has already consumed it.
    bool done()
    {
        skipSpace();
        return at >= line.size() || line[at] == '#';
    }
    std::string_view word()
    {
        skipSpace();
        std::size_t from = at;
        // A quote also ends a word, so plain"text" splits into the word and its text. The result
        // is empty at a quote or at the line's end.
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])) && line[at] != '"')
            ++at;
        return line.substr(from, at - from);
    }
};

bool parseNumber(std::string_view w, int& out)
{
    // Nine digits fit an int (999999999), so the sum below cannot overflow.
    if (w.empty() || w.size() > 9)
        return false;
    int v = 0;
    for (char ch : w) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Reads one quoted part at the cursor and appends it; false with a reason.
bool quoted(Cursor& c, std::string& out, std::string& why)
{
    c.skipSpace();
    if (c.at >= c.line.size() || c.line[c.at] != '"') {
        why = "a quoted text was expected";
        return false;
    }
    ++c.at;
    while (c.at < c.line.size()) {
        char ch = c.line[c.at++];
        if (ch == '"')
            return true;
        if (ch != '\\') {
            out.push_back(ch);
            continue;
        }
        // A backslash as the line's last character leaves the loop for the error about the missing
        // closing quote.
        if (c.at >= c.line.size())
            break;
        char e = c.line[c.at++];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'v': out.push_back('\v'); break;
        case '\\':
        case '"':
        case '\'':
        case '?': out.push_back(e); break;
        case 'x': {
            int v = 0, n = 0;
            // Takes at most two digits, unlike C: \x41B gives 'A' and then a plain 'B'.
            while (n < 2 && c.at < c.line.size() && hexValue(c.line[c.at]) >= 0) {
                v = v * 16 + hexValue(c.line[c.at++]);
                ++n;
            }
            if (n == 0 || v == 0) {
                why = n == 0 ? "\\x needs a hexadecimal digit" : "a text cannot hold a zero byte";
                return false;
            }
            out.push_back(static_cast<char>(v));
            break;
        }
        default: why = std::string("unknown escape \\") + e; return false;
        }
    }
    why = "the quoted text does not end on its line";
    return false;
}

}  // namespace

bool parseXmxSource(std::string_view text, XmxSource& out, std::string& error)
{
    int lineNo = 0;
    int set = -1;
    // Points into a map node, which later insertions do not move. A set line clears it, so a text
    // cannot be continued across one.
    XmxMessage* last = nullptr;
    std::size_t pos = 0;
    // The <= gives a text that ends in a newline one more, empty line, which breaks out below. A
    // last line without a newline is read like the others.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        Cursor c{text.substr(pos, end - pos)};
        pos = end + 1;
        ++lineNo;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (c.done()) {
            if (end == text.size())
                break;
            continue;
        }
        std::string why;
        c.skipSpace();
        // at is in range here, because done() has just found something on the line.
        if (c.line[c.at] == '"') {
            if (last == nullptr)
                return fail("a continued text needs a message above it");
            if (!quoted(c, last->text, why))
                return fail(why);
            if (!c.done())
                return fail("text after the quoted part");
            continue;
        }
        std::string_view w = c.word();
        if (w == "set") {
            if (!parseNumber(c.word(), set) || set > 0xFFFF)
                return fail("set needs a number from 0 to 65535");
            if (!c.done())
                return fail("text after the set number");
            // Creates the set even if no message follows, so the writer still counts it. Naming a
            // set again goes on filling it.
            out.sets[set];
            last = nullptr;
            continue;
        }
        int number = 0;
        if (!parseNumber(w, number) || number < 1 || number > xmx::maxMessageNumber)
            return fail("a message number from 1 to 32767 was expected");
        if (set < 0)
            return fail("a message needs a set line above it");
        XmxMessage msg;
        // The words may come in any order, and of several record kinds the last one counts. An
        // empty word means the line ended before a text.
        for (;;) {
            c.skipSpace();
            if (c.at < c.line.size() && c.line[c.at] == '"')
                break;
            std::string_view attr = c.word();
            if (attr == "plain")
                msg.kind = XmxRecordKind::Plain;
            else if (attr == "scrambled")
                msg.kind = XmxRecordKind::Scrambled;
            else if (attr == "wide")
                msg.kind = XmxRecordKind::Wide;
            else if (attr == "resident")
                msg.resident = true;
            else
                return fail(attr.empty() ? "a quoted text was expected" : "unknown word " + std::string(attr));
        }
        if (!quoted(c, msg.text, why))
            return fail(why);
        if (!c.done())
            return fail("text after the quoted part");
        // emplace keeps an existing entry, so a number given twice is caught even when its set is
        // opened again further down.
        auto [it, fresh] = out.sets[set].emplace(number, std::move(msg));
        if (!fresh)
            return fail("message " + std::to_string(set) + "/" + std::to_string(number) + " is given twice");
        last = &it->second;
        if (end == text.size())
            break;
    }
    return true;
}
