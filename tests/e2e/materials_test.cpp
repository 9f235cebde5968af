// Materials as a user meets them in tvrl: FINISH's refusal in paper space,
// a drawing's older shader inserts becoming materials when it is prepared,
// a mapped face whose mapping points follow a MOVE, and what SHOWMAT tells
// of colours, layers, entities and picks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "install.h"

namespace {

std::string attrib(const char* handle, const char* tag, const std::string& value)
{
    return std::string("\n    ((0 . \"ATTRIB\") (5 . \"") + handle +
           "\") (8 . \"0\") (10 0.0 0.0 0.0) (40 . 0.2) (1 . \"" + value + "\") (2 . \"" + tag + "\") (70 . 0))";
}

// An older shader insert of Brass, bound to colour 7, with Ka 0.5, a blank
// Kd and roughness 0.0005 in its attribute lists; and a face at the
// origin whose mapping stores the unit points.
std::string olderDrawing()
{
    std::string entities =
        "\n  ((0 . \"INSERT\") (5 . \"2A\") (8 . \"0\") (66 . 1) (2 . \"RM_SDB\") (10 0.0 0.0 0.0)"
        " (41 . 1.0) (42 . 1.0) (43 . 1.0)\n   (sub" +
        attrib("2B", "NAME", "Brass") + attrib("2C", "TVRLCOLOR", "7") + attrib("2D", "COLOR", "0.8,0.6,0.2") +
        attrib("2E", "OPACITY", "1.0,1.0,1.0") + attrib("2F", "SURFACE", R"((\"nullsurf\" \"\"))") +
        attrib("30", "SURF1", R"((11 \"Ka\" \"0.5\")(11 \"Kd\" \"\"))") +
        attrib("31", "SURF2", R"((11 \"roughness\" \"0.0005\"))") +
        "\n    ((0 . \"SEQEND\") (5 . \"32\") (8 . \"0\"))))" +
        "\n  ((0 . \"3DFACE\") (5 . \"40\") (8 . \"0\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (12 1.0 1.0 0.0)"
        " (13 1.0 1.0 0.0)\n   (-3 (\"LMV_ENTITY_MATERIAL\" (1002 . \"{\") (1000 . \"\") (1002 . \"{\") (1002 . \"}\")"
        " (1002 . \"{\") (1002 . \"}\") (1002 . \"{\") (1002 . \"}\") (1011 0.0 0.0 0.0) (1011 1.0 0.0 0.0)"
        " (1011 0.0 1.0 0.0) (1011 0.0 0.0 1.0) (1002 . \"}\"))))";
    return "(tvdrawing 1\n (header\n  (CLAYER . \"0\"))\n (tables\n  (LAYER\n   ((5 . \"10\") (2 . \"0\") (62 . 7)"
           " (70 . 0)))\n  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0)"
           " (50 . 0.0) (70 . 0)))\n  (APPID\n   ((5 . \"14\") (2 . \"LMV_ENTITY_MATERIAL\"))))"
           "\n (blocks\n  (block ((5 . \"20\") (2 . \"RM_SDB\") (10 0.0 0.0 0.0) (70 . 2))))\n (entities" +
           entities + ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

// Two older shader inserts become Brass (bound to colour 7) and Steel
// (bound to colour 1); layer L9 and the face 41 are attached to Steel; the
// face 40 takes its layer's colour 7; the face 42 on L9 has colour 3; the
// face 45 of block B (colour 3, layer 0) is inside the insert 44, which
// is attached to Steel.
std::string showmatDrawing()
{
    const std::string finish = " (-3 (\"LMV_FINISH\" (1002 . \"{\") (1070 . 0) (1005 . \"50\") (1002 . \"}\")))";
    auto shader = [](const char* handle, const char* name, const char* colour, int first) {
        auto h = [first](int k) {
            char text[8];
            std::snprintf(text, sizeof text, "%X", first + k);
            return std::string(text);
        };
        return std::string("\n  ((0 . \"INSERT\") (5 . \"") + handle +
               "\") (8 . \"0\") (66 . 1) (2 . \"RM_SDB\") (10 0.0 0.0 0.0) (41 . 1.0) (42 . 1.0) (43 . 1.0)\n   (sub" +
               attrib(h(0).c_str(), "NAME", name) + attrib(h(1).c_str(), "TVRLCOLOR", colour) +
               attrib(h(2).c_str(), "COLOR", "0.8,0.6,0.2") + attrib(h(3).c_str(), "OPACITY", "1.0,1.0,1.0") +
               attrib(h(4).c_str(), "SURFACE", R"((\"nullsurf\" \"\"))") +
               attrib(h(5).c_str(), "SURF1", R"((11 \"Ka\" \"0.5\"))") +
               attrib(h(6).c_str(), "SURF2", R"((11 \"roughness\" \"0.0005\"))") + "\n    ((0 . \"SEQEND\") (5 . \"" +
               h(7) + "\") (8 . \"0\"))))";
    };
    auto face = [](const char* handle, const char* layer, const char* more) {
        return std::string("\n  ((0 . \"3DFACE\") (5 . \"") + handle + "\") (8 . \"" + layer +
               "\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (12 1.0 1.0 0.0) (13 1.0 1.0 0.0)" + more + ")";
    };
    std::string entities = shader("2A", "Brass", "7", 0x2B) + shader("50", "Steel", "1", 0x51) + face("40", "0", "") +
                           face("41", "0", finish.c_str()) + face("42", "L9", " (62 . 3)") +
                           "\n  ((0 . \"INSERT\") (5 . \"44\") (2 . \"B\") (8 . \"0\") (10 5.0 0.0 0.0)" + finish + ")";
    return "(tvdrawing 1\n (header\n  (CLAYER . \"0\"))\n (tables\n  (APPID\n   ((5 . \"14\") (2 . \"LMV_FINISH\")))"
           "\n  (LAYER\n   ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0))\n   ((5 . \"11\") (2 . \"L9\") (62 . 5) (70 . "
           "0)" +
           finish +
           "))\n  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0)"
           " (50 . 0.0) (70 . 0))))"
           "\n (blocks\n  (block ((5 . \"20\") (2 . \"RM_SDB\") (10 0.0 0.0 0.0) (70 . 2)))\n  (block ((5 . \"21\")"
           " (2 . \"B\") (10 0.0 0.0 0.0) (70 . 0))" +
           face("45", "0", " (62 . 3)") + "))\n (entities" + entities +
           ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

// SHOWMAT in tvrl: what it prints and answers for a colour, a layer, an
// entity, a pick, a nested pick and a cancelled one, and the list the
// numbered entry gets.
TEST(Showmat, WhatAUserAndAProgramAreTold)
{
    Install install;
    std::string path = install.writeWork("showmat.tvds", showmatDrawing());
    struct Case {
        const char* line;
        const char* value;  // null: not looked at
        const char* told;   // null: nothing about a material
    };
    // T comes back as 1; a pick's answer is no value.
    const Case cases[] = {
        {"(c:showmat 7)", "1", "The material Brass is bound to the colour 7."},
        {"(c:showmat 3)", "1", nullptr},
        {"(c:showmat \"L9\")", "1", "The material Steel is attached to the layer L9."},
        {"(c:showmat \"0\")", "1", nullptr},
        {"(c:showmat (handent \"41\"))", "1", "The material Steel is attached to the object."},
        {"(c:showmat (handent \"40\"))", "1", "The material Brass is bound to the colour 7."},
        {"(c:showmat (handent \"42\"))", "1", "The material Steel is attached to the layer L9."},
        {"(progn (input '(pick \"41\")) (c:showmat))", nullptr, "The material Steel is attached to the object."},
        // Nothing of the face itself: its container's attachment.
        {"(progn (input '(npick \"45\" (\"44\"))) (c:showmat))",
         nullptr,
         "The material Steel is attached to the object."},
        {"(progn (input 'cancel) (c:showmat))", "*Cancel*", nullptr},
        // The list a nested pick gives, without and with its container.
        {"(c:showmat (list (handent \"41\") '(0.5 0.2 0.0) '((1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1))))",
         "1",
         "The material Steel is attached to the object."},
        {"(c:showmat (list (handent \"45\") '(5.5 0.2 0.0) '((1 0 0 5) (0 1 0 0) (0 0 1 0) (0 0 0 1))"
         " (list (handent \"44\"))))",
         "1",
         "The material Steel is attached to the object."},
        {"(apiEntryPoint 20 7)", "0", nullptr},
        {"(api-result)", "(1 \"Brass\")", nullptr},
        {"(apiEntryPoint 20 (handent \"41\"))", "0", nullptr},
        {"(api-result)", "(0 \"Steel\")", nullptr},
        {"(apiEntryPoint 20 \"L9\")", "0", nullptr},
        {"(api-result)", "(2 \"Steel\")", nullptr},
        // An entity that is gone: no entity, answered as code 3.
        {"(progn (setq gone (handent \"40\")) (entdel gone) (apiEntryPoint 20 gone))", "0", nullptr},
        {"(api-result)", "(3 \"*GLOBAL*\")", nullptr},
    };
    // The first call prepares the drawing and converts the inserts.
    std::vector<std::string> lines = {"(c:renderupdate)"};
    for (const Case& c : cases)
        lines.push_back(c.line);
    RunResult r = install.run({path}, lines);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.line(0).find("Converting the drawing's shader inserts into materials."), std::string::npos)
        << r.line(0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.line);
        const int n = static_cast<int>(i) + 1;
        const std::string out = r.line(n);
        if (c.value != nullptr) {
            EXPECT_EQ(r.value(n), c.value) << out;
        }
        if (c.told != nullptr) {
            std::size_t first = out.find(c.told);
            EXPECT_NE(first, std::string::npos) << out;
            EXPECT_EQ(out.find("The material", first + 1), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("material"), std::string::npos) << out;
        }
    }
}

TEST(Finish, InPaperSpaceItDoesNothing)
{
    Install install;
    RunResult r = install.run({},
                              {"(setvar \"TILEMODE\" 0)",
                               "(setvar \"CVPORT\" 1)",
                               "(c:finish \"N\")",
                               "(c:finish)",
                               "(dictsearch (namedobjdict) \"LMV_TCITABLE\")"});
    const char* refusal = "This command does not work in paper space.";
    EXPECT_EQ(r.value(2), "nil") << r.out;
    EXPECT_NE(r.line(2).find(refusal), std::string::npos);
    EXPECT_NE(r.line(3).find(refusal), std::string::npos);
    EXPECT_EQ(r.count(refusal), 2);
    EXPECT_FALSE(r.has("is not available"));
}

TEST(Finish, OlderShaderInsertsBecomeMaterials)
{
    Install install;
    std::string path = install.writeWork("older.tvds", olderDrawing());
    const std::string table = "(cdr (assoc -1 (dictsearch (namedobjdict) \"LMV_TCITABLE\")))";
    RunResult r = install.run({path},
                              {"(apiEntryPoint 18)",
                               "(entget (handent \"2A\") '(\"LMV_MATERIAL\"))",
                               "(entget (cdr (assoc -1 (dictsearch " + table + " \"7\"))) '(\"LMV_FINISH\"))",
                               "(dictsearch " + table + " \"8\")",
                               "(cdr (assoc 70 (entget (handent \"2B\"))))"});
    std::size_t converting = r.at("Converting the drawing's shader inserts into materials.");
    ASSERT_NE(converting, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Done.", converting), std::string::npos);
    // The insert had no record: one is made from its attributes and stored
    // on it (name, version, the note of a converted material; the ambient
    // layer of colour 0.8, 0.6, 0.2 and value Ka 0.5).
    EXPECT_NE(r.out.find("The material Brass cannot be read from the drawing"), std::string::npos);
    const std::string data = r.line(1);
    EXPECT_NE(data.find("(-3 (\"LMV_MATERIAL\" (1002 . \"{\") (1000 . \"Brass\") (1000 . \"2\")"), std::string::npos)
        << data;
    EXPECT_NE(data.find("(1002 . \"{\") (1002 . \"{\") (1010 0.8 0.6 0.2) (1002 . \"}\") (1040 . 0.5)"),
              std::string::npos)
        << data;
    // The shininess is 1 / the roughness field, 1 / max(0.0005, 0.001).
    EXPECT_NE(data.find("(1040 . 0.001) (1040 . 1.0)"), std::string::npos) << data;
    // Colour 7 names its insert; no other colour is bound; NAME is hidden.
    EXPECT_NE(r.line(2).find("(\"LMV_FINISH\" (1002 . \"{\") (1070 . 0) (1005 . \"2A\") (1002 . \"}\"))"),
              std::string::npos)
        << r.line(2);
    EXPECT_EQ(r.value(3), "nil");
    EXPECT_EQ(r.value(4), "1");
}

TEST(Finish, AMovedMappedFaceShowsItsNewPoints)
{
    Install install;
    std::string path = install.writeWork("older.tvds", olderDrawing());
    RunResult r = install.run({path},
                              {"(command \"_.MOVE\" (handent \"40\") \"\" '(0 0 0) '(10 0 0))",
                               "(entget (handent \"40\") '(\"LMV_ENTITY_MATERIAL\"))"});
    const std::string data = r.line(1);
    EXPECT_NE(data.find("(1011 10.0 0.0 0.0) (1011 11.0 0.0 0.0) (1011 10.0 1.0 0.0) (1011 10.0 0.0 1.0)"),
              std::string::npos)
        << data;
}

}  // namespace
