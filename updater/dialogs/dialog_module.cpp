/*
 * Finds the library's own module handle and loads and formats the dialog texts through it, so that
 * lookups do not go to the host program's resources.
 */
#include "updater/dialogs/dialog_module.h"

#include <cstring>
#include <string>

const UINT g_wendrelSkinCheck = RegisterWindowMessageA("_SKIN_CHANGE_CHECK_MSG_");

HINSTANCE WendrelModule()
{
    HMODULE module = nullptr;
    // This function's own address identifies the module; the reference count stays unchanged, so
    // callers have no handle to free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&WendrelModule), &module);
    return module;
}

void AnswerSkinKey(WPARAM size, LPARAM buffer, const char* key)
{
    if (buffer && size > 0)
        lstrcpynA(reinterpret_cast<char*>(buffer), key, static_cast<int>(size));
}

CString LoadWendrelText(UINT id)
{
    CString text;
    text.LoadString(id, WendrelModule());
    return text;
}

CString FormatWithName(UINT id, const char* name, size_t fieldSize)
{
    // A null name becomes an empty string.
    const std::string bounded(name, name ? strnlen(name, fieldSize) : 0);
    CString text;
    text.Format(LoadWendrelText(id), bounded.c_str());
    return text;
}
