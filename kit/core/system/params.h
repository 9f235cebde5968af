// Parameter value readers: each turns the text that follows a parameter name
// and its equals sign into typed values. Values are comma-separated; a value
// that cannot be read, and every value missing at the end of the text, gets
// the reader's default. Float-to-integer conversions truncate toward zero
// (saturateToInt32) and the low bits of the result are stored.
#pragma once

#include <cstddef>
#include <cstdint>

void getParamByte(const char* text, uint8_t* out);
void getParamShort(const char* text, int16_t* out);
void getParamInt(const char* text, int32_t* out);
void getParamFloat(const char* text, float* out);
void getParamFixed(const char* text, int32_t* out);        // x 65536
void getParamFixedList(const char* text, int32_t out[3]);  // 3 values x 65536
void getParamFloats(const char* text, float out[3]);
void getParamFloatsB(const char* text, float out[2]);
void getParamInts(const char* text, int32_t out[2]);
void getParamRGBA8(const char* text, uint8_t out[4]);      // 4 values x 255
void getParamU16x1024(const char* text, uint16_t out[4]);  // 4 values x 1024, default 1024
void getParamFloatsDef1(const char* text, float out[4]);   // default 1.0
// A colour and a filter colour, default 1.0; when the text has no fifth
// value, the filter repeats the colour.
void getParamColor8(const char* text, float out[8]);
// m rows of n floats (row stride n), first set to the identity; the text
// lists the values column by column. An unreadable value keeps the identity.
void getParamMatrix(const char* text, float* out, int32_t n, int32_t m);

// The room of an in-place string parameter, terminator included.
constexpr size_t kParamStringCapacity = 64;
// getParamString's answer for a value that does not fit its buffer.
constexpr int32_t kParamStringTooLong = 1;

// Copies the value into the buffer: a value of at least two characters that
// starts and ends with a double quote loses those two quotes. The copy is
// always terminated; a value that does not fit answers kParamStringTooLong
// (the buffer then holds as much as fits), else 0.
int32_t getParamString(const char* text, char* buffer, size_t capacity = kParamStringCapacity);
// The same copy into a new kit allocation; the string that *string held is
// freed. Answers 0, or 4 when memory runs out (*string is then unchanged).
int32_t getParamStringNew(const char* text, char** string);
