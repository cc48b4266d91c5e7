/*
 * Finds the players' picture library in the program folder and fetches single icons and bitmaps
 * from it, looking each export up by name at every call.
 */
#include "shell/player_pictures.h"

#include "core/base/program_folder.h"

#include <string>

HMODULE LoadPlayerPictureLibrary()
{
    const std::string folder = ProgramFolder();
    // With an empty folder the path below would turn into a relative one, so nothing is loaded.
    if (folder.empty())
        return nullptr;
    return ::LoadLibraryA((folder + "common\\Marisol.dll").c_str());
}

namespace {

template <typename Fn>
Fn Export(HMODULE library, const char* name)
{
    if (!library)
        return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

HICON PlayerHeadIcon(HMODULE library, uint32_t number)
{
    auto get = Export<PFN_GetPlayerSysHeadIco>(library, "GetPlayerSysHeadIco");
    return get ? get(number) : nullptr;
}

HBITMAP PlayerProfilePicture(HMODULE library, uint32_t number)
{
    auto get = Export<PFN_GetPlayerSysProfile>(library, "GetPlayerSysProfile");
    return get ? get(number) : nullptr;
}
