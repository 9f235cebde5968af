// What the host's commands share: the answers a command takes in order,
// how an answer reads as a keyword, a number, a point or entities, and
// the commands of each file. Not part of the interface.
#pragma once

#include <string>
#include <vector>

#include "tv/tvcore.h"

namespace tvplat {

// The answers of one command, taken in order. Running out of answers is
// Enter, except for a command that waits: its question then stays open
// (see commandWaits) until the next tvedCommand answers it.
class Answers {
public:
    Answers(const tvResbuf* first, bool mayWait) : next_(first), mayWait_(mayWait) {}
    // The next answer, or null (Enter) when there is none.
    const tvResbuf* take()
    {
        const tvResbuf* item = next_;
        if (item)
            next_ = item->next;
        return item;
    }
    // The next answer of a question that waits for one: null and the
    // command left waiting when there is none and the caller may wait.
    const tvResbuf* await()
    {
        if (!next_ && mayWait_)
            waiting_ = true;
        return take();
    }
    bool waiting() const { return waiting_; }
    bool empty() const { return next_ == nullptr; }

private:
    const tvResbuf* next_;
    bool mayWait_;
    bool waiting_ = false;
};

// What a command answers while one of its questions waits for an answer:
// the processor keeps the answers given so far and runs the command
// again, from the start, with the answers of the next tvedCommand added.
// Commands that wait change nothing until their last answer.
constexpr int commandWaits = 1;

// The keyword an answer gives, upper-cased and without the "_" of a global
// keyword; "" for Enter or an answer that is not a text.
std::string keywordOf(const tvResbuf* answer);
// A keyword matches its full name or any abbreviation of at least the
// given length.
bool isKeyword(const std::string& word, const char* keyword, size_t shortest = 1);
// Prints why the command refuses an answer; TV_ERROR with ERRNO.
int refuse(const char* command, const std::string& answer);
bool isEnter(const tvResbuf* answer);
// A number: a real, an integer or a text that is one number.
bool numberOf(const tvResbuf* answer, double* value);
// A point: 2D or 3D, or a text "x,y[,z]".
bool pointOf(const tvResbuf* answer, double p[3]);
std::string textOf(const tvResbuf* answer);
// The entities of an answer: a selection set, an entity name or a handle.
std::vector<tvdsName> entitiesOf(const tvResbuf* answer, bool* valid);
// Names separated by commas.
std::vector<std::string> nameList(const std::string& text);

// The commands of the other files.
int styleCommand(Answers& answers);
int viewCommand(Answers& answers);
int dviewCommand(Answers& answers);
int ucsCommand(Answers& answers);
int copyCommand(Answers& answers);
int moveCommand(Answers& answers);
int rotateCommand(Answers& answers);
int scaleCommand(Answers& answers);
int mirrorCommand(Answers& answers);
int uCommand(Answers& answers);
// Takes back the last count groups of the current drawing.
int undoBack(int count);

}  // namespace tvplat
