// The render's access to the preferences: one Pref field read by number,
// and the toggles set by kind.
#pragma once

// The value of Pref field N (an int for 1070, a copy of a text as char*
// that the caller frees, a double for 1040, three for 1010). A stored
// renderer type 40, the retired quick renderer, reads as 30. 5100, or
// -5001 when the record or the field cannot be had.
int prefReadField(int field, void* value);

// Sets toggle kind 0..7 (SMOOTH, MERGE, RMAN, FINISH, SHADOW, SKIPRDLG,
// CROPWINDOW, CACHE) and with store its Pref field. Always 1.
int prefSetByKind(int kind, int value, int store);
