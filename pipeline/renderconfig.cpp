// The render configuration record and the driver set-up it drives. The
// record is built in memory only; readRenderConfig checks it as it would
// check a stored copy before it reads the texts back.
#include "pipeline/renderconfig.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "output/outputdriver.h"
#include "pipeline/rendercommand.h"
#include "shell/msgprint.h"
#include "shell/report.h"

namespace {

// Keeps one fixed-layout byte record of the output configuration and opens the drivers that go
// with it. renderConfigInit rebuilds the record, opens the display, hard-copy and file drivers in
// turn, and lets reopenDevices pick the current destination from what opened. The opened drivers
// and their device descriptions live in the shared outputDrivers() state, the destination flags in
// outputData. The record in memory and a copy from a file are read back through the same check and
// the same code.
constexpr std::uint16_t checksumSeed = 0xBEAD;
constexpr std::size_t configTextChars = configTextSize - 1;
// The information dialog's release line.
constexpr int firstYear = 2024;
constexpr int lastYear = 2026;
constexpr int releaseMonth = 12;
constexpr int releaseDay = 28;
constexpr int releaseYear = 2026;
constexpr int buildNumber = 17;

// Declared ahead because the initialiser of record calls it.
RenderConfigRecord builtRecord();
// The record holds its defaults from the start; renderConfigInit builds it
// again from the module's settings.
RenderConfigRecord record = builtRecord();
// Turned on by both renderConfigInit and selectDisplayDriver; only setRenderConfigViewportBits can
// turn it off.
bool viewportBits = false;
// This and the next setting wait here until renderConfigInit copies them into the record; the
// getters read the record, so a change shows only after that build.
bool textScreenSetting = false;
bool renderTimeDescribeSetting = false;
bool choice = true;
std::int16_t displayIndex = 0;
std::int16_t hardcopyIndex = 1;

// Low byte first whatever the host's byte order, so the record's bytes and checksum are the same
// everywhere: 1730 (0x06C2) is stored as C2 06.
void put16(unsigned char* at, unsigned v)
{
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
}

unsigned get16(const unsigned char* at) { return static_cast<unsigned>(at[0] | at[1] << 8); }

// A text of the record, cut to the dialog's length.
void copyCut(char* out, const char* text, std::size_t limit)
{
    // Both bounds are tested before text[n] is read, so a field that fills its space without a
    // terminator is not read past its end. The output needs room for configTextSize bytes.
    std::size_t n = 0;
    while (n < configTextChars && n < limit && text[n] != '\0')
        ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Null for an index outside the table, negative ones included; the callers then fall back to a
// fixed driver or an empty name.
const OutputDriverEntry* row(const OutputDriverEntry* table, std::int16_t count, std::int16_t index)
{
    return index >= 0 && index < count ? &table[index] : nullptr;
}

// Uses only constants and its own arguments, so it can run while statics are still being
// initialised.
RenderConfigRecord builtRecord()
{
    RenderConfigRecord r;
    renderConfigBuild(&r, false, false);
    return r;
}

}  // namespace

std::uint16_t configChecksum(const unsigned char* bytes, std::size_t count)
{
    std::uint16_t x = checksumSeed;
    for (std::size_t i = 0; i < count; ++i) {
        // The byte is widened with its sign, so 0xFF enters as 0xFFFF and flips the high bits as
        // well.
        auto extended = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(bytes[i])));
        // Rotation keeps all 16 bits in play and makes the result depend on byte order. For a
        // single byte 0x01 the seed 0xBEAD turns into 0xD5B7, and XOR with 0x0008 gives 0xD5BF.
        x = static_cast<std::uint16_t>(x << 5 | x >> 11);
        x ^= static_cast<std::uint16_t>(extended << 3);
    }
    return x;
}

void renderConfigBuild(RenderConfigRecord* r, bool textScreen, bool renderTimeDescribe)
{
    // Clearing everything first leaves the descriptions and option texts empty and gives the gaps
    // between fields a fixed value, which matters because the checksum covers them too.
    std::memset(r->bytes, 0, sizeof r->bytes);
    std::memcpy(r->bytes + configHeader, renderConfigHeader, sizeof renderConfigHeader);
    r->bytes[configLetter] = renderConfigLetter;
    put16(r->bytes + configVersion, renderConfigVersion);
    put16(r->bytes + configDisplayIndex, 0);
    put16(r->bytes + configHardcopyIndex, 1);
    put16(r->bytes + configOne, 1);
    put16(r->bytes + configTextScreen, textScreen ? 1 : 0);
    put16(r->bytes + configRenderTimeDescribe, renderTimeDescribe ? 1 : 0);
    // Must stay last: it sums the 1730 bytes before it, so a field written afterwards would make
    // renderConfigAccepted refuse the record.
    put16(r->bytes + configChecksumWord, configChecksum(r->bytes, renderConfigChecked));
}

const RenderConfigRecord& renderConfig() { return record; }

bool renderConfigAccepted(const unsigned char* bytes, std::size_t size)
{
    // The size comes first because the later tests read at fixed offsets up to the last two bytes.
    if (bytes == nullptr || size < renderConfigSize)
        return false;
    if (std::memcmp(bytes + configHeader, renderConfigHeader, sizeof renderConfigHeader) != 0)
        return false;
    if (configChecksum(bytes, renderConfigChecked) != get16(bytes + configChecksumWord))
        return false;
    return bytes[configLetter] == renderConfigLetter && get16(bytes + configVersion) == renderConfigVersion;
}

// The order matters. The record is built before the drivers open because they are handed its
// option texts, and reopenDevices comes last because it compares the three drivers the calls
// before it stored.
void renderConfigInit()
{
    installConfiguredDriver();
    viewportBits = true;
    setDisplayIsConfiguredHost(true);
    renderConfigBuild(&record, textScreenSetting, renderTimeDescribeSetting);
    displayIndex = 0;
    hardcopyIndex = 1;
    outputData.keepRenderConfig = 0;
    selectDisplayDriver();
    selectHardcopyDriver();
    rememberViewportDevice();
    reopenDevices();
}

// Opens the driver at displayIndex, or configuredDisplayDriver when the index has no row, and
// makes the result the display's driver and device description.
void selectDisplayDriver()
{
    OutputDriverState& s = outputDrivers();
    viewportBits = true;
    outputData.outputToDevice = 0;
    outputData.outputToFile = 0;
    const OutputDriverEntry* entry = row(displayDriverTable, displayDriverCount, displayIndex);
    OutputDriverFn fn = entry != nullptr ? entry->entry : configuredDisplayDriver;
    setDisplayIsConfiguredHost(fn == configuredDisplayDriver);
    int opened = openOutputDriver(fn, reinterpret_cast<const char*>(record.bytes + configDisplayOptions));
    // The old description is released only when opening produced a different one; freeing a shared
    // one would leave currentDeviceDesc pointing at freed memory.
    if (s.displayDeviceDesc != nullptr && s.displayDeviceDesc != s.currentDeviceDesc)
        freeDeviceDesc(&s.displayDeviceDesc);
    s.displayOutputDriver = s.currentOutputDriver;
    s.displayDeviceDesc = s.currentDeviceDesc;
    // Reported only after the display slots are filled, so they match the current driver even on
    // failure.
    if (opened == 0)
        reportInternalError(msgGet(65, 41));
}

void selectHardcopyDriver()
{
    OutputDriverState& s = outputDrivers();
    // The device flag is up while the driver opens and goes down again once that has succeeded.
    outputData.outputToDevice = 1;
    outputData.outputToFile = 0;
    const OutputDriverEntry* entry = row(hardcopyDriverTable, hardcopyDriverCount, hardcopyIndex);
    OutputDriverFn fn = entry != nullptr ? entry->entry : nullRenderDriver;
    if (openOutputDriver(fn, reinterpret_cast<const char*>(record.bytes + configHardcopyOptions)) == 0) {
        msgPrint(65, 42);
        // A failed open is not fatal: the window slot gets the null driver, which reopenDevices
        // recognises as a destination that is not available.
        s.windowOutputDriver = nullRenderDriver;
        freeDeviceDesc(&s.windowDeviceDesc);
        return;
    }
    outputData.outputToDevice = 0;
    if (s.windowDeviceDesc != nullptr && s.windowDeviceDesc != s.currentDeviceDesc)
        freeDeviceDesc(&s.windowDeviceDesc);
    s.windowOutputDriver = s.currentOutputDriver;
    s.windowDeviceDesc = s.currentDeviceDesc;
}

// Fills the file slots with whatever driver and description are current after the file set-up, so
// the copies must follow both calls.
void rememberViewportDevice()
{
    OutputDriverState& s = outputDrivers();
    installFileDriver();
    fileOutputSetup();
    s.fileOutputDriver = s.currentOutputDriver;
    s.fileDeviceDesc = s.currentDeviceDesc;
}

void reopenDevices()
{
    const OutputDriverState& s = outputDrivers();
    bool d = s.displayOutputDriver == nullRenderDriver;
    bool w = s.windowOutputDriver == nullRenderDriver;
    bool f = s.fileOutputDriver == nullRenderDriver;
    // With exactly one of display and window usable, that one is taken. With both or neither, the
    // flags in outputData decide.
    if (!d && w)
        resetOutputDriver();
    else if (d && !w)
        selectWindowDestination();
    else if (outputData.outputToDevice == 0)
        resetOutputDriver();
    else if (outputData.outputToFile != 0)
        selectFileDestination();
    else
        selectWindowDestination();
    // False exactly when at least two of the three drivers are the null driver. With d and f null
    // only the window remains and there is nothing to choose; with f alone null, display and
    // window still leave a choice.
    choice = !((d || w) && (f || (d && w)));
}

bool renderConfigViewportBits() { return viewportBits; }

void setRenderConfigViewportBits(bool set) { viewportBits = set; }

bool renderConfigTextScreen() { return get16(record.bytes + configTextScreen) != 0; }

bool renderConfigRenderTimeDescribe() { return get16(record.bytes + configRenderTimeDescribe) != 0; }

void setRenderConfigSwitches(bool textScreen, bool renderTimeDescribe)
{
    textScreenSetting = textScreen;
    renderTimeDescribeSetting = renderTimeDescribe;
}

bool destinationChoice() { return choice; }

void setDestinationChoice(bool c) { choice = c; }

std::int16_t displayDriverIndex() { return displayIndex; }

std::int16_t hardcopyDriverIndex() { return hardcopyIndex; }

void readRenderConfigFrom(const unsigned char* bytes, std::size_t size, char* displayName, char* hardcopyName,
                          char* displayDescription, char* hardcopyDescription)
{
    if (!renderConfigAccepted(bytes, size))
        reportInternalError(msgGet(65, 54));
    // Read as signed, so a stored 0xFFFF becomes -1 and row refuses it.
    auto index = [bytes](std::size_t at) { return static_cast<std::int16_t>(get16(bytes + at)); };
    const OutputDriverEntry* display = row(displayDriverTable, displayDriverCount, index(configDisplayIndex));
    const OutputDriverEntry* hardcopy = row(hardcopyDriverTable, hardcopyDriverCount, index(configHardcopyIndex));
    copyCut(displayName, display != nullptr ? msgGet(0, display->code) : "", configTextChars);
    copyCut(hardcopyName, hardcopy != nullptr ? msgGet(0, hardcopy->code) : "", configTextChars);
    // The limit is the distance to the next field, 380 - 120 = 260 bytes; the 59 characters of a
    // dialog text cut in first.
    copyCut(displayDescription,
            reinterpret_cast<const char*>(bytes + configDisplayDescription),
            configDisplayOptions - configDisplayDescription);
    copyCut(hardcopyDescription,
            reinterpret_cast<const char*>(bytes + configHardcopyDescription),
            configHardcopyOptions - configHardcopyDescription);
}

void readRenderConfig(char* displayName, char* hardcopyName, char* displayDescription, char* hardcopyDescription)
{
    readRenderConfigFrom(
        record.bytes, sizeof record.bytes, displayName, hardcopyName, displayDescription, hardcopyDescription);
}

int readStoredRenderConfig(const char* path, char* displayName, char* hardcopyName, char* displayDescription,
                           char* hardcopyDescription)
{
    // Cleared before the file is tried, so the early return leaves four valid empty texts.
    displayName[0] = hardcopyName[0] = displayDescription[0] = hardcopyDescription[0] = '\0';
    std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        printAlert(msgGet(65, 55));
        return 0;
    }
    unsigned char bytes[renderConfigSize];
    std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    // Closed before the check, which may report an internal error. A short file gives n below
    // renderConfigSize and is refused there; bytes beyond that size are not read.
    std::fclose(f);
    readRenderConfigFrom(bytes, n, displayName, hardcopyName, displayDescription, hardcopyDescription);
    return 1;
}

void renderHeaderInit(char (*texts)[configTextSize])
{
    for (int i = 0; i < 7; ++i)
        texts[i][0] = '\0';
    copyCut(texts[0], renderConfigHeader, configTextChars);
    std::string years = formatText("%s %d-%d", std::string(msgGet(49, 1)), firstYear, lastYear);
    copyCut(texts[1], years.c_str(), configTextChars);
    // Build 17 is printed as #017, followed by month, day and year run together.
    std::string release = formatText("%s - %02d/%02d/%4d - #%03d-%02d%02d%04d",
                                     std::string(msgGet(49, 2)),
                                     releaseMonth,
                                     releaseDay,
                                     releaseYear,
                                     buildNumber,
                                     releaseMonth,
                                     releaseDay,
                                     releaseYear);
    copyCut(texts[2], release.c_str(), configTextChars);
    // readRenderConfig takes both names before both descriptions, hence 3, 5, 4, 6: in the
    // dialog's order each name is directly followed by its own description.
    readRenderConfig(texts[3], texts[5], texts[4], texts[6]);
}
