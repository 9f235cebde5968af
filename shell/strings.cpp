// Code-page classes and their lead-byte ranges.
#include "shell/strings.h"

#include <strings.h>

#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// -1 means not read yet, 0 single-byte, 1 to 4 a class from codePages.
int kept = -1;

struct CodePageName {
    const char* name;
    int cls;
};
const CodePageName codePages[] = {
    {"dos932", 1},
    {"ANSI_932", 1},
    {"big5", 2},
    {"gb2312", 2},
    {"ANSI_950", 2},
    {"ANSI_936", 2},
    {"johab", 3},
    {"ANSI_1361", 3},
    {"ksc5601", 4},
    {"ANSI_949", 4},
};

}  // namespace

int codePageClass()
{
    if (kept >= 0)
        return kept;
    // Stored before the query, so that a failed query or an unlisted page also counts as read and
    // the host is not asked for each character.
    kept = 0;
    tvResbuf value{};
    if (tvedGetVar("syscodepage", &value) == TV_NORMAL && value.code == TVT_STR) {
        if (value.value.text != nullptr)
            for (const CodePageName& cp : codePages)
                if (strcasecmp(value.value.text, cp.name) == 0) {
                    kept = cp.cls;
                    break;
                }
        tvrl_free(value.value.text);
    }
    return kept;
}

void codePageClassReset() { kept = -1; }

// Only meaningful for the first byte of a character, since a second byte can fall in the same
// ranges; text must be walked from its start.
bool isLeadByte(unsigned char b)
{
    switch (codePageClass()) {
    case 1: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 2: return b >= 0xA1 && b <= 0xFE;
    case 3: return b >= 0x84 && b <= 0xD3;
    case 4: return b >= 0xB0 && b <= 0xFB;
    default: return false;
    }
}

void strUpperMb(char* text)
{
    if (text == nullptr)
        return;
    for (char* p = text; *p != '\0'; ++p) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            // A lead byte just before the terminator has no second byte.
            if (p[1] == '\0')
                break;
            // Steps onto the second byte, and the loop then moves past it. In class 1 the pair
            // 0x83 0x61 stays whole, although 0x61 alone is a lower-case "a".
            ++p;
            continue;
        }
        *p = static_cast<char>(tvutToUpper(static_cast<unsigned char>(*p)));
    }
}

char* findChar(char* text, char character)
{
    if (text == nullptr || character == '\0')
        return nullptr;
    for (char* p = text; *p != '\0'; ++p)
        if (*p == character)
            return p;
    return nullptr;
}

const char* findChar(const char* text, char character) { return findChar(const_cast<char*>(text), character); }
