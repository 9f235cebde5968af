/*
 * Looks a word up in one half of a two-language keyword list. The word's leading underscore picks
 * the half, the other half is cut away, and the rest is compared keyword by keyword on upper-case
 * copies.
 */
#include "shell/keywords.h"

#include <string>

#include "shell/strings.h"

namespace {

std::string upper(std::string text)
{
    strUpperMb(text.data());
    return text;
}

}  // namespace

int keywordIndex(const char* list, const char* word, int count)
{
    if (list == nullptr || word == nullptr)
        return count;
    std::string wanted = word;
    std::string keywords = list;
    std::size_t underscore = keywords.find('_');
    if (!wanted.empty() && wanted[0] == '_') {
        wanted.erase(0, 1);
        if (underscore == std::string::npos)
            return count;
        // With "Always Off_ALWAYS OFF" and the word "_off", "ALWAYS OFF" remains and the answer is
        // 1.
        keywords.erase(0, underscore + 1);
    } else if (underscore != std::string::npos) {
        keywords.erase(underscore);
    }
    wanted = upper(wanted);
    int position = 0;
    std::size_t at = 0;
    while (position < count) {
        at = keywords.find_first_not_of(' ', at);
        if (at == std::string::npos)
            break;
        std::size_t end = keywords.find(' ', at);
        std::string keyword = keywords.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (upper(keyword) == wanted)
            return position;
        ++position;
        // After the last keyword this is npos; the next search then finds nothing and the loop
        // ends.
        at = end;
    }
    return count;
}
