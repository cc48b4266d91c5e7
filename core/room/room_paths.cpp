#include "core/room/room_paths.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr size_t kMaxPath = 260;

bool BadNameChar(unsigned char c)
{
    return c < 32 || strchr("<>:\"|?*", c) != nullptr;
}

}  // namespace

uint32_t ResolveGamePaths(const std::string& programFolder, const char* relativePath,
                          GAME_PATHS* out)
{
    out->program.clear();
    out->levelLibrary.clear();
    if (!relativePath || !*relativePath)
        return GAME_PATH_EMPTY;
    std::string rel(relativePath);
    for (char& c : rel)
        if (c == '/')
            c = '\\';
    if (rel[0] == '\\' || (rel.size() > 1 && rel[1] == ':'))
        return GAME_PATH_ABSOLUTE;

    // Split into parts; every part must be a plain name. The bytes are code
    // page 936: a second byte may be 0x5C, so walk lead bytes as pairs.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < rel.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rel[i]);
        if (IsDBCSLeadByteEx(936, c) && i + 1 < rel.size()) {
            parts.back() += rel[i];
            parts.back() += rel[++i];
            continue;
        }
        if (c == '\\') {
            parts.emplace_back();
            continue;
        }
        if (BadNameChar(c))
            return GAME_PATH_BAD_NAME;
        parts.back() += rel[i];
    }
    if (parts.back().empty())
        return GAME_PATH_EMPTY;
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == "..")
            return GAME_PATH_LEAVES;
        // Windows drops trailing dots and blanks, so "..." or ".. " would
        // still name the parent folder.
        if (part.find_first_not_of(". ") == std::string::npos)
            return GAME_PATH_LEAVES;
    }

    std::string program = programFolder + rel;
    if (program.size() >= kMaxPath)
        return GAME_PATH_TOO_LONG;
    out->program = program;

    // The game's own folder: the relative path's directory part.
    std::string gameFolder = programFolder;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        gameFolder += parts[i] + "\\";
    out->levelLibrary.push_back(gameFolder + kLevelLibraryName);
    if (parts.size() >= 2) {
        std::string parent = programFolder;
        for (size_t i = 0; i + 2 < parts.size(); ++i)
            parent += parts[i] + "\\";
        out->levelLibrary.push_back(parent + "common\\" + kLevelLibraryName);
    }
    return GAME_PATH_OK;
}
