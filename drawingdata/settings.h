// The settings records of a drawing: inserts of block LMV_RENDER on layer
// UMBRIX whose colour number is the kind and whose LMV_RENDER extended data
// carry version, name and the kind's fields in a fixed order. This file
// finds, repairs, makes and loads the records and reads or writes one
// field; what each kind's fields mean is told by prefrecord.h (kind 1),
// rendereroptions.h (3 to 6) and environment.h (8, 9).
//
// Field N is the N-th item after the (-3) marker of the entity's list:
// 1 the application's name, 2 "{", 3 the version, 4 the name, 5 the first
// value, and the record ends with "}".
#pragma once

#include <cstddef>

#include "tv/tvcore.h"

enum SettingsKind {
    kindPref = 1,
    kindScene = 2,
    kindFullOpt = 3,
    kindQuickOpt = 4,
    kindScanlOpt = 5,
    kindRaytrOpt = 6,
    kindFileOpt = 7,
    kindFogOpt = 8,
    kindBgOpt = 9,
};

inline constexpr int fieldVersion = 3;
inline constexpr int fieldName = 4;
inline constexpr int firstValueField = 5;

inline constexpr const char* renderApp = "LMV_RENDER";
inline constexpr const char* renderLayer = "UMBRIX";

// One field of a kind's layout: its group code and the value a new record
// carries. A text must be shorter than textLimit (the buffer it is read
// into), so that a longer one is never cut into another name.
struct FieldDefault {
    short code;  // TVG_XD_INT16, TVG_XD_REAL, TVG_XD_POINT or TVG_XD_STRING
    double value[3];
    const char* text;
    std::size_t textLimit;
};

FieldDefault intField(int value);
FieldDefault realField(double value);
FieldDefault pointField(double x, double y, double z);
FieldDefault textField(const char* text, std::size_t limit);

// A kind's record: name compared on its first `compared` characters,
// current version, and the message whose text is the internal-error code
// when the record cannot be made.
struct RecordKind {
    int kind;
    const char* name;
    int compared;
    int version;
    int failureMessage;
};

const RecordKind* recordKind(int kind);

// The cached entity of kind 1 or 3 to 9; null until found or made.
const tvdsName* settingsEntity(int kind);
void setSettingsEntity(int kind, const tvdsName* entity);
void forgetSettingsEntities();

// Selects the records of a kind. Every record but the newest one whose
// name matches is erased; when none matches, all are erased and the answer
// is -5001 (the caller makes a new one). 5100 with the kept record alone in
// the set. Kind 2 hands every scene record back as it is.
int settingsRecordFind(int kind, tvdsName* set);

// The entity's list with its LMV_RENDER extended data; null when it cannot
// be read. The caller releases it.
tvResbuf* settingsRecordRead(const tvdsName* entity);
// The list of the record of a kind that settingsRecordFind keeps, and its
// entity; null when the drawing has none.
tvResbuf* settingsRecordKept(int kind, tvdsName* entity);

// Makes a record of the kind with the given fields from 5 on; the new
// entity is remembered. A record that cannot be made is an internal error.
void settingsRecordMake(int kind, const FieldDefault* fields, int count);

// The item of field N of a record list (the -3 marker's N-th successor);
// null past the record's end or its closing "}".
tvResbuf* recordField(tvResbuf* list, int field);
const tvResbuf* recordField(const tvResbuf* list, int field);
int recordVersion(const tvResbuf* list);

// Brings a record list to its kind's full layout: the fields from 5 that
// match the layout's codes are kept, at most keep of them; from the first
// missing or wrong one on the layout's defaults are written, and "}" ends
// the record. The header (application, "{", version, name) is made good
// too. True when the list changed (the caller writes it back).
bool recordRepair(tvResbuf* list, const RecordKind& kind, const FieldDefault* layout, int count, int keep);
// Writes the values into fields 5 on, in place, group code and value;
// a record short of its layout is made whole first.
void recordOverwrite(tvResbuf* list, const RecordKind& kind, const FieldDefault* values, int count);
// Sets the version item (field 3).
void recordSetVersion(tvResbuf* list, int version);

// Writes the list back into its entity: the host's status, checked.
int recordWrite(const tvResbuf* list);

// Reads or writes one field of a record list in memory. Read: 1070 gives
// the value sign-extended into an int; texts a copy made with rendMalloc
// (char**, the caller frees it); 1040 one double; 1010 three. Write takes
// the same kinds (a text as const char**). -5001 for a field past the
// record's end and for other group codes.
int xdataFieldAccess(tvResbuf* list, int field, void* value, int write);
// The same, for a caller whose value has the form of group code `code`:
// -5001 when the record holds another kind of item there.
int xdataFieldAccessAs(tvResbuf* list, int field, int code, void* value, int write);

// The Pref record's list, brought back when the user erased the record.
// 5100, or -5001 after message 64/3 or 64/4.
int prefRecordGet(tvResbuf** list);
// Writes one Pref field into the drawing. 5100; -5001 when the record or
// the field cannot be had. A refused entity modify prints 64/16 and still
// answers 5100.
int prefSetValue(int field, const void* value);
// prefSetValue for a caller that must know whether the drawing took the
// value: 5100 stored, -5001 when the record or field cannot be had, -5003
// when the host refused the entity modify (64/16 printed).
int prefWriteField(int field, const void* value);

// Finds, upgrades or makes the records of kinds 1 and 3 to 9 and reads
// them into the module's settings: 1 when the drawing had a Pref record
// already, else 0.
int settingsRecordsLoad();
