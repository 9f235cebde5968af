// The drawing file's reader. It takes outside input: every size, depth,
// number and reference is checked, and a refusal names the line. The text
// is read into a tree of nodes first (Parser), then loaded section by
// section into a drawing of its own (Loader).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "core/hostcore.h"
#include "core/rbkind.h"
#include "core/readers.h"
#include "core/sysvars.h"
#include "db/database.h"
#include "db/drawingfile.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace tvplat {

// Turns the text of a drawing into objects of an empty database and values of the drawing's
// variables. The text is parsed whole into a tree of nodes before the loader touches the database,
// so a mistake in the brackets leaves it as it was. The loader then walks the sections in their
// fixed order, since later ones refer to what earlier ones made: inserts need their blocks, and
// the objects' entries need their dictionaries. A refusal deep in either stage travels as an
// exception to one function near the end, which turns it into a false answer and a reason. After
// such a failure the database may be partly filled.
bool validSymbolName(const std::string& name);

namespace {

// Used twice: as the limit given to readFileText, and again in readDrawing for a text that did not
// come from a file. The value is 1073741824 bytes.
constexpr size_t largestFile = size_t(1) << 30;
// Counted in bytes after escapes are decoded, so the written form may be longer.
constexpr size_t longestString = 65535;
constexpr size_t longestWord = 64;
// The outermost list is read at depth 0, so an item inside 32 nested lists is still read and one
// inside 33 is refused. This bounds the recursion of the parser, and with it that of prescan,
// which walks the same tree.
constexpr int deepest = 32;

// One parsed expression. The kind says which value field counts: text for Str and Sym, integer for
// Int, real for Real, items for List; the others keep their defaults.
struct Node {
    enum Kind { List, Str, Int, Real, Sym } kind = List;
    // The line where the expression begins, so that a refusal made long after parsing can still
    // name it.
    int line = 0;
    // Set for a pair (a . b). The parser closes a dotted list right after its second item, so
    // dotted implies exactly two items, and the loader reads items[1] of a dotted node on that
    // ground.
    bool dotted = false;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;
    std::vector<Node> items;

    bool isSym(const char* name) const { return kind == Sym && text == name; }
    bool isNumber() const { return kind == Int || kind == Real; }
    // Lets a whole number stand where a real is wanted: (40 . 1) gives 1.0. Ask isNumber first,
    // because a text or a list would answer 0.0 here.
    double number() const { return kind == Int ? static_cast<double>(integer) : real; }
};

// A recursive-descent reader with one position and one line count, both moving forward only. The
// code after each refuse call relies on that call not returning.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    // Accepts exactly one expression, with blanks and comments allowed on both sides of it.
    // Anything else after its closing bracket is refused rather than ignored.
    Node top()
    {
        skip();
        if (i_ >= s_.size())
            refuse(ReadFailure::Form, line_, "the file is empty");
        Node node = expression(0);
        skip();
        if (i_ < s_.size())
            refuse(ReadFailure::Form, line_, "text follows the drawing");
        return node;
    }

private:
    // Lines are counted here and nowhere else, which works because a word stops at a line end and
    // a text may not contain a raw one. A carriage return is a plain blank, so a file with CR LF
    // ends counts each line once.
    void skip()
    {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == ';') {
                // Stops on the line end without taking it, so the next turn of the outer loop
                // counts the line.
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else {
                return;
            }
        }
    }

    // Reads whatever begins at the next non-blank character: a list, a text or a word. Lists call
    // this again for each item with the depth one higher.
    Node expression(int depth)
    {
        if (depth > deepest)
            refuse(ReadFailure::Limit, line_, "lists are nested too deeply");
        skip();
        if (i_ >= s_.size())
            refuse(ReadFailure::Form, line_, "the file ends inside a list");
        char c = s_[i_];
        Node node;
        // Taken before the items are read, so a list that is not closed is reported where it opens
        // and not at the end of the file.
        node.line = line_;
        if (c == '(') {
            ++i_;
            for (;;) {
                skip();
                if (i_ >= s_.size())
                    refuse(ReadFailure::Form, node.line, "a list is not closed");
                if (s_[i_] == ')') {
                    ++i_;
                    return node;
                }
                // A dot marks a pair when a blank follows it. Without that test, a word beginning
                // with a dot would be taken for the separator.
                if (s_[i_] == '.' && i_ + 1 < s_.size() && std::strchr(" \t\r\n", s_[i_ + 1])) {
                    ++i_;
                    if (node.items.size() != 1 || node.dotted)
                        refuse(ReadFailure::Form, line_, "a \".\" stands only between the two items of a pair");
                    node.dotted = true;
                    node.items.push_back(expression(depth + 1));
                    skip();
                    if (i_ >= s_.size() || s_[i_] != ')')
                        refuse(ReadFailure::Form, line_, "a pair holds two items");
                    ++i_;
                    return node;
                }
                node.items.push_back(expression(depth + 1));
            }
        }
        // The loop above takes the bracket that ends its own list, so one arriving here stands at
        // the top level or where the second item of a pair should be.
        if (c == ')')
            refuse(ReadFailure::Form, line_, "a \")\" closes nothing");
        if (c == '"')
            return string(node);
        return atom(node);
    }

    // Called with the position on the opening quote and a node whose line is already set; returns
    // with the position just past the closing quote.
    Node string(Node node)
    {
        node.kind = Node::Str;
        ++i_;
        for (;;) {
            if (i_ >= s_.size())
                refuse(ReadFailure::Form, node.line, "a text is not closed");
            char c = s_[i_++];
            if (c == '"')
                return node;
            if (c == '\n')
                refuse(ReadFailure::Form, line_, "a text runs over the end of its line");
            if (c == '\\') {
                if (i_ >= s_.size())
                    refuse(ReadFailure::Form, node.line, "a text is not closed");
                // The position stands just after the backslash. On success c holds the decoded
                // character and is appended below like any other, so an escaped quote does not end
                // the text. The refusing cases need no break because refuse does not return.
                switch (tvhost::readEscape(s_, &i_, &c)) {
                case tvhost::Escape::Read: break;
                case tvhost::Escape::Unknown: refuse(ReadFailure::Form, line_, std::string("unknown escape \\") + c);
                case tvhost::Escape::BadHex: refuse(ReadFailure::Form, line_, "\\x takes two hexadecimal digits");
                case tvhost::Escape::End: refuse(ReadFailure::Form, node.line, "a text is not closed");
                }
            }
            // Tested before the append, so a text of exactly 65535 bytes passes and the next byte
            // is refused.
            if (node.text.size() >= longestString)
                refuse(
                    ReadFailure::Limit, node.line, "a text is longer than " + std::to_string(longestString) + " bytes");
            node.text += c;
        }
    }

    // Reads a word up to a blank, bracket, quote or semicolon and decides between whole number,
    // real and symbol. The caller has ruled those characters out for the first one, so the word
    // has at least one character and the position moves on.
    Node atom(Node node)
    {
        size_t start = i_;
        while (i_ < s_.size() && !std::strchr(" \t\r\n()\";", s_[i_]))
            ++i_;
        std::string word = s_.substr(start, i_ - start);
        if (word.size() > longestWord)
            refuse(ReadFailure::Limit, node.line, "a word is too long");
        const char* first = word.data();
        const char* last = word.data() + word.size();
        // A word that begins with a digit, or with a sign and something after it, must be a
        // number; there is no falling back to a symbol. So 12ab is refused as a number, while a
        // lone minus is read as a symbol.
        bool looksNumeric = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                              ((word[0] == '-' || word[0] == '+') && word.size() > 1));
        if (looksNumeric) {
            // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
            const char* from = word[0] == '+' ? first + 1 : first;
            // A point or an exponent letter makes a real: 40 is Int, while 40.0 and 4e1 are Real.
            // The difference matters later, because the 16-bit and 32-bit groups take only Int.
            if (word.find_first_of(".eE") == std::string::npos) {
                auto r = std::from_chars(from, last, node.integer);
                // The end pointer catches leftovers, as in 12ab, where the conversion stops after
                // 12. The error code catches values beyond 64 bits.
                if (r.ec != std::errc() || r.ptr != last)
                    refuse(ReadFailure::Range, node.line, "\"" + word + "\" is not a number this drawing can hold");
                node.kind = Node::Int;
                return node;
            }
            // std::from_chars ignores the locale, so the decimal sign is a point on every machine.
            // A value such as 1e999 comes back as out of range and is refused here.
            auto r = std::from_chars(from, last, node.real);
            if (r.ec != std::errc() || r.ptr != last || !std::isfinite(node.real))
                refuse(ReadFailure::Range, node.line, "\"" + word + "\" is not a finite number");
            node.kind = Node::Real;
            return node;
        }
        for (char c : word)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_-$*", c)))
                refuse(ReadFailure::Form, node.line, "\"" + word + "\" is not a word of a drawing file");
        node.kind = Node::Sym;
        node.text = word;
        return node;
    }

    // A reference, not a copy: the text must outlive the parser. The nodes hold their own strings
    // and do not depend on it.
    const std::string& s_;
    size_t i_ = 0;
    // Starts at 1, which leaves 0 free to mean the file as a whole in a refusal.
    int line_ = 1;
};

// Fills one database and one set of variables from one tree. A loader serves a single drawing,
// since the handles seen, the seed and the last record made are kept from section to section.
class Loader {
public:
    Loader(Database& db, DrawingVars& vars) : db_(db), vars_(vars) {}

    // Checks the frame and the format number, reserves the handles the file uses, reads the
    // sections, then lets the database add what the file lacked.
    void load(const Node& top)
    {
        if (top.kind != Node::List || top.dotted || top.items.size() < 2 || !top.items[0].isSym("tvdrawing"))
            refuse(ReadFailure::Form, top.line, "this is not a drawing (it does not begin with \"(tvdrawing\")");
        if (top.items[1].kind != Node::Int || top.items[1].integer != drawingFormat)
            refuse(ReadFailure::Form, top.items[1].line, "this drawing's format is not one this host reads");
        // Objects without a handle take one past every handle the file gives.
        uint32_t largest = 0;
        // Must run before any object is made. Otherwise an early object without a handle could be
        // given a number that a later object of the file claims.
        prescan(top, &largest);
        // With "60" as the largest handle, 96 in decimal, the next new handle is 97. The addition
        // cannot wrap because prescan leaves out FFFFFFFF.
        if (largest >= db_.handseed())
            db_.setHandseed(largest + 1);
        // The sections in the order they stand; any may be left out.
        static const struct {
            const char* name;
            // The lambdas capture nothing, so they convert to plain function pointers. Being
            // written inside a member function, they may call the private section readers.
            void (*read)(Loader& loader, const Node& section);
        } sections[] = {
            {"header", [](Loader& l, const Node& s) { l.header(s); }},
            {"tables", [](Loader& l, const Node& s) { l.tables(s); }},
            {"blocks", [](Loader& l, const Node& s) { l.blocks(s); }},
            {"entities", [](Loader& l, const Node& s) { l.entities(s, false); }},
            {"paper-entities", [](Loader& l, const Node& s) { l.entities(s, true); }},
            {"objects", [](Loader& l, const Node& s) { l.objects(s); }},
        };
        size_t next = 0;
        for (size_t i = 2; i < top.items.size(); ++i) {
            const Node& section = top.items[i];
            if (section.kind != Node::List || section.dotted || section.items.empty() ||
                section.items[0].kind != Node::Sym)
                refuse(ReadFailure::Form, section.line, "a section of the drawing is expected");
            // The search starts after the last section read, which refuses both a repeat and a
            // wrong order. After blocks, at index 2, it begins at 3, so a later tables section is
            // not found.
            size_t k = next;
            while (k < std::size(sections) && !section.items[0].isSym(sections[k].name))
                ++k;
            if (k == std::size(sections))
                refuse(ReadFailure::Form, section.line, "\"" + section.items[0].text + "\" is not a section here");
            next = k + 1;
            sections[k].read(*this, section);
        }
        db_.complete();
        // The file's HANDSEED is applied last and can only raise the counter. A file giving "2F"
        // (47) but holding a handle "40" (64) already has the counter at 65 or more, and 47 is
        // ignored.
        if (seed_ > db_.handseed())
            db_.setHandseed(seed_);
    }

private:
    // Looks through the whole tree for pairs (5 . "hex") and keeps the largest value. It refuses
    // nothing: malformed handles are passed over here and reported by handleOf when their object
    // is read. Taking in a pair that turns out not to be a handle does no more than raise the
    // first free number.
    static void prescan(const Node& node, uint32_t* largest)
    {
        if (node.kind != Node::List)
            return;
        if (node.dotted && node.items.size() == 2 && node.items[0].kind == Node::Int && node.items[0].integer == 5 &&
            node.items[1].kind == Node::Str && node.items[1].text.size() <= 8) {
            uint32_t value = 0;
            if (readHex(node.items[1].text, 8, &value) && value != 0xFFFFFFFFu)
                *largest = std::max(*largest, value);
            return;
        }
        for (const Node& item : node.items)
            prescan(item, largest);
    }

    // Reads a handle from 1 to FFFFFFFE. Zero is kept out because it means "no handle" in the rest
    // of the loader, and FFFFFFFF because one past it would wrap to zero.
    uint32_t handleOf(const Node& node)
    {
        if (node.kind != Node::Str || node.text.empty() || node.text.size() > 8)
            refuse(ReadFailure::Form, node.line, "a handle is a text of 1 to 8 hexadecimal digits");
        uint32_t value = 0;
        if (!readHex(node.text, 8, &value))
            refuse(ReadFailure::Form, node.line, "\"" + node.text + "\" is not a handle");
        if (value == 0 || value == 0xFFFFFFFFu)
            refuse(ReadFailure::Form, node.line, "\"" + node.text + "\" is not a handle");
        return value;
    }

    // For the place where an object states its own handle; references to an object go through
    // handleOf alone. Values are compared, not spellings, across the tables, blocks, entities and
    // dictionaries of the file.
    uint32_t newHandle(const Node& node)
    {
        uint32_t h = handleOf(node);
        if (!handles_.insert(h).second)
            refuse(ReadFailure::Reference, node.line, "the handle " + node.text + " is given twice");
        return h;
    }

    // Each entry's form is checked against the type the variable already has, then setVarIn has
    // the last word on the value. Entries read before a refusal stay set.
    void header(const Node& section)
    {
        for (size_t i = 1; i < section.items.size(); ++i) {
            const Node& v = section.items[i];
            if (v.kind != Node::List || v.items.size() < 2 || v.items[0].kind != Node::Sym)
                refuse(ReadFailure::Form, v.line, "a header entry is (NAME . value)");
            const std::string& name = v.items[0].text;
            // Belongs to the database and not to the variables, so it is taken before the lookup,
            // which would refuse it. It is only remembered here; load applies it at the end.
            if (name == "HANDSEED") {
                if (!v.dotted)
                    refuse(ReadFailure::Form, v.line, "HANDSEED is (HANDSEED . \"hex\")");
                seed_ = handleOf(v.items[1]);
                continue;
            }
            VarValue value;
            // Two tests: the variable must exist, and it must be among those a drawing file keeps.
            // A variable known to the host but absent from that list is refused. The call also
            // fills in the type that the switch goes by.
            if (!getVarIn(vars_, name.c_str(), &value) ||
                std::find_if(std::begin(drawingHeaderVars), std::end(drawingHeaderVars), [&](const char* n) {
                    return name == n;
                }) == std::end(drawingHeaderVars))
                refuse(ReadFailure::Form, v.line, "\"" + name + "\" is not a variable a drawing keeps");
            bool ok = false;
            switch (value.type) {
            case VarType::Short:
            case VarType::Long:
                ok = v.dotted && v.items[1].kind == Node::Int;
                // Read even when the kind is wrong, which does no harm: items[1] exists by the
                // size test above, and a false ok stops the value from being set.
                value.integer = v.items[1].integer;
                break;
            case VarType::Real:
                ok = v.dotted && v.items[1].isNumber();
                value.real = v.items[1].number();
                break;
            case VarType::Text:
                ok = v.dotted && v.items[1].kind == Node::Str;
                value.text = v.items[1].text;
                break;
            case VarType::Point2:
            case VarType::Point3: {
                size_t n = value.type == VarType::Point2 ? 2 : 3;
                // A point is a plain list, not a pair: a Point2 is (NAME x y), three items, and a
                // Point3 four.
                ok = !v.dotted && v.items.size() == n + 1;
                for (size_t k = 0; ok && k < n; ++k) {
                    ok = v.items[k + 1].isNumber();
                    value.point[k] = ok ? v.items[k + 1].number() : 0.0;
                }
                break;
            }
            }
            if (!ok || !setVarIn(vars_, name.c_str(), value))
                refuse(ReadFailure::Form, v.line, "the value of " + name + " is refused");
        }
    }

    // Reads one group into the result-buffer list being built.
    void group(const Node& g, tvResbuf*** tail, std::vector<tvResbuf*>& keep)
    {
        (void)keep;
        if (g.kind != Node::List || g.items.empty() || g.items[0].kind != Node::Int)
            refuse(ReadFailure::Form, g.line, "a group is (code . value)");
        int64_t code = g.items[0].integer;
        // Tested on the 64-bit value, before the casts to int below could cut a huge code down to
        // one that looks valid.
        if (code < -5 || code > 1071)
            refuse(ReadFailure::Range, g.line, "group " + std::to_string(code) + " is out of range");
        RbKind kind = rbKind(static_cast<int>(code));
        // The new buffer is linked into the list before its value is read. If the value is
        // refused, the buffer is already reachable from the list's head, and objectList releases
        // it with the rest.
        tvResbuf* rb = tvutNewRb(static_cast<int>(code));
        if (!rb)
            refuse(ReadFailure::Memory, g.line, "out of memory");
        **tail = rb;
        *tail = &rb->next;
        const Node* value = g.items.size() > 1 ? &g.items[1] : nullptr;
        // Checks the (code . value) form. Once it returns, value is not null, so the cases that
        // call it may use value directly. Points do not call it, as they are written without a
        // dot.
        auto single = [&]() {
            if (!g.dotted || !value)
                refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " is (code . value)");
        };
        switch (kind) {
        case RbKind::Text:
            single();
            if (value->kind != Node::Str)
                refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " takes a text");
            // Copied, because the list is released on its own while the tree keeps its string.
            rb->value.text = hostStrDup(value->text);
            break;
        case RbKind::Binary: {
            single();
            std::string bytes;
            if (value->kind != Node::Str || !readHexBytes(value->text, '\0', &bytes))
                refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " takes hexadecimal bytes");
            // An empty chunk still asks for one byte, so that a null answer means lack of memory
            // and not a request for nothing. The length below stays 0.
            rb->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(bytes.empty() ? 1 : bytes.size()));
            if (!rb->value.binary.bytes)
                refuse(ReadFailure::Memory, g.line, "out of memory");
            rb->value.binary.length = static_cast<int32_t>(bytes.size());
            std::copy(bytes.begin(), bytes.end(), rb->value.binary.bytes);
            break;
        }
        case RbKind::Real:
            single();
            if (!value->isNumber())
                refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " takes a number");
            rb->value.real = value->number();
            break;
        case RbKind::Short:
            single();
            // The range is tested before the cast, which would otherwise turn 40000 into -25536.
            if (value->kind != Node::Int || value->integer < -32768 || value->integer > 32767)
                refuse(
                    ReadFailure::Range, g.line, "group " + std::to_string(code) + " takes a whole number of 16 bits");
            rb->value.i16 = static_cast<int16_t>(value->integer);
            break;
        case RbKind::Long:
            single();
            // Held to 32 bits although the field it goes into has 64.
            if (value->kind != Node::Int || value->integer < INT32_MIN || value->integer > INT32_MAX)
                refuse(
                    ReadFailure::Range, g.line, "group " + std::to_string(code) + " takes a whole number of 32 bits");
            rb->value.i64 = value->integer;
            break;
        case RbKind::Point:
            // The code plus two or three coordinates. With two, the third stays as tvutNewRb left
            // it.
            if (g.dotted || g.items.size() < 3 || g.items.size() > 4)
                refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " is a point (code x y z)");
            for (size_t k = 1; k < g.items.size(); ++k) {
                if (!g.items[k].isNumber())
                    refuse(ReadFailure::Form, g.line, "a point's coordinates are numbers");
                rb->value.point[k - 1] = g.items[k].number();
            }
            break;
        default: refuse(ReadFailure::Form, g.line, "group " + std::to_string(code) + " has no place in a drawing file");
        }
    }

    // The groups of an object node: (5 . handle) taken out, extended data
    // (-3 ("APP" group ...) ...) flattened; the (sub ...) part handed back.
    tvResbuf* objectList(const Node& node, uint32_t* handle, const Node** subs, const char* type)
    {
        // Turns a node into a result-buffer list that the caller must release. The handle comes
        // back as 0 when the node gives none.
        if (node.kind != Node::List || node.dotted)
            refuse(ReadFailure::Form, node.line, "an object is a list of groups");
        tvResbuf* list = nullptr;
        // Points at the link to fill next, first the head and then the last buffer's next, so
        // appending needs no special case for an empty list.
        tvResbuf** tail = &list;
        std::vector<tvResbuf*> keep;
        *handle = 0;
        if (subs)
            *subs = nullptr;
        try {
            if (type) {
                tvResbuf* rb = tvutBuildList(0, type, 0);
                *tail = rb;
                tail = &rb->next;
            }
            for (const Node& g : node.items) {
                // Not converted but handed back as a pointer into the tree, for entity to read. A
                // caller that passes null for subs allows no such part, which keeps sub-entities
                // from having sub-entities of their own.
                if (g.kind == Node::List && !g.items.empty() && g.items[0].isSym("sub")) {
                    if (!subs || *subs)
                        refuse(
                            ReadFailure::Form, g.line, "sub-entities stand only once, at the end of a complex entity");
                    *subs = &g;
                    continue;
                }
                if (g.kind == Node::List && g.dotted && g.items.size() == 2 && g.items[0].kind == Node::Int &&
                    g.items[0].integer == 5) {
                    // Zero can stand for "none yet" because newHandle does not return it.
                    if (*handle)
                        refuse(ReadFailure::Form, g.line, "an object has one handle");
                    *handle = newHandle(g.items[1]);
                    continue;
                }
                // Flattens the nesting: (-3 ("APP" (1000 . "x"))) becomes a -3 marker, a 1001 with
                // APP, and a 1000 with x. The readers of table entries and dictionaries treat all
                // that follows the marker as extended data, so an object's ordinary groups must
                // stand before it.
                if (g.kind == Node::List && !g.dotted && !g.items.empty() && g.items[0].kind == Node::Int &&
                    g.items[0].integer == -3) {
                    tvResbuf* marker = tvutNewRb(-3);
                    *tail = marker;
                    tail = &marker->next;
                    for (size_t k = 1; k < g.items.size(); ++k) {
                        const Node& app = g.items[k];
                        if (app.kind != Node::List || app.dotted || app.items.empty() || app.items[0].kind != Node::Str)
                            refuse(ReadFailure::Form, app.line, "extended data is (\"APPLICATION\" group ...)");
                        tvResbuf* name = tvutBuildList(1001, app.items[0].text.c_str(), 0);
                        *tail = name;
                        tail = &name->next;
                        for (size_t m = 1; m < app.items.size(); ++m)
                            group(app.items[m], &tail, keep);
                    }
                    continue;
                }
                group(g, &tail, keep);
            }
        } catch (...) {
            // The list is a plain C chain with no destructor, so whatever was built so far is
            // released here before the refusal goes on.
            tvutRelRb(list);
            throw;
        }
        return list;
    }

    // Goes from node to list to checked draft. The list is released before the refusal, since the
    // exception would otherwise leave it behind. The entity flag is the opposite of
    // draftFromList's forObject.
    Draft draft(const Node& node, uint32_t* handle, const Node** subs, bool entity)
    {
        tvResbuf* list = objectList(node, handle, subs, nullptr);
        Draft d;
        ListCheck check;
        bool ok = draftFromList(db_, list, &d, &check, !entity);
        tvutRelRb(list);
        if (!ok)
            refuse(ReadFailure::Form, node.line, check.why);
        return d;
    }

    // Makes one symbol table entry, block records included, and leaves its id in lastRecord_.
    // Failures are noted in ok and why until the list is released, and refused after that.
    void record(const std::string& tableName, const Node& node)
    {
        uint32_t handle = 0;
        tvResbuf* list = objectList(node, &handle, nullptr, nullptr);
        std::vector<Item> groups, xdata;
        ListCheck check;
        bool ok = true;
        std::string why;
        for (const tvResbuf* rb = list; rb && ok; rb = rb->next) {
            if (rb->code == -3) {
                ok = xdataFromList(db_, rb->next, &xdata, &check);
                why = check.why;
                break;
            }
            Item item;
            // Leaves codes 1 to 999. A type group is refused, as the table already says what the
            // entry is; the handle was taken out by objectList and does not arrive here.
            if (rb->code == 0 || rb->code < 0 || rb->code >= 1000 || !resbufToItem(db_, rb, &item)) {
                ok = false;
                why = "group " + std::to_string(rb->code) + " is refused in a table entry";
                break;
            }
            groups.push_back(item);
        }
        tvutRelRb(list);
        if (!ok)
            refuse(ReadFailure::Form, node.line, why);
        // Gives the groups a fixed order whatever the file's: 70, 2, 62 become 2, 62, 70. The sort
        // must be stable, because groups that share a code mean something by their sequence.
        std::stable_sort(groups.begin(), groups.end(), [](const Item& a, const Item& b) { return a.code < b.code; });
        std::string name;
        // The kind is tested because item.text is an index into the text pool for texts, and a
        // number group has no such index. With several names the last one counts; with none, the
        // name stays empty.
        for (const Item& item : groups)
            if (item.code == 2 && item.kind == static_cast<uint8_t>(RbKind::Text))
                name = db_.text(item.text);
        // The two spaces are the only starred names let past the symbol-name check, and only in
        // exactly this spelling.
        bool anonymous = tableName == "BLOCK" && (name == "*Model_Space" || name == "*Paper_Space");
        if (!anonymous && !validSymbolName(name))
            refuse(ReadFailure::Form, node.line, "\"" + name + "\" is not a name of the " + tableName + " table");
        // Both calls answer 0 when the name is taken, which is how an entry given twice is
        // noticed.
        uint32_t id = tableName == "BLOCK" ? db_.addBlock(groups, xdata, handle)
                                           : db_.addRecord(tableName, groups, xdata, handle);
        if (!id)
            refuse(ReadFailure::Reference, node.line, "the " + tableName + " table has " + name + " twice");
        lastRecord_ = id;
    }

    void tables(const Node& section)
    {
        for (size_t i = 1; i < section.items.size(); ++i) {
            const Node& t = section.items[i];
            if (t.kind != Node::List || t.dotted || t.items.empty() || t.items[0].kind != Node::Sym)
                refuse(ReadFailure::Form, t.line, "a table is (NAME entry ...)");
            const std::string& name = t.items[0].text;
            // Blocks have a section of their own, since their records carry entities. The
            // comparison with upper holds the file to one spelling of each table name.
            if (name == "BLOCK" || !db_.table(name) || upper(name) != name)
                refuse(ReadFailure::Form, t.line, "\"" + name + "\" is not a table of a drawing file");
            for (size_t k = 1; k < t.items.size(); ++k)
                record(name, t.items[k]);
        }
    }

    // Reads an entity with its sub-entities, checks that they fit together, and adds them only
    // when everything has passed.
    void entity(uint32_t blockRecord, const Node& node, bool paper)
    {
        uint32_t handle = 0;
        const Node* subsNode = nullptr;
        Draft main = draft(node, &handle, &subsNode, true);
        // A copy, because typeName answers a reference into a vector; a later draft that brings in
        // a new type could move its strings.
        std::string type = db_.typeName(main.type);
        std::vector<Draft> subs;
        std::vector<uint32_t> subHandles;
        if (subsNode) {
            // Item 0 is the word sub itself, so the parts begin at 1. Their handles are kept in a
            // parallel vector, in step with subs.
            for (size_t k = 1; k < subsNode->items.size(); ++k) {
                uint32_t h = 0;
                subs.push_back(draft(subsNode->items[k], &h, nullptr, true));
                subHandles.push_back(h);
            }
        }
        bool complex = type == "INSERT" || type == "POLYLINE";
        // An INSERT may come with or without sub-entities; a POLYLINE must have them.
        if (!subs.empty() && !complex)
            refuse(ReadFailure::Form, node.line, "a " + type + " has no sub-entities");
        if (type == "POLYLINE" && subs.empty())
            refuse(ReadFailure::Form, node.line, "a POLYLINE needs its vertices and SEQEND");
        for (size_t k = 0; k < subs.size(); ++k) {
            std::string st = db_.typeName(subs[k].type);
            bool last = k + 1 == subs.size();
            // The last part must be a SEQEND and those before it ATTRIBs or VERTEXes, by the main
            // type. VERTEX, VERTEX, SEQEND fits a POLYLINE; a list ending in VERTEX is refused.
            bool fits = last ? st == "SEQEND" : (type == "INSERT" ? st == "ATTRIB" : st == "VERTEX");
            if (!fits)
                refuse(ReadFailure::Form, subsNode->items[k + 1].line, "a " + st + " has no place here in a " + type);
        }
        if (type == "ATTRIB" || type == "VERTEX" || type == "SEQEND" || type == "BLOCK" || type == "ENDBLK")
            refuse(ReadFailure::Form, node.line, "a " + type + " stands only inside a complex entity");
        // The block record the entity goes into already says which space it is in, so group 67 is
        // not kept beside it.
        main.groups.erase(
            std::remove_if(main.groups.begin(), main.groups.end(), [](const Item& i) { return i.code == 67; }),
            main.groups.end());
        if (type == "INSERT") {
            std::string name;
            for (const Item& item : main.groups)
                if (item.code == 2)
                    name = db_.text(item.text);
            // The block must have been read already, and a block may not insert itself. Since a
            // block can refer only to earlier ones, a file cannot bring in blocks that contain
            // each other in a ring.
            uint32_t record = db_.blockRecord(name);
            if (!record || name[0] == '*' || record == blockRecord)
                refuse(ReadFailure::Reference, node.line, "the block " + name + " is not defined before its insert");
        }
        // Layers named by the main entity or its parts are made if missing, and this has to come
        // before addEntity. Making a layer adds an object, and one landing between the main entity
        // and its sub-entities would break the rule that they follow it directly.
        for (const Draft* d = &main; d; d = nullptr) {
            for (const Item& item : d->groups)
                if (item.code == 8)
                    db_.ensureLayer(db_.text(item.text));
        }
        for (const Draft& sub : subs)
            for (const Item& item : sub.groups)
                if (item.code == 8)
                    db_.ensureLayer(db_.text(item.text));
        // Added without its parts, because addEntity takes a single handle. The parts follow one
        // by one below, each with its own handle or 0 for a new one.
        uint32_t id = db_.addEntity(blockRecord, main, {}, handle);
        // Sub-entities keep their handles.
        db_.object(id).aux = static_cast<uint32_t>(subs.size());
        for (size_t k = 0; k < subs.size(); ++k) {
            uint32_t s = db_.add(ObjClass::Entity, subs[k].type, id, subs[k].groups, subs[k].xdata, subHandles[k]);
            // Looked up by id after the add, since adding can move the array and a reference taken
            // earlier would no longer hold.
            db_.object(s).flags |= ObjSub;
        }
    }

    // Each block's record is made before its entities, which need its id as their owner. The order
    // of blocks in the file matters: a block stands before those that insert it.
    void blocks(const Node& section)
    {
        for (size_t i = 1; i < section.items.size(); ++i) {
            const Node& b = section.items[i];
            if (b.kind != Node::List || b.dotted || b.items.size() < 2 || !b.items[0].isSym("block"))
                refuse(ReadFailure::Form, b.line, "a block is (block (groups) entity ...)");
            record("BLOCK", b.items[1]);
            uint32_t id = lastRecord_;
            std::string name = db_.groupText(id, 2);
            // The records of the two spaces may be given here for their groups, but with no
            // entities, so that each space's entities have one place in the file.
            if ((name == "*Model_Space" || name == "*Paper_Space") && b.items.size() > 2)
                refuse(ReadFailure::Form, b.line, "the entities of " + name + " stand in their own section");
            for (size_t k = 2; k < b.items.size(); ++k)
                entity(id, b.items[k], false);
        }
    }

    void entities(const Node& section, bool paper)
    {
        // Run first so that both spaces have records even when the blocks section left them out;
        // their ids are asked for just below. load calls complete again at the end, with its
        // default argument.
        db_.complete(false);
        uint32_t space = paper ? db_.paperSpace() : db_.modelSpace();
        for (size_t i = 1; i < section.items.size(); ++i)
            entity(space, section.items[i], paper);
    }

    // Works in passes: make the dictionaries, link their entries, settle the named one, then look
    // for rings. An entry may therefore refer to a dictionary that stands further down the file.
    void objects(const Node& section)
    {
        // Dictionaries first, their entries once every one exists.
        std::vector<std::pair<uint32_t, const Node*>> entries;
        uint32_t named = 0;
        int namedLine = section.line;
        for (size_t i = 1; i < section.items.size(); ++i) {
            const Node& d = section.items[i];
            if (d.kind == Node::List && d.dotted && d.items.size() == 2 && d.items[0].isSym("named")) {
                // A reference, so handleOf and not newHandle: the dictionary itself states the
                // same handle. It is looked up after the loop, when every dictionary exists.
                named = handleOf(d.items[1]);
                namedLine = d.line;
                continue;
            }
            if (d.kind != Node::List || d.dotted || d.items.empty() || !d.items[0].isSym("dictionary"))
                refuse(ReadFailure::Form, d.line, "an object is (dictionary (5 . handle) ...)");
            // A copy from which the leading word and the entries are cut, so that objectList sees
            // groups alone.
            Node groups = d;
            groups.items.erase(groups.items.begin());
            const Node* entryNode = nullptr;
            for (size_t k = 0; k < groups.items.size(); ++k)
                if (groups.items[k].kind == Node::List && !groups.items[k].items.empty() &&
                    groups.items[k].items[0].isSym("entries")) {
                    if (entryNode)
                        refuse(ReadFailure::Form, groups.items[k].line, "a dictionary has one list of entries");
                    // Points into the tree and not into the copy, which ends with this turn of the
                    // loop. The copy has lost its first item, hence the 1: in (dictionary (5 .
                    // "C") (entries ...)) the entries are at 1 in the copy and at 2 in d.
                    entryNode = &d.items[k + 1];
                    groups.items.erase(groups.items.begin() + static_cast<long>(k));
                    // The next item has moved into this place and must be looked at too. At k = 0
                    // the unsigned value wraps and the loop's increment brings it back to 0.
                    --k;
                }
            uint32_t handle = 0;
            tvResbuf* list = objectList(groups, &handle, nullptr, nullptr);
            std::vector<Item> xdata;
            ListCheck check;
            bool ok = true;
            for (const tvResbuf* rb = list; rb; rb = rb->next) {
                if (rb->code == -3) {
                    ok = xdataFromList(db_, rb->next, &xdata, &check);
                    break;
                }
                // Reached for a group before any -3 marker; the handle and the entries are already
                // out, so nothing else belongs here.
                ok = false;
                check.why = "a dictionary holds only its entries and extended data";
                break;
            }
            tvutRelRb(list);
            if (!ok)
                refuse(ReadFailure::Form, d.line, check.why);
            // Owner 0 means not yet held by any dictionary. The linking pass below relies on it to
            // notice a second owner.
            uint32_t id = db_.addDictionary(0, xdata, handle);
            if (entryNode)
                entries.emplace_back(id, entryNode);
        }
        for (const auto& e : entries) {
            Dictionary* dict = db_.dictionaryOf(e.first);
            for (size_t k = 1; k < e.second->items.size(); ++k) {
                const Node& entry = e.second->items[k];
                // A dotted node has two items, so items[0] and items[1] need no size test.
                if (entry.kind != Node::List || !entry.dotted || entry.items[0].kind != Node::Str ||
                    entry.items[0].text.empty())
                    refuse(ReadFailure::Form, entry.line, "a dictionary entry is (\"KEY\" . \"handle\")");
                uint32_t target = db_.idOfHandle(handleOf(entry.items[1]));
                // The target must be a dictionary and not the one holding the entry. Entries that
                // name other kinds of objects are refused.
                if (!target || db_.object(target).cls != ObjClass::Dictionary || target == e.first)
                    refuse(ReadFailure::Reference,
                           entry.line,
                           "the entry " + entry.items[0].text + " names no dictionary of the drawing");
                // One owner at most for each dictionary. This is also what lets the ring check
                // below follow a single chain upwards.
                if (db_.object(target).owner != 0)
                    refuse(ReadFailure::Reference,
                           entry.line,
                           "the dictionary of the entry " + entry.items[0].text + " has an owner already");
                // Keys are compared exactly, so two that differ in case count as different.
                for (const auto& have : dict->entries)
                    if (have.first == entry.items[0].text)
                        refuse(ReadFailure::Reference, entry.line, "the key " + have.first + " is given twice");
                dict->entries.emplace_back(entry.items[0].text, target);
                db_.object(target).owner = e.first;
            }
        }
        // The named-objects dictionary must be a root: one that is an entry of another is refused.
        if (named) {
            uint32_t id = db_.idOfHandle(named);
            if (!id || db_.object(id).cls != ObjClass::Dictionary || db_.object(id).owner != 0)
                refuse(ReadFailure::Reference,
                       namedLine,
                       "the named-objects dictionary is not a dictionary of the drawing");
            db_.setNamedObjects(id);
        }
        // A dictionary that holds itself through others would be walked
        // for ever.
        for (uint32_t id = 1; id < db_.objectCount(); ++id) {
            if (db_.object(id).cls != ObjClass::Dictionary)
                continue;
            uint32_t at = id;
            for (size_t steps = 0; at; ++steps) {
                // A chain without a ring cannot have more links than there are objects. If A holds
                // B and B holds A, both have owners, the climb swaps between them without reaching
                // 0, and the step count gives the ring away.
                if (steps > db_.objectCount())
                    refuse(ReadFailure::Reference, section.line, "dictionaries hold each other in a ring");
                at = db_.object(at).owner;
            }
        }
    }

    Database& db_;
    DrawingVars& vars_;
    // Handles stated by objects of the file so far, for newHandle to find repeats.
    std::set<uint32_t> handles_;
    // The HANDSEED of the header, or 0 when it gave none; 0 is below any counter, so load then
    // leaves the counter alone.
    uint32_t seed_ = 0;
    // How record hands its new id to blocks; read it before the next call of record.
    uint32_t lastRecord_ = 0;
};

}  // namespace

namespace {

// The one place where refusals and lack of memory become a false answer. The loader writes
// straight into db and vars, so on false they may hold part of the drawing and are not fit for
// use.
bool readDrawing(const std::string& text, Database* db, DrawingVars* vars, Refusal* refusal)
{
    try {
        if (text.size() > largestFile)
            refuse(ReadFailure::Limit, 0, "is larger than a drawing this host reads");
        // The parser counts on this. std::strchr also finds the zero that ends its list of
        // characters, so a zero byte would end a word without being taken, and a list would go on
        // collecting empty words without moving forward.
        size_t nul = text.find('\0');
        if (nul != std::string::npos)
            refuse(ReadFailure::Form, lineAt(text, nul), "the file is not text");
        Parser parser(text);
        Node top = parser.top();
        Loader loader(*db, *vars);
        loader.load(top);
    } catch (const Refusal& r) {
        *refusal = r;
        return false;
    } catch (const std::bad_alloc&) {
        *refusal = {ReadFailure::Memory, 0, "is too large for the memory at hand"};
        return false;
    }
    return true;
}

}  // namespace

bool readDrawingText(const std::string& text, Database* db, DrawingVars* vars, std::string* error)
{
    Refusal refusal;
    if (readDrawing(text, db, vars, &refusal))
        return true;
    *error = refusal.line > 0 ? "line " + std::to_string(refusal.line) + ": " + refusal.why : "the file " + refusal.why;
    return false;
}

bool loadDrawingFile(const std::string& path, Database* db, DrawingVars* vars, std::string* error)
{
    std::string text;
    Refusal refusal;
    // Either step fills the same refusal, and the second runs only if the first succeeded, so the
    // message speaks of the step that failed.
    if (readFileText(path, largestFile, &text, &refusal) && readDrawing(text, db, vars, &refusal))
        return true;
    *error = refusalText("drawing file", path, refusal);
    return false;
}

}  // namespace tvplat
