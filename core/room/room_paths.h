// Where a game lives: its program path and the places its Tollan library is
// looked for, worked out from the program folder and the relative program
// path the platform gives for the game kind. No window code here.
//
// The relative path comes from the platform, so it is only accepted when it
// stays inside the program folder: no drive or root, no "." or ".." parts,
// no empty parts, no characters that Windows file names cannot carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    GAME_PATH_OK = 0,
    GAME_PATH_EMPTY = 1,     // no relative path, or no program file name
    GAME_PATH_ABSOLUTE = 2,  // a drive, a root or a network path
    GAME_PATH_LEAVES = 3,    // a "." or ".." part, or an empty part
    GAME_PATH_BAD_NAME = 4,  // a character file names cannot carry
    GAME_PATH_TOO_LONG = 5,  // the whole path does not fit 260 characters
};

constexpr const char kLevelLibraryName[] = "Tollan.dll";

struct GAME_PATHS {
    std::string program;                    // program folder + relative path
    std::vector<std::string> levelLibrary;  // the Tollan places in search order
};

// `programFolder` ends with a backslash. Forward slashes in the relative path
// count as backslashes. On success the program path and the one or two
// places of the level library: the game's own folder, then the folder
// "common" beside it inside its parent folder (only when the game's folder
// is not the program folder itself, so that the search never leaves it).
uint32_t ResolveGamePaths(const std::string& programFolder, const char* relativePath,
                          GAME_PATHS* out);
