// Wendrel, the updater: the records its callers hand it, the hand-off block
// it gives the helper program, its result codes and the messages it sends.
// Every record is laid out byte for byte (32-bit Windows) and checked here.
#pragma once

#include <windows.h>

#include <cstdint>

#include "compat/layout.h"

#pragma pack(push, 1)

// Proxy settings; a null pointer means a direct connection. The network
// layer reads the same record.
struct UPD_PROXY_INFO {
    uint32_t type;   // UPD_PROXY_HTTP, UPD_PROXY_SOCKS4 or UPD_PROXY_SOCKS5
    char* host;      // dotted IPv4 text
    uint32_t port;   // only the low 16 bits are used
    char* user;      // may be null
    char* password;  // may be null
};

enum : uint32_t {
    UPD_PROXY_HTTP = 1,  // CONNECT method
    UPD_PROXY_SOCKS4 = 2,
    UPD_PROXY_SOCKS5 = 3,
};

// The session's options. The same bytes go to the helper program at the
// start of UPD_HANDOFF, so the offsets are part of that format too.
struct UPD_OPTIONS {
    uint32_t cbSize;             // UPD_OPTIONS_SIZE, or UPD_OPTIONS_SIZE_OLD
    uint32_t flagA;              // for the helper only
    uint32_t flagB;              // for the helper only
    uint32_t waitForHelper;      // nonzero: wait for the helper and take its result
    uint32_t passProcessHandle;  // nonzero: give the helper a handle of the caller
    char restartProgram[MAX_PATH];
    char restartCommandLine[MAX_PATH];
    uint32_t dialogStyle;  // 1 full download dialog, 2 compact; absent in the old record
};

enum : uint32_t {
    UPD_OPTIONS_SIZE = 544,
    UPD_OPTIONS_SIZE_OLD = 540,  // without dialogStyle, read as style 1
};

// Start data of the download dialog.
struct UPD_DOWNLOAD_INFO {
    char groupName[64];
    uint32_t fileCount;
    uint32_t reserved1;
    uint64_t totalBytes;
    HWND callerWindow;
    uint32_t reserved2;
};

// The block shared with the helper program, read and written by it: the
// session's copy of the options, except that resultOrHandle takes the place
// of passProcessHandle, followed at options.cbSize by the pending-file list
// as ANSI XML text with its NUL.
struct UPD_HANDOFF {
    uint32_t cbSize;
    uint32_t flagA;
    uint32_t flagB;
    uint32_t waitForHelper;
    // Waiting: UPD_HANDOFF_NO_RESULT until the helper writes its result.
    // Not waiting: the caller's process handle as the helper's process sees
    // it, or 0.
    uint32_t resultOrHandle;
    char restartProgram[MAX_PATH];
    char restartCommandLine[MAX_PATH];
    uint32_t dialogStyle;
};

// The project chosen from the update list (wParam of WM_UPD_SELECT_FILES).
struct UPD_PROJECT_INFO {
    void* node;  // the project's element in the update list
    char name[64];
    char description[128];
};

// One file that needs updating.
struct UPD_FILE_ENTRY {
    void* node;           // the file's element in the update list
    uint32_t updateMode;  // UPD_MODE_MANDATORY, or optional
    char targetPath[MAX_PATH];
    char dept[128];
    uint32_t size;
    uint64_t version;
    SYSTEMTIME lastModified;
    uint32_t downloadSize;
};

enum : uint32_t {
    UPD_MODE_MANDATORY = 1,
    UPD_MODE_SKIP = 3,
};

// The candidate list (lParam of WM_UPD_SELECT_FILES): the selection dialog
// keeps the chosen entries at the front and lowers count; the session owns
// the storage.
struct UPD_FILE_LIST {
    UPD_FILE_ENTRY* entries;
    uint32_t count;
    uint32_t capacity;
};

// lParam of WM_UPD_SHOW_DOWNLOAD: the dialog's handle comes back in dialog,
// or stays 0 when the caller made none.
struct UPD_DIALOG_REQUEST {
    HWND dialog;
    uint32_t style;
};

// wParam of the progress messages: first is the address of the URL text.
struct UPD_PROGRESS_ARGS {
    uint32_t first;
    uint32_t second;
    uint32_t third;
};

#pragma pack(pop)

LOBBY_ASSERT_SIZE(UPD_PROXY_INFO, 20);
LOBBY_ASSERT_OFFSET(UPD_PROXY_INFO, host, 4);
LOBBY_ASSERT_OFFSET(UPD_PROXY_INFO, port, 8);
LOBBY_ASSERT_OFFSET(UPD_PROXY_INFO, user, 12);
LOBBY_ASSERT_OFFSET(UPD_PROXY_INFO, password, 16);

LOBBY_ASSERT_SIZE(UPD_OPTIONS, 544);
LOBBY_ASSERT_OFFSET(UPD_OPTIONS, waitForHelper, 12);
LOBBY_ASSERT_OFFSET(UPD_OPTIONS, passProcessHandle, 16);
LOBBY_ASSERT_OFFSET(UPD_OPTIONS, restartProgram, 20);
LOBBY_ASSERT_OFFSET(UPD_OPTIONS, restartCommandLine, 280);
LOBBY_ASSERT_OFFSET(UPD_OPTIONS, dialogStyle, 540);

LOBBY_ASSERT_SIZE(UPD_DOWNLOAD_INFO, 88);
LOBBY_ASSERT_OFFSET(UPD_DOWNLOAD_INFO, fileCount, 64);
LOBBY_ASSERT_OFFSET(UPD_DOWNLOAD_INFO, totalBytes, 72);
LOBBY_ASSERT_OFFSET(UPD_DOWNLOAD_INFO, callerWindow, 80);

LOBBY_ASSERT_SIZE(UPD_PROJECT_INFO, 196);
LOBBY_ASSERT_OFFSET(UPD_PROJECT_INFO, name, 4);
LOBBY_ASSERT_OFFSET(UPD_PROJECT_INFO, description, 68);

LOBBY_ASSERT_SIZE(UPD_FILE_ENTRY, 428);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, updateMode, 4);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, targetPath, 8);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, dept, 268);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, size, 396);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, version, 400);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, lastModified, 408);
LOBBY_ASSERT_OFFSET(UPD_FILE_ENTRY, downloadSize, 424);

LOBBY_ASSERT_SIZE(UPD_FILE_LIST, 12);
LOBBY_ASSERT_SIZE(UPD_DIALOG_REQUEST, 8);
LOBBY_ASSERT_OFFSET(UPD_DIALOG_REQUEST, style, 4);
LOBBY_ASSERT_SIZE(UPD_PROGRESS_ARGS, 12);

LOBBY_ASSERT_SIZE(UPD_HANDOFF, sizeof(UPD_OPTIONS));
LOBBY_ASSERT_OFFSET(UPD_HANDOFF, waitForHelper, 12);
LOBBY_ASSERT_OFFSET(UPD_HANDOFF, resultOrHandle, 16);
LOBBY_ASSERT_OFFSET(UPD_HANDOFF, restartProgram, 20);
LOBBY_ASSERT_OFFSET(UPD_HANDOFF, restartCommandLine, 280);
LOBBY_ASSERT_OFFSET(UPD_HANDOFF, dialogStyle, 540);

// Results of an update session.
enum : int32_t {
    UPD_OK = 0,
    UPD_ERR_CREATE = 1,
    UPD_ERR_FAILED = 2,
    UPD_ERR_TIMEOUT = 3,
    UPD_ERR_SOCKET = 4,
    UPD_ERR_URL = 5,
    UPD_ERR_CONNECT = 6,
    UPD_ERR_LOCATOR = 7,
    UPD_ERR_LIST_ENTRY = 8,
    UPD_ERR_PROXY = 10,
    UPD_ERR_RESPONSE = 11,
    UPD_CANCELLED = 12,
    UPD_ERR_MOVE = 13,
    UPD_ERR_PENDING = 14,
    UPD_ERR_HELPER_START = 15,
    UPD_ERR_LIST_TYPE = 16,
    UPD_ERR_DISK = 17,
    UPD_ERR_NO_PROJECT = 18,
    UPD_NOTHING_TO_UPDATE = 19,
    UPD_ERR_PROXY_AUTH = 20,
    UPD_REPLACED_DIRECT = 21,
    UPD_NOTHING_REPLACED = 22,
    UPD_ERR_UNZIP_OPEN = 24,
    UPD_ERR_UNZIP = 25,
    UPD_ERR_OPTIONS_SIZE = 26,
    UPD_HELPER_STOP_A = 161,
    UPD_HELPER_STOP_B = 162,
    UPD_ERR_OTHER = 255,
};

// What resultOrHandle holds until a waited-for helper writes its result.
enum : uint32_t { UPD_HANDOFF_NO_RESULT = 255 };

// Messages the session and its download dialog send (all WM_USER + n).
enum : UINT {
    WM_UPD_DLG_END = WM_USER + 0x01,
    WM_UPD_CHECK_CANCEL = WM_USER + 0x0A,
    WM_UPD_CHECK_CANCEL_FILE = WM_USER + 0x0B,
    WM_UPD_SELECT_FILES = WM_USER + 0x0C,
    WM_UPD_SHOW_DOWNLOAD = WM_USER + 0x0D,
    WM_UPD_PREPARE = WM_USER + 0x0E,
    WM_UPD_DOWNLOADING = WM_USER + 0x0F,
    WM_UPD_PROGRESS = WM_USER + 0x10,
    WM_UPD_FILE_DONE = WM_USER + 0x11,
    WM_UPD_RUN_DONE = WM_USER + 0x12,
    WM_UPD_HIDE_QUERY = WM_USER + 0x13,
    WM_UPD_SHOW_QUERY = WM_USER + 0x14,
    WM_UPD_LOBBY_NOTICE = WM_USER + 0x15,
    WM_UPD_UNZIPPING = WM_USER + 0x16,
};
static_assert(WM_UPD_CHECK_CANCEL == 0x40A && WM_UPD_UNZIPPING == 0x416 && WM_UPD_DLG_END == 0x401,
              "the updater's messages are WM_USER + 0x01 and + 0x0A to + 0x16");

// The library's exports (stdcall, by name and ordinal).
extern "C" {
// One whole update session on the calling thread, which must have
// initialised COM. Every message goes to callerWindow by SendMessage.
int32_t WINAPI SmartUpgrade(char** listUrls, int32_t urlCount, int32_t* urlIndex,
                            UPD_PROXY_INFO* proxy, int32_t timeLimitMs, char* programFolder,
                            char* tempFolder, char* helperProgram, UPD_OPTIONS* options,
                            HWND callerWindow);
// For the handling of WM_UPD_SHOW_DOWNLOAD and WM_UPD_SELECT_FILES: 1 when
// the dialog ran, 0 when it could not be created.
int32_t WINAPI UpgradeDownloadDialog(UPD_DOWNLOAD_INFO* info, UPD_DIALOG_REQUEST* request,
                                     HWND parent);
int32_t WINAPI UpgradeSelectDialog(uint32_t wParam, uint32_t lParam, HWND parent);
}
