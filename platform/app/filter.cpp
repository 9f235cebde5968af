// Selection filters: a list of group tests, joined by the relational
// groups (-4 . "<AND") ... (-4 . "AND>"), "<OR", "<XOR", "<NOT", with a
// comparison (-4 . ">=") before a numeric test and (-3 (1001 "APP") ...)
// keeping entities that carry the applications' data. Texts match as
// wild cards without regard to case; colour 256 and model space stand for
// groups an entity leaves out.
#include <cmath>
#include <string_view>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "db/database.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace tvplat {

namespace {

constexpr int deepestClause = 32;

struct Test {
    enum Kind { Group, And, Or, Xor, Not, Apps } kind = Group;
    const tvResbuf* item = nullptr;
    const char* relation = "=";
    std::vector<Test> children;
    std::vector<std::string> apps;
};

struct BadFilter {};

class Parser {
public:
    explicit Parser(const tvResbuf* at) : at_(at) {}

    std::vector<Test> sequence(const std::string& closing, int depth)
    {
        if (depth > deepestClause)
            throw BadFilter{};
        std::vector<Test> tests;
        const char* relation = "=";
        while (at_) {
            const tvResbuf* rb = at_;
            if (rb->code == -4) {
                if (!rb->value.text)
                    throw BadFilter{};
                std::string op = upper(rb->value.text);
                at_ = at_->next;
                if (op.size() > 1 && op[0] == '<' && op != "<=" && op != "<>") {
                    Test clause;
                    std::string name = op.substr(1);
                    clause.kind = name == "AND"   ? Test::And
                                  : name == "OR"  ? Test::Or
                                  : name == "XOR" ? Test::Xor
                                  : name == "NOT" ? Test::Not
                                                  : throw BadFilter{};
                    std::string end = name;
                    end.push_back('>');
                    clause.children = sequence(end, depth + 1);
                    size_t n = clause.children.size();
                    if (n == 0 || (clause.kind == Test::Not && n != 1) || (clause.kind == Test::Xor && n != 2))
                        throw BadFilter{};
                    tests.push_back(std::move(clause));
                    continue;
                }
                if (op.size() > 1 && op.back() == '>' && op != ">=" && op != "<>") {
                    if (op != closing)
                        throw BadFilter{};
                    return tests;
                }
                static const char* const relations[] = {"*", "=", "!=", "/=", "<>", "<", "<=", ">", ">="};
                const char* known = nullptr;
                for (const char* r : relations)
                    if (op == r)
                        known = r;
                if (!known)
                    throw BadFilter{};
                relation = known;
                continue;
            }
            if (rb->code == -3) {
                Test apps;
                apps.kind = Test::Apps;
                at_ = at_->next;
                while (at_ && at_->code == 1001 && at_->value.text) {
                    apps.apps.push_back(at_->value.text);
                    at_ = at_->next;
                }
                if (apps.apps.empty())
                    throw BadFilter{};
                tests.push_back(std::move(apps));
                continue;
            }
            RbKind kind = rbKind(rb->code);
            if (kind == RbKind::None || kind == RbKind::Binary || (rb->code >= 1000 && rb->code != TVT_DXF0))
                throw BadFilter{};
            Test test;
            test.item = rb;
            test.relation = relation;
            relation = "=";
            tests.push_back(std::move(test));
            at_ = at_->next;
        }
        if (!closing.empty())
            throw BadFilter{};
        return tests;
    }

private:
    const tvResbuf* at_;
};

bool compare(double a, double b, std::string_view relation)
{
    if (relation == "*")
        return true;
    if (relation == "=")
        return a == b;
    if (relation == "!=" || relation == "/=" || relation == "<>")
        return a != b;
    if (relation == "<")
        return a < b;
    if (relation == "<=")
        return a <= b;
    if (relation == ">")
        return a > b;
    return a >= b;
}

bool matchGroup(const Database& db, uint32_t id, const Test& test)
{
    const tvResbuf* want = test.item;
    int code = want->code;
    const Object& o = db.object(id);
    if (code == 0 || code == TVT_DXF0)
        return want->value.text && tvutWcMatch(db.typeOf(id).c_str(), want->value.text) == TV_NORMAL;
    if (code == 67) {
        bool paper = !(o.flags & ObjSub) && o.owner == db.paperSpace();
        return compare(paper ? 1 : 0, want->value.i16, test.relation);
    }
    const Item* have = db.findGroup(id, code);
    switch (rbKind(code)) {
    case RbKind::Text:
        return have && want->value.text && tvutWcMatch(db.text(have->text).c_str(), want->value.text) == TV_NORMAL;
    case RbKind::Short:
    case RbKind::Long: {
        double value = have ? static_cast<double>(have->integer) : (code == 62 ? 256.0 : NAN);
        if (std::isnan(value))
            return false;
        double wanted = rbKind(code) == RbKind::Short ? want->value.i16 : static_cast<double>(want->value.i64);
        return compare(value, wanted, test.relation);
    }
    case RbKind::Real: return have && compare(have->real, want->value.real, test.relation);
    case RbKind::Point:
        if (!have)
            return false;
        for (int i = 0; i < 3; ++i)
            if (!compare(have->point[i], want->value.point[i], test.relation))
                return false;
        return true;
    default: return false;
    }
}

bool matchApps(const Database& db, uint32_t id, const Test& test)
{
    const Object& o = db.object(id);
    const Item* x = db.xdata(id);
    for (const std::string& app : test.apps) {
        bool found = false;
        for (uint32_t i = 0; i < o.xcount && !found; ++i)
            found = x[i].code == 1001 && tvutWcMatch(db.text(x[i].text).c_str(), app.c_str()) == TV_NORMAL;
        if (!found)
            return false;
    }
    return true;
}

bool matchAll(const Database& db, uint32_t id, const std::vector<Test>& tests);

bool match(const Database& db, uint32_t id, const Test& test)
{
    switch (test.kind) {
    case Test::Group: return matchGroup(db, id, test);
    case Test::Apps: return matchApps(db, id, test);
    case Test::And: return matchAll(db, id, test.children);
    case Test::Or:
        for (const Test& t : test.children)
            if (match(db, id, t))
                return true;
        return false;
    case Test::Xor: return match(db, id, test.children[0]) != match(db, id, test.children[1]);
    case Test::Not: return !match(db, id, test.children[0]);
    }
    return false;
}

bool matchAll(const Database& db, uint32_t id, const std::vector<Test>& tests)
{
    for (const Test& t : tests)
        if (!match(db, id, t))
            return false;
    return true;
}

}  // namespace

std::vector<tvdsName> filterEntities(Database& db, const std::vector<tvdsName>& names, const tvResbuf* filter,
                                     bool* badFilter)
{
    *badFilter = false;
    std::vector<Test> tests;
    try {
        Parser parser(filter);
        tests = parser.sequence("", 0);
    } catch (const BadFilter&) {
        *badFilter = true;
        setErrno(TV_ERRNO_BAD_FILTER);
        return {};
    }
    std::vector<tvdsName> kept;
    kept.reserve(names.size());
    for (const tvdsName& name : names) {
        uint32_t id = db.idOf(name);
        if (!id || db.isErased(id) || db.object(id).cls != ObjClass::Entity)
            continue;
        if (matchAll(db, id, tests))
            kept.push_back(name);
    }
    return kept;
}

}  // namespace tvplat
