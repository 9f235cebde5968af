// Checks of names and colours given to the argument forms. The name checks
// upper-case in place but never write outside the caller's text.
#pragma once

// A block or record name: cut to 8 characters, upper-cased; invalid when
// empty or holding one of the characters  " * + , . space / : ; < = > ? [ \ ] |
// (the second byte of a double-byte character is not looked at).
bool isValidName(char* name);
// A short name: cut to 17 characters, upper-cased; valid with 1 to 16.
bool normaliseShortName(char* name);
// Each component in 0..1, bounds included.
bool isValidColor(const double rgb[3]);
// Null, empty, or without any graphic character.
bool isBlankString(const char* text);
