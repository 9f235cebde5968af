// The user's input: answers of the running command line, then the next
// lines of the input, as the input calls ask for them. What an input call
// takes is shown after its prompt, as a transcript of a typed session
// shows it.
#include <cstring>
#include <deque>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "tv/tved.h"
#include "tv/tvhost.h"

namespace {

std::deque<std::string> answers;
tvhost::LineSource source;

bool nextAnswer(std::string* answer)
{
    if (!answers.empty()) {
        *answer = answers.front();
        answers.pop_front();
        return true;
    }
    return source && source(answer);
}

}  // namespace

void tvhost::setLineSource(LineSource newSource)
{
    source = std::move(newSource);
}

void tvhost::queueAnswers(const std::vector<std::string>& more)
{
    answers.insert(answers.end(), more.begin(), more.end());
}

std::vector<std::string> tvhost::takeUnusedAnswers()
{
    std::vector<std::string> unused(answers.begin(), answers.end());
    answers.clear();
    return unused;
}

int tvedGetString(int spacesAllowed, const char* prompt, char* result, size_t size)
{
    if (!result || size == 0) {
        tvplat::setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    result[0] = '\0';
    if (prompt)
        tvplat::transcript(prompt);
    std::string answer;
    if (!nextAnswer(&answer)) {
        tvplat::transcript("*Cancel*\n");
        return TV_CANCEL;
    }
    if (!spacesAllowed) {
        // A blank ends the answer as Enter would; the rest is the next one.
        size_t blank = answer.find_first_of(" \t");
        if (blank != std::string::npos) {
            std::string rest = answer.substr(answer.find_first_not_of(" \t", blank) == std::string::npos
                                                 ? answer.size()
                                                 : answer.find_first_not_of(" \t", blank));
            answer.erase(blank);
            if (!rest.empty())
                answers.push_front(rest);
        }
    }
    tvplat::transcript(answer + "\n");
    size_t n = std::min(answer.size(), size - 1);
    std::memcpy(result, answer.data(), n);
    result[n] = '\0';
    return TV_NORMAL;
}
