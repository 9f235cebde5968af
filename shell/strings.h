// Character helpers that respect the host's double-byte code pages: the
// code-page class is read once from "syscodepage", and upper-casing leaves
// both bytes of a double-byte character as they are.
#pragma once

int codePageClass();
// Forgets the class, so that the next call reads the code page again.
void codePageClassReset();
bool isLeadByte(unsigned char byte);
void strUpperMb(char* text);
// First occurrence of the character in the text (never the terminator).
char* findChar(char* text, char character);
const char* findChar(const char* text, char character);
