// Program names, kept in module memory from start-up to unload. Before
// start-up and after unload the fixed names still answer, so that an
// internal error at any time can name the module.
#include "shell/programnames.h"

#include <string>

#include "shell/memory.h"
#include "tv/tved.h"

namespace {

constexpr const char* defaultProgram = "tvrl";
constexpr const char* defaultProduct = "Tavrel";
constexpr const char* fixedBase = "render";
constexpr const char* fixedDisplay = "Render";

char* program = nullptr;
char* product = nullptr;
char* helpFile = nullptr;
char* base = nullptr;
char* display = nullptr;

// The text value of a host variable, or the default when it is not a
// non-empty text.
char* textVariable(const char* name, const char* fallback)
{
    tvResbuf value{};
    std::string text = fallback;
    if (tvedGetVar(name, &value) == TV_NORMAL && value.code == TVT_STR) {
        if (value.value.text != nullptr && value.value.text[0] != '\0')
            text = value.value.text;
        tvrl_free(value.value.text);
    }
    return rendStrDup(text.c_str());
}

}  // namespace

void initProgramNames()
{
    freeProgramNames();
    program = textVariable("PROGRAM", defaultProgram);
    product = textVariable("PRODUCT", defaultProduct);
    helpFile = rendStrDup((std::string(program) + ".hlp").c_str());
    base = rendStrDup(fixedBase);
    display = rendStrDup(fixedDisplay);
}

void freeProgramNames()
{
    rendFreeNull(&program);
    rendFreeNull(&product);
    rendFreeNull(&helpFile);
    rendFreeNull(&base);
    rendFreeNull(&display);
}

const char* programName() { return program != nullptr ? program : defaultProgram; }
const char* productName() { return product != nullptr ? product : defaultProduct; }
const char* helpFileName() { return helpFile != nullptr ? helpFile : "tvrl.hlp"; }
const char* baseName() { return base != nullptr ? base : fixedBase; }
const char* displayName() { return display != nullptr ? display : fixedDisplay; }
