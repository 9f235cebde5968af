// The few system calls of the module's original platform that the module
// makes, served by the Tavrel host on this machine: module handles and
// exported symbols, the message box, settings files, and the registry (a
// key tree that the host keeps as a text file in its profile folder).
#pragma once

#include "tv/tvcore.h"

typedef int BOOL;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef unsigned char BYTE;
typedef void* HANDLE;
typedef struct TvW32Module* HMODULE;
typedef HMODULE HINSTANCE;
typedef struct TvW32Window* HWND;
typedef struct TvW32Key* HKEY;
typedef void (*FARPROC)(void);
typedef DWORD REGSAM;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

TV_BEGIN_C

// ---- modules ----------------------------------------------------------------
// Null: the host program. A file name (with or without the folder): the
// loaded module of that name. Null when no such module is loaded.
TV_EXPORT HMODULE GetModuleHandleA(const char* moduleName);
// The full path of the module (null: the host program), cut to size - 1
// characters and terminated; answers the length copied, 0 on failure.
TV_EXPORT DWORD GetModuleFileNameA(HMODULE module, char* path, DWORD size);
// An exported symbol of the module; for the host program, its exported
// host calls ("tvedDefunEx"). Null when none.
TV_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);
// Threads do not reach modules in this host; answers TRUE.
TV_EXPORT BOOL DisableThreadLibraryCalls(HMODULE module);

// ---- libraries and drives ---------------------------------------------------------
// A library by name ("tvgs.dll"), loaded once and kept; its exports are
// reached with GetProcAddress. Null when it cannot be loaded.
TV_EXPORT HMODULE LoadLibraryExA(const char* name, HANDLE file, DWORD flags);
enum {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};
// The kind of the drive of a root ("C:\\"); a root without a drive letter
// is the current drive's, a fixed disk.
TV_EXPORT UINT GetDriveTypeA(const char* root);

// ---- message box ----------------------------------------------------------------
enum {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONEXCLAMATION = 0x30,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
enum {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};
// Prints "** <caption>: <text>" to the transcript and answers the box's
// default button (IDOK, or IDYES).
TV_EXPORT int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// A text for the developer: the host's "debug" trace shows it, and a
// module that refuses to start is reported with the last one it gave.
TV_EXPORT void OutputDebugStringA(const char* text);

// ---- windows and focus ----------------------------------------------------------
// The window that has the keyboard focus (the host's main window unless a
// module gave it to another); SetFocus answers the window that had it.
TV_EXPORT HWND GetFocus(void);
TV_EXPORT HWND SetFocus(HWND window);

// ---- the system's colour dialog ----------------------------------------------------
typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((DWORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
enum {
    CC_RGBINIT = 0x1,
    CC_FULLOPEN = 0x2,
};
typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    intptr_t lCustData;
    void* lpfnHook;
    const char* lpTemplateName;
} CHOOSECOLORA;
// Answered from the script's queued answers: a colour (TRUE, rgbResult
// set), or cancel (FALSE). The custom colours stay as they are.
TV_EXPORT BOOL ChooseColorA(CHOOSECOLORA* choose);

// ---- settings files --------------------------------------------------------------
// Settings files of "[section]" lines and "key=value" lines (sections and
// keys without regard to case; lines beginning with ";" are comments). A
// file name without a folder is the file of that name in the host's
// profile folder; "\" separates folders as "/" does.
// The key's value as a number: its leading decimal digits (0 when it has
// none or is negative); the default when the file, section or key is
// missing.
TV_EXPORT UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
// The key's text (the default when missing), cut to size - 1 characters
// and terminated; answers the number of characters copied.
TV_EXPORT DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* result,
                                         DWORD size, const char* fileName);

// ---- registry -----------------------------------------------------------------
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
enum {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
};
enum {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};
enum {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
};
enum {
    REG_OPTION_NON_VOLATILE = 0,
};
enum {
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// Key paths use "\" between their parts. A key opened with KEY_WRITE (no
// query right) refuses reads, and one opened with KEY_READ refuses writes.
TV_EXPORT LONG RegCreateKeyExA(HKEY parent, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                               REGSAM access, void* security, HKEY* result, DWORD* disposition);
TV_EXPORT LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// REG_SZ data includes its terminator in its size.
TV_EXPORT LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size);
// With data null only the type and size are answered; a buffer too small
// answers ERROR_MORE_DATA with the size needed.
TV_EXPORT LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// The index-th value of the key, in the order the values were first set.
TV_EXPORT LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved, DWORD* type,
                             BYTE* data, DWORD* dataSize);
TV_EXPORT LONG RegDeleteValueA(HKEY key, const char* valueName);
// Deletes a key that has no subkeys.
TV_EXPORT LONG RegDeleteKeyA(HKEY parent, const char* subKey);
// Closing a key writes the registry file when it changed.
TV_EXPORT LONG RegCloseKey(HKEY key);

TV_END_C
