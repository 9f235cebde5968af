// Materials as a user meets them in tvrl: FINISH's refusal in paper space,
// a drawing's older shader inserts becoming materials when it is prepared,
// and a mapped face whose mapping points follow a MOVE.
#include <gtest/gtest.h>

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
