// The tokenizers that split descriptor strings, option strings and argument
// texts. All of them work in place: separators after a token are overwritten
// with terminating zeros, and tokens point into the caller's text.
#pragma once

#include <cstdint>

// parseArgs never hands out more tokens than this; its token array needs one
// more entry for the null that follows the last token.
constexpr int32_t kMaxArgs = 32;

// Splits the text into at most 32 tokens at the separator characters (with
// nextToken's quoting rules). Answers 1 when fewer than the minimum were
// found, else 0.
int32_t parseArgs(char* text, int32_t minimum, const char* separators, int32_t* count, char* tokens[kMaxArgs + 1]);

// Splits into at most maximum tokens, stopping at the first empty or bad
// token, writes a null after the last and answers the count. The array needs
// maximum + 1 entries.
int32_t parseTokens(char* text, int32_t maximum, char** tokens, const char* separators);

// Skips separators and hands out the next token: a token that starts with a
// double quote runs to the closing quote (both quotes removed); inside an
// unquoted token a quoted part is kept whole. The first separator after the
// token becomes a terminator. Answers the position after the token (or the
// end of the text), and null when a quote is not closed. An empty token is
// handed out as null.
char* nextToken(char* text, char** token, const char* separators);

// Split at commas, blanks and tabs with nextArg, at most maximum tokens;
// getArgs writes a null after the last token (maximum + 1 entries), getArgsN
// does not. Both answer the count.
int32_t getArgs(char* text, int32_t maximum, char** tokens);
int32_t getArgsN(char* text, int32_t maximum, char** tokens);

// The next comma-, blank- or tab-separated token; a quoted token runs to its
// closing quote. Answers the position after a comma (or after blanks and one
// comma), and null at a line end, at the end of the text or for an unclosed
// quote. An empty token is handed out as null.
char* nextArg(char* text, char** token);
