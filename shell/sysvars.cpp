// Saving and restoring host variables; host environment settings.
#include "shell/sysvars.h"

#include <string>
#include <strings.h>

#include "shell/programnames.h"
#include "shell/report.h"
#include "tv/tved.h"
#include "tv/tvut.h"

// The new value is set even when the old one could not be read; the answer is then null, which
// sysvarRestore accepts. Otherwise sysvarRestore must get the answer, as it releases it.
tvResbuf* sysvarSetInt(const char* name, int value)
{
    tvResbuf* saved = tvutNewRb(TVT_NONE);
    if (saved != nullptr && tvedGetVar(name, saved) != TV_NORMAL) {
        tvutRelRb(saved);
        saved = nullptr;
    }
    tvResbuf set{};
    set.code = TVT_SHORT;
    // The value has to fit 16 bits: 40000 would arrive as -25536.
    set.value.i16 = static_cast<std::int16_t>(value);
    tvedSetVar(name, &set);
    return saved;
}

int sysvarRestore(const char* name, tvResbuf* saved)
{
    if (saved == nullptr)
        return TV_NORMAL;
    int status = tvedSetVar(name, saved);
    tvutRelRb(saved);
    if (status != TV_NORMAL)
        rcCheck(status);
    return status;
}

int sysvarShort(const char* name, int fallback)
{
    tvResbuf value{};
    if (tvedGetVar(name, &value) != TV_NORMAL)
        return fallback;
    if (value.code == TVT_SHORT)
        return value.value.i16;
    if (value.code == TVT_LONG)
        return static_cast<int>(value.value.i64);
    if (value.code == TVT_STR)
        tvrl_free(value.value.text);
    return fallback;
}

const char* getHostEnv(const char* name)
{
    static int mainProduct = -1;
    static std::string value;
    if (name == nullptr)
        return nullptr;
    // Decided once, on the first call; before initProgramNames the default name answers and counts
    // as the main product.
    if (mainProduct < 0)
        mainProduct = strcasecmp(programName(), "TVRL") == 0 ? 1 : 0;
    const char* asked = (mainProduct == 0 && strcasecmp(name, "TVRL") == 0) ? "Support" : name;
    char buffer[4096];
    if (tvedGetEnv(asked, buffer, sizeof buffer) != TV_NORMAL || buffer[0] == '\0')
        return nullptr;
    // The text lives in a static string, so the answer holds only until the next successful call.
    value = buffer;
    return value.c_str();
}
