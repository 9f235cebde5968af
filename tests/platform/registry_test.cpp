// The registry and its file: values written by one run are read by the
// next, the file is a readable tree, access rights hold, and a damaged
// file is read as far as it can be.
#include <fstream>
#include <sstream>

#include "hostfixture.h"
#include "tv/tved.h"
#include "w32/windows.h"

#include <cstring>

namespace {

class RegistryTest : public HostTest {
protected:
    // A file that cannot be opened gives an empty string, so the searches in the caller fail with
    // a message and nothing else breaks.
    std::string fileText()
    {
        std::ifstream in(root / "profile" / "registry.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The size counts the terminating zero, so "value" is stored as 6 bytes. The status is returned
// unchecked because one caller expects a refusal.
LONG setText(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(
        key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
}

// Each failure comes back as a marker in angle brackets, so a failed comparison shows whether the
// key or the text was missing.
std::string queryText(HKEY parent, const char* path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[256];
    DWORD size = sizeof buffer, type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // The size is tested before it is used as an index, since size - 1 would wrap at 0. The last
    // byte must be zero because the buffer is then returned as a C string.
    if (status != ERROR_SUCCESS || type != REG_SZ || size == 0 || buffer[size - 1] != '\0')
        return "<no text>";
    return buffer;
}

TEST_F(RegistryTest, ValuesSurviveTheNextRun)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "Software\\Corvane\\Apps\\Commands",
                              0,
                              nullptr,
                              0,
                              KEY_ALL_ACCESS,
                              nullptr,
                              &key,
                              &disposition),
              ERROR_SUCCESS);
    // The key must not exist yet: this shows that the test starts from a registry without it.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(setText(key, "Render", "Render"), ERROR_SUCCESS);
    // The stored text is say "hi"\now. It holds both the quote that delimits texts in the file and
    // a backslash, so only correct escaping brings it back after the restart.
    ASSERT_EQ(setText(key, "Quote", "say \"hi\"\\now"), ERROR_SUCCESS);
    // Lowest byte first: 13, 0, 0, 0 is the number 13, which the file shows as dword:0000000d.
    BYTE word[4] = {13, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "Reasons", 0, REG_DWORD, word, 4), ERROR_SUCCESS);
    BYTE odd[3] = {'a', 0, 'b'};  // a text without its terminator keeps its bytes
    ASSERT_EQ(RegSetValueExA(key, "Odd", 0, REG_SZ, odd, 3), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The file is read while the host still runs, so the values must be on disk by the time the
    // key is closed.
    std::string text = fileText();
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Apps\\Commands]\n\"Render\"=\"Render\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Reasons\"=dword:0000000d"), std::string::npos);
    EXPECT_NE(text.find("\"Odd\"=hex(1):61,00,62"), std::string::npos);

    tvhost::stop();
    startHost();
    // The value was set as "Render" and is asked for as "render"; the next line changes the case
    // of the path instead. Both must find the same entries.
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Apps\\Commands", "render"), "Render");
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\corvane\\apps\\commands", "Quote"), "say \"hi\"\\now");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Apps\\Commands", 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE data[8];
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Odd", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[2], 'b');
    // The size is both input and output. The call before left 3 in it, too little for the four
    // bytes of a DWORD.
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "Reasons", nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(data[0], 13);
    // Values in the order they were first set.
    char name[32];
    DWORD nameSize = sizeof name;
    // Indexes count from 0: Render, Quote, Reasons, Odd. So 2 is "Reasons" and 4 lies past the
    // end.
    ASSERT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Reasons");
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 4, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsAndSizesAreKept)
{
    HKEY key = nullptr;
    // Opened for writing only, so the query through this handle is refused; further down, a handle
    // opened for reading refuses the write.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(setText(key, "v", "value"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "w", "x"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    char small[3];
    size = sizeof small;
    // Three bytes cannot hold "value" and its terminator. The call fails but reports the 6 bytes
    // needed, which a caller can use to try again.
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    RegCloseKey(key);
    // The variable still holds the closed handle, and no key was opened in between, so the second
    // close must be refused.
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A"), static_cast<LONG>(ERROR_ACCESS_DENIED));  // it has a subkey
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, DamagedFileIsReadAsFarAsItGoes)
{
    tvhost::stop();
    write("profile/registry.txt",
          "[HKEY_LOCAL_MACHINE\\K]\n\"good\"=\"yes\"\n\"bad\"=dword:zz\ngarbage\n"
          "[NOWHERE\\K]\n\"lost\"=\"no\"\n\"tail\"=\"unclosed\n[HKEY_LOCAL_MACHINE\\K]\n"
          "\"again\"=hex(3):01,0\n\"last\"=\"ok\"\n");
    startHost();
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "K", "good"), "yes");
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "K", "last"), "ok");
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "K", "bad"), "<no text>");
    EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, "K", "tail"), "<no text>");
    for (int line : {3, 4, 5, 6, 7, 9})
        EXPECT_NE(transcript.find("line " + std::to_string(line) + ":"), std::string::npos) << line << transcript;
}

TEST_F(RegistryTest, EnvironmentSettingsLiveInTheProfile)
{
    // Room for seven characters and the terminator, exactly "/maps/a". Cutting still returns
    // TV_NORMAL, so the status does not tell a caller that text was lost.
    char value[8];
    EXPECT_EQ(tvedGetEnv("LMVMAPS", value, sizeof value), TV_ERROR);
    ASSERT_EQ(tvedSetEnv("LMVMAPS", "/maps/a:/maps/b"), TV_NORMAL);
    ASSERT_EQ(tvedGetEnv("lmvmaps", value, sizeof value), TV_NORMAL);
    EXPECT_STREQ(value, "/maps/a");  // cut to fit
    tvhost::stop();
    startHost();
    char full[4096];
    ASSERT_EQ(tvedGetEnv("LMVMAPS", full, sizeof full), TV_NORMAL);
    EXPECT_STREQ(full, "/maps/a:/maps/b");
    ASSERT_EQ(tvedGetEnv("TempDirectory", full, sizeof full), TV_NORMAL);
    EXPECT_EQ(std::string(full), (root / "profile" / "temp").string());
}

}  // namespace
