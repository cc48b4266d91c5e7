/* Glazel: the skin engine's C interface. Every function is exported by
   ordinal only (the numbers beside them); callers resolve them with
   GetProcAddress(module, MAKEINTRESOURCE(n)). Texts are ANSI (code page
   936). */
#pragma once

#include "compat/compat.h"

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Query kinds the engine asks through the query callback. */
enum {
    SKIN_QUERY_NAME = 0,       /* out: the window's skin key */
    SKIN_QUERY_ATTRIBUTES = 2, /* in: the attribute list for the window */
    SKIN_QUERY_RELAYOUT = 3,   /* the window has been (re)skinned */
};

/* A text owned by the engine that a callback may read and assign: at most
   capacity - 1 characters and a terminating NUL. */
typedef struct SKIN_TEXT {
    char* buffer;
    uint32_t capacity;
} SKIN_TEXT;

/* Answers the engine's questions about a window (see SKIN_QUERY_*). For
   SKIN_QUERY_NAME a nonzero result means "skin it" with the key now in the
   text (or the engine's default look when the text is empty). */
typedef BOOL (*SKIN_QUERY_CALLBACK)(void* context, int kind, HWND window, SKIN_TEXT* text);

#pragma pack(push, 1)
/* One theme found by SkinEngineEnumThemes. */
typedef struct SKIN_THEME_ENTRY {
    char folder[128]; /* the theme's folder name */
    char path[260];   /* <folder>\<theme>\Skin.xml */
} SKIN_THEME_ENTRY;

/* What SkinEngineGetThemeInfo tells about a theme. */
typedef struct SKIN_THEME_INFO {
    uint16_t version; /* 1 when filled */
    char name[1554];  /* display name, NUL-terminated */
    HBITMAP preview;  /* preview picture, owned by the caller */
} SKIN_THEME_INFO;
#pragma pack(pop)

LOBBY_ASSERT_SIZE(SKIN_THEME_ENTRY, 388);
LOBBY_ASSERT_OFFSET(SKIN_THEME_ENTRY, path, 128);
LOBBY_ASSERT_SIZE(SKIN_THEME_INFO, 1560);
LOBBY_ASSERT_OFFSET(SKIN_THEME_INFO, name, 2);
LOBBY_ASSERT_OFFSET(SKIN_THEME_INFO, preview, 1556);

/* Ordinals and the function types behind them. */
enum {
    SKIN_ORD_CREATE = 1,
    SKIN_ORD_LOAD_THEME = 2,
    SKIN_ORD_SKIN_WINDOW = 5,
    SKIN_ORD_APPLY_THEME = 7,
    SKIN_ORD_PREPARE_CHANGE = 8,
    SKIN_ORD_SET_QUERY_CALLBACK = 9,
    SKIN_ORD_SHUTDOWN = 10,
    SKIN_ORD_CREATE_CONTROL = 11,
    SKIN_ORD_SKIN_SCROLLBARS = 13,
    SKIN_ORD_GET_RESOURCE_TEXT = 15,
    SKIN_ORD_GET_ATTRIBUTES = 16,
    SKIN_ORD_GET_IMAGE_SOURCE = 17,
    SKIN_ORD_LOAD_IMAGE = 18,
    SKIN_ORD_GET_THEME_INFO = 19,
    SKIN_ORD_ENUM_THEMES = 20,
};

/* 1: the engine of the process (created once; later calls return it). */
typedef void* (*PFN_SkinEngineCreate)(void);
/* 2: reads a theme's Skin.xml; FALSE when it cannot be read. */
typedef BOOL (*PFN_SkinEngineLoadTheme)(void* engine, const char* skinXmlPath);
/* 5: skins a window with the given key without asking its name. */
typedef BOOL (*PFN_SkinEngineSkinWindow)(HWND window, void* engine, const char* key, int reserved);
/* 7: makes the loaded theme current and re-skins the skinned windows. */
typedef BOOL (*PFN_SkinEngineApplyTheme)(void* engine);
/* 8: forgets the current theme's data before another is loaded. */
typedef void (*PFN_SkinEnginePrepareChange)(void);
/* 9: the callback through which windows are asked; first call. */
typedef void (*PFN_SkinEngineSetQueryCallback)(SKIN_QUERY_CALLBACK callback, void* context);
/* 10: unskins every window and ends the engine; last call. */
typedef void (*PFN_SkinEngineShutdown)(void);
/* 11: creates the window of a skinned control object of the given class
   word and attaches the object to it (glazel_controls.h); null when the
   class word is not one the engine has. */
typedef HWND (*PFN_SkinEngineCreateControl)(void* object, const char* classWord, HWND parent,
                                            DWORD style, UINT id, const RECT* rect, void* creation);
/* 13: the window's scroll bars take the section's look. */
typedef BOOL (*PFN_SkinEngineSkinScrollbars)(void* engine, HWND window, const char* section);
/* 15: the resource text of a key; FALSE when the theme has none. */
typedef BOOL (*PFN_SkinEngineGetResourceText)(void* engine, const char* key, SKIN_TEXT* text);
/* 16: the attribute list of a key (empty when the theme has none). */
typedef BOOL (*PFN_SkinEngineGetAttributes)(void* engine, const char* key, SKIN_TEXT* text);
/* 17: the image source of the loaded theme (null without one). */
typedef void* (*PFN_SkinEngineGetImageSource)(void* engine);
/* 18: a named image of the theme as a new bitmap the caller deletes;
   null through the pointer when the theme has no such image. */
typedef BOOL (*PFN_SkinEngineLoadImage)(void* imageSource, const char* name, HBITMAP* bitmap);
/* 19: fills a zeroed record for the theme whose Skin.xml is at the path. */
typedef BOOL (*PFN_SkinEngineGetThemeInfo)(const char* skinXmlPath, SKIN_THEME_INFO* info);
/* 20: the themes under a folder (one sub-folder each, holding Skin.xml), in
   folder-name order; the array is freed by the caller with LocalFree. */
typedef BOOL (*PFN_SkinEngineEnumThemes)(const char* folder, SKIN_THEME_ENTRY** entries,
                                         uint32_t* count);

#ifdef __cplusplus
}
#endif
