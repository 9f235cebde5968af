// The render configuration: which driver serves the viewport (the display
// driver) and which the render window (the hard-copy driver), each with an
// option text, and two switches of the output stage, kept as one
// fixed-format record with a checksum. Built once per module session at
// the first drawing load; building it opens the drivers and chooses the
// current destination.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t renderConfigSize = 1732;
// The checksum covers the bytes before it.
inline constexpr std::size_t renderConfigChecked = 1730;

enum RenderConfigOffset : std::size_t {
    configHeader = 0,  // "RX4_RENDER" and its terminator
    configLetter = 32,
    configVersion = 34,
    configDisplayIndex = 36,
    configDisplayDescription = 120,
    configDisplayOptions = 380,
    configHardcopyIndex = 880,
    configHardcopyDescription = 964,
    configHardcopyOptions = 1224,
    configOne = 1724,
    configTextScreen = 1726,
    configRenderTimeDescribe = 1728,
    configChecksumWord = 1730,
};
inline constexpr char renderConfigHeader[] = "RX4_RENDER";
inline constexpr unsigned char renderConfigLetter = 'I';
inline constexpr std::uint16_t renderConfigVersion = 6;

struct RenderConfigRecord {
    unsigned char bytes[renderConfigSize];
};

// x := rotate-left-16(x, 5) XOR (sign-extended byte << 3), from 0xBEAD.
std::uint16_t configChecksum(const unsigned char* bytes, std::size_t count);

// A record with its defaults: display index 0 (the host display), hard-copy
// index 1 (the render window), the two switches, and the checksum.
void renderConfigBuild(RenderConfigRecord* record, bool textScreen, bool renderTimeDescribe);
const RenderConfigRecord& renderConfig();

// A stored copy is accepted only when it is whole (1732 bytes at least)
// and its header, checksum, letter and version match.
bool renderConfigAccepted(const unsigned char* bytes, std::size_t size);

void renderConfigInit();
void selectDisplayDriver();
void selectHardcopyDriver();
void rememberViewportDevice();
void reopenDevices();

// Configuration-state bits 0x20 and 0x40 both set: the display is being
// opened (renderViewSetup describes the viewport then).
bool renderConfigViewportBits();
void setRenderConfigViewportBits(bool set);
// The output stage's switches as the record holds them.
bool renderConfigTextScreen();
bool renderConfigRenderTimeDescribe();
// The module's settings that the next build takes the two switches from.
void setRenderConfigSwitches(bool textScreen, bool renderTimeDescribe);
// 0 when the configuration leaves no destination to choose.
bool destinationChoice();
void setDestinationChoice(bool choice);
std::int16_t displayDriverIndex();
std::int16_t hardcopyDriverIndex();

// Four texts of at most 59 characters and a terminator: the display
// driver's name, the hard-copy driver's, and their descriptions. A
// damaged record is an internal error (65/54).
inline constexpr std::size_t configTextSize = 60;
void readRenderConfig(char* displayName, char* hardcopyName, char* displayDescription, char* hardcopyDescription);
// The same from a copy of the record (any bytes).
void readRenderConfigFrom(const unsigned char* bytes, std::size_t size, char* displayName, char* hardcopyName,
                          char* displayDescription, char* hardcopyDescription);
// The same from a stored copy in a file: 1 when read; a file that cannot
// be opened shows alert 65/55 and leaves the four texts empty (0).
int readStoredRenderConfig(const char* path, char* displayName, char* hardcopyName, char* displayDescription,
                           char* hardcopyDescription);
// Seven texts of 60 bytes for the program information dialog.
void renderHeaderInit(char (*texts)[configTextSize]);
