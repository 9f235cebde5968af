// The DCL reader. A dialog file is a list of definitions
//     name : prototype { attribute = value; : child { ... } ref; }
// with "//" and "/* */" comments and "@include "file"" lines. The reader
// is given files from outside, so every error is reported with its line
// and nothing is assumed of the text.
#include <cctype>
#include <set>

#include "dcl/dcl.h"

namespace tvplat::dcl {

namespace {

// Turns DCL text into a tree of definitions and checks the names that tree uses. The lexer cuts
// the text into tokens on demand, and the parser holds one token at a time and descends
// recursively, filling the caller's File as each include or definition is finished. The first
// failure is recorded, false travels up through the calls, and reading stops there. Checking is a
// separate pass, made once the files to draw on have been parsed, because a prototype may be
// defined in another of them or further down the same one.
enum class Tok { End, Name, String, Number, Colon, Open, Close, Semi, Equals, At, Bad };

// The text is the name, the contents of a quoted text after its escapes, or a number as written.
// For Bad it is the reason, ready to be shown as the error message; for punctuation and End it
// stays empty.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    // Keeps a reference and no copy, so the text must outlive the lexer; a temporary passed here
    // would leave it dangling.
    explicit Lexer(const std::string& text) : s_(text) {}

    // The next token; an unclosed comment or text gives Bad with a reason.
    Token next()
    {
        // Space goes first so that the line taken below is the one the token starts on, not the
        // one the previous token ended on.
        skipSpace();
        Token t;
        t.line = line_;
        // The problem is never cleared, so once a comment is found unclosed each further call
        // gives Bad again and not End, which the parser would take for a proper finish.
        if (!problem_.empty()) {
            t.kind = Tok::Bad;
            t.text = problem_;
            return t;
        }
        // The token is still End by default, and asking again past the end gives End again.
        if (i_ >= s_.size())
            return t;
        char c = s_[i_];
        // The cast matters: a byte above 127 can be a negative char, which the character tests
        // don't accept. A hyphen isn't part of a name, so "a-b" gives the name "a" and then a Bad
        // token for "-".
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
                ++i_;
            t.kind = Tok::Name;
            t.text = s_.substr(start, i_ - start);
            return t;
        }
        // Gathers loosely and judges afterwards, so that "1.2.3" is refused whole and not split
        // into two numbers. A sign continues the number only right after an exponent letter:
        // "1e-5" is one token, while "1-5" is "1" and then "-5".
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            size_t start = i_;
            ++i_;
            while (i_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == 'e' ||
                    s_[i_] == 'E' || ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E'))))
                ++i_;
            t.text = s_.substr(start, i_ - start);
            t.kind = validNumber(t.text) ? Tok::Number : Tok::Bad;
            if (t.kind == Tok::Bad)
                t.text = "\"" + t.text + "\" is not a number";
            return t;
        }
        if (c == '"')
            return quoted();
        ++i_;
        switch (c) {
        case ':': t.kind = Tok::Colon; break;
        case '{': t.kind = Tok::Open; break;
        case '}': t.kind = Tok::Close; break;
        case ';': t.kind = Tok::Semi; break;
        case '=': t.kind = Tok::Equals; break;
        case '@': t.kind = Tok::At; break;
        default:
            t.kind = Tok::Bad;
            t.text = std::isprint(static_cast<unsigned char>(c)) ? std::string("unexpected \"") + c + "\""
                                                                 : "unexpected character";
            break;
        }
        return t;
    }

private:
    // Accepts an optional sign, digits with at most one point, and an optional exponent with
    // digits of its own. "-.5", "5." and "1e+3" pass; "-", ".", ".e5" and "1e" don't.
    static bool validNumber(const std::string& text)
    {
        size_t i = 0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        bool digits = false, point = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (std::isdigit(static_cast<unsigned char>(c)))
                digits = true;
            else if (c == '.' && !point)
                point = true;
            else if ((c == 'e' || c == 'E') && digits) {
                // An exponent must run to the end of the text, so this branch settles the answer:
                // "1e5.5" fails at its second point.
                size_t j = i + 1;
                if (j < text.size() && (text[j] == '-' || text[j] == '+'))
                    ++j;
                if (j == text.size())
                    return false;
                for (; j < text.size(); ++j)
                    if (!std::isdigit(static_cast<unsigned char>(text[j])))
                        return false;
                return true;
            } else
                return false;
        }
        return digits;
    }

    void skipSpace()
    {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                // Stops at the newline without taking it, so that the next round of the loop
                // counts the line.
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                // Remembered because the search for the end moves the line on; an unclosed comment
                // is then reported where it opens and not at the end of the file.
                int opened = line_;
                i_ += 2;
                while (i_ + 1 < s_.size() && !(s_[i_] == '*' && s_[i_ + 1] == '/')) {
                    if (s_[i_] == '\n')
                        ++line_;
                    ++i_;
                }
                if (i_ + 1 >= s_.size()) {
                    line_ = opened;
                    problem_ = "a comment is not closed";
                    i_ = s_.size();
                    return;
                }
                i_ += 2;
            } else {
                return;
            }
        }
    }

    Token quoted()
    {
        Token t;
        t.line = line_;
        ++i_;
        std::string text;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\n') {
                t.kind = Tok::Bad;
                t.text = "a text is not closed on its line";
                return t;
            }
            if (c == '\\' && i_ < s_.size()) {
                char e = s_[i_++];
                switch (e) {
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case '"':
                case '\\': text += e; break;
                // An unknown escape keeps its backslash: "a\qb" stays as those four characters.
                default:
                    text += '\\';
                    text += e;
                    break;
                }
            } else {
                text += c;
            }
        }
        // Reached with the text used up before a closing quote. A backslash as the very last
        // character also ends here, since it has nothing to escape.
        if (i_ >= s_.size()) {
            t.kind = Tok::Bad;
            t.text = "a text is not closed";
            return t;
        }
        ++i_;
        t.kind = Tok::String;
        t.text = text;
        return t;
    }

    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
    std::string problem_;
};

// Nesting deeper than this is refused rather than followed.
constexpr int deepest = 64;

// Between calls tok_ holds the next token not yet used, and each method leaves it just past what
// it has read. The file is borrowed and must outlive the parser.
class Parser {
public:
    Parser(const std::string& text, File* file) : lex_(text), file_(file) { advance(); }

    bool run(Error* error)
    {
        while (tok_.kind != Tok::End) {
            if (!item())
                break;
        }
        if (!problem_.message.empty()) {
            *error = problem_;
            return false;
        }
        return true;
    }

private:
    void advance() { tok_ = lex_.next(); }

    // Only the first error is kept. A Bad token's own reason goes before the parser's message: for
    // "width = -;" the user reads that "-" is not a number, not that a value was expected. The
    // result is false so that callers can return it directly.
    bool fail(const std::string& message)
    {
        if (problem_.message.empty()) {
            problem_.line = tok_.line;
            problem_.message = tok_.kind == Tok::Bad ? tok_.text : message;
        }
        return false;
    }

    static std::string describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::End: return "the end of the file";
        case Tok::Name: return "\"" + t.text + "\"";
        case Tok::String: return "a text";
        case Tok::Number: return "a number";
        case Tok::Colon: return "\":\"";
        case Tok::Open: return "\"{\"";
        case Tok::Close: return "\"}\"";
        case Tok::Semi: return "\";\"";
        case Tok::Equals: return "\"=\"";
        case Tok::At: return "\"@\"";
        case Tok::Bad: return t.text;
        }
        return "?";
    }

    bool expect(Tok kind, const char* what)
    {
        if (tok_.kind != kind)
            return fail(std::string("expected ") + what + ", found " + describe(tok_));
        advance();
        return true;
    }

    bool item()
    {
        if (tok_.kind == Tok::At) {
            advance();
            if (tok_.kind != Tok::Name || tok_.text != "include")
                return fail("expected \"include\" after \"@\"");
            advance();
            if (tok_.kind != Tok::String)
                return fail("expected the name of the file to include");
            file_->includes.push_back(tok_.text);
            advance();
            // The semicolon after an include is optional.
            if (tok_.kind == Tok::Semi)
                advance();
            return true;
        }
        if (tok_.kind != Tok::Name)
            return fail("expected a definition, found " + describe(tok_));
        Definition d;
        d.name = tok_.text;
        d.tile.line = tok_.line;
        advance();
        if (!expect(Tok::Colon, "\":\" after the definition's name"))
            return false;
        if (tok_.kind != Tok::Name)
            return fail("expected the prototype of " + d.name);
        d.tile.prototype = tok_.text;
        advance();
        if (!expect(Tok::Open, "\"{\""))
            return false;
        if (!body(&d.tile, 1))
            return false;
        // Added only when the closing brace has been read, so after an error the file holds whole
        // definitions and no half-read one.
        file_->definitions.push_back(std::move(d));
        return true;
    }

    // The inside of "{ ... }" up to and with its "}".
    bool body(Tile* tile, int depth)
    {
        // Bounds the recursion, which the text would otherwise control. A definition's own braces
        // are depth 1, so 64 levels of braces are read and the 65th is refused; the recursion in
        // checkTile stays bounded with it.
        if (depth > deepest)
            return fail("tiles are nested too deeply");
        for (;;) {
            if (tok_.kind == Tok::Close) {
                advance();
                return true;
            }
            if (tok_.kind == Tok::Colon) {
                advance();
                Tile child;
                child.line = tok_.line;
                if (tok_.kind != Tok::Name)
                    return fail("expected a tile type after \":\"");
                child.prototype = tok_.text;
                advance();
                if (tok_.kind == Tok::Open) {
                    advance();
                    if (!body(&child, depth + 1))
                        return false;
                } else if (tok_.kind == Tok::Semi) {
                    advance();
                } else {
                    return fail("expected \"{\" or \";\" after " + child.prototype);
                }
                tile->children.push_back(std::move(child));
                continue;
            }
            if (tok_.kind == Tok::Name) {
                // Copied because advancing overwrites the token, and only the one after the name
                // tells a tile reference from an attribute.
                Token name = tok_;
                advance();
                if (tok_.kind == Tok::Semi) {
                    // A defined tile used as it stands.
                    advance();
                    Tile child;
                    child.prototype = name.text;
                    child.line = name.line;
                    tile->children.push_back(std::move(child));
                    continue;
                }
                if (tok_.kind != Tok::Equals)
                    return fail("expected \"=\" or \";\" after \"" + name.text + "\"");
                advance();
                Attribute a;
                a.name = name.text;
                a.line = name.line;
                switch (tok_.kind) {
                case Tok::String: a.kind = Attribute::Text; break;
                case Tok::Number: a.kind = Attribute::Number; break;
                case Tok::Name:
                    // The comparison is exact, so "True" becomes a Word and not a Boolean.
                    a.kind = tok_.text == "true" || tok_.text == "false" ? Attribute::Boolean : Attribute::Word;
                    break;
                default: return fail("expected the value of " + a.name);
                }
                a.value = tok_.text;
                advance();
                if (!expect(Tok::Semi, "\";\" after the value"))
                    return false;
                for (const Attribute& old : tile->attributes)
                    if (old.name == a.name)
                        return fail("the attribute " + a.name + " is given twice");
                tile->attributes.push_back(std::move(a));
                continue;
            }
            return fail("expected an attribute, a tile or \"}\", found " + describe(tok_));
        }
    }

    Lexer lex_;
    File* file_;
    Token tok_;
    Error problem_;
};

const std::set<std::string>& builtIns()
{
    static const std::set<std::string> names = {
        "dialog",
        "button",
        "edit_box",
        "list_box",
        "popup_list",
        "slider",
        "toggle",
        "radio_button",
        "radio_row",
        "radio_column",
        "boxed_row",
        "boxed_column",
        "boxed_radio_row",
        "boxed_radio_column",
        "row",
        "column",
        "text",
        "text_part",
        "concatenation",
        "paragraph",
        "image",
        "image_button",
        "spacer",
        "tile",
        "cluster",
    };
    return names;
}

// Looks each prototype up by name and descends through the children only, not into the definitions
// found. The pointers in others must not be null.
bool checkTile(const Tile& tile, const File& file, const std::vector<const File*>& others, Error* error)
{
    bool known = isBuiltInTile(tile.prototype) || file.find(tile.prototype);
    for (const File* other : others)
        known = known || other->find(tile.prototype);
    if (!known) {
        error->line = tile.line;
        error->message = "no tile or definition is called " + tile.prototype;
        return false;
    }
    for (const Tile& child : tile.children) {
        // Tested on children only, since a definition itself may well have "dialog" as its
        // prototype.
        if (child.prototype == "dialog") {
            error->line = child.line;
            error->message = "a dialog cannot be a tile of another";
            return false;
        }
        if (!checkTile(child, file, others, error))
            return false;
    }
    return true;
}

}  // namespace

const Attribute* Tile::attribute(const std::string& name) const
{
    for (const Attribute& a : attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

// The pointer leads into the definitions vector, so it holds only until that vector is changed or
// the file destroyed.
const Definition* File::find(const std::string& name) const
{
    // A later definition of a name stands over an earlier one.
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

bool isBuiltInTile(const std::string& name) { return builtIns().count(name) != 0; }

// Nothing already in the file is cleared, and includes and definitions are appended, so pass a
// fresh File. The error is written only on failure.
bool parse(const std::string& text, const std::string& path, File* file, Error* error)
{
    file->path = path;
    Parser parser(text, file);
    return parser.run(error);
}

bool check(const File& file, const std::vector<const File*>& others, Error* error)
{
    for (const Definition& d : file.definitions) {
        // Built-in names can't be redefined, so a lookup of one never has to choose between the
        // built-in tile and a definition.
        if (isBuiltInTile(d.name)) {
            error->line = d.tile.line;
            error->message = d.name + " is a tile of the dialog system and cannot be defined again";
            return false;
        }
        if (!checkTile(d.tile, file, others, error))
            return false;
    }
    return true;
}

}  // namespace tvplat::dcl
