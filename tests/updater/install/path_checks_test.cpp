/*
 * Runs two path checks of the updater over tables of paths and the result each path must give.
 * CheckTargetPath takes a folder kind, a target and the program folder, and for an allowed target
 * writes back a cleaned-up form. CheckTempPath takes the temporary folder and a path, and answers
 * with a status code alone. The special-folder rows are built from what the running system
 * reports, so their text differs between machines, while the other rows are fixed strings.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "updater/include/wendrel.h"
#include "updater/install/path_checks.h"

namespace {

// The folder kind sits in the low 16 bits of the type. Kinds 0 and 4 appear in the table below as
// BadFolderKind.
const uint32_t kAbsolute = 1;
const uint32_t kProgram = 2;

// Packs a CSIDL into the high 16 bits above kind 3, so CSIDL_APPDATA, which is 0x1A, gives
// 0x001A0003.
uint32_t Special(int csidl)
{
    return 3u | (static_cast<uint32_t>(csidl) << 16);
}

std::string SpecialFolder(int csidl)
{
    // Zeroed first, so a folder the system cannot resolve comes back as an empty string.
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

TEST(TargetPath, OnlyPlainPathsInsideTheirFolderAreAllowed)
{
    const char* program = "C:\\Game\\Tev\\";
    const std::string appData = SpecialFolder(CSIDL_APPDATA);
    const std::string localAppData = SpecialFolder(CSIDL_LOCAL_APPDATA);
    const std::string commonAppData = SpecialFolder(CSIDL_COMMON_APPDATA);
    // With an empty folder the targets built on it would shrink to "\Tev\set.ini" and fail for a
    // misleading reason, so the test ends here instead.
    ASSERT_FALSE(appData.empty());
    ASSERT_FALSE(commonAppData.empty());

    struct Case {
        uint32_t type;
        std::string target;
        PathFault expected;
        std::string normalized;  // when allowed
    };
    // Letter case is ignored when a target is compared with the program folder but kept in the
    // result, as the "c:/game/TEV" row shows. A ".." is refused even where it would resolve inside
    // the folder, as in "res\..". In GBK the second byte of 乗 is 0x5C, the code of a backslash, so
    // a byte-by-byte split would break those names. The long row has 12 + 260 = 272 characters,
    // more than MAX_PATH.
    const Case cases[] = {
        {kProgram, "C:\\Game\\Tev\\res\\skin\\a.dll", PathFault::None,
         "C:\\Game\\Tev\\res\\skin\\a.dll"},
        {kAbsolute, "c:/game/TEV//res/./a.dll", PathFault::None, "c:\\game\\TEV\\res\\a.dll"},
        {kProgram, "C:\\Game\\Tev\\大厅\\乗.dll", PathFault::None, "C:\\Game\\Tev\\大厅\\乗.dll"},
        {kProgram, "C:\\Game\\Tev\\乗\\", PathFault::None, "C:\\Game\\Tev\\乗"},
        {Special(CSIDL_APPDATA), appData + "\\Tev\\set.ini", PathFault::None,
         appData + "\\Tev\\set.ini"},
        {Special(CSIDL_LOCAL_APPDATA), localAppData + "\\Tev\\a.dat", PathFault::None,
         localAppData + "\\Tev\\a.dat"},
        {Special(CSIDL_COMMON_APPDATA), commonAppData + "\\Tev\\b.dat", PathFault::None,
         commonAppData + "\\Tev\\b.dat"},
        {kProgram, "C:\\Game\\Tev\\..\\..\\Windows\\system32\\a.dll", PathFault::DotDot, ""},
        {kProgram, "C:\\Game\\Tev\\res\\..", PathFault::DotDot, ""},
        {kProgram, "C:\\Game\\Tev\\C:\\Windows\\a.dll", PathFault::Colon, ""},
        {kProgram, "C:\\Game\\Tev\\a.dll:stream", PathFault::Colon, ""},
        {kProgram, "C:\\Game\\Tev\\con", PathFault::Device, ""},
        {kProgram, "C:\\Game\\Tev\\res\\NUL.txt", PathFault::Device, ""},
        {kProgram, "C:\\Game\\Tev\\com1\\a.dll", PathFault::Device, ""},
        {kProgram, "C:\\Game\\Tev\\Lpt9.log", PathFault::Device, ""},
        {kProgram, "C:\\Game\\Tev\\CONOUT$", PathFault::Device, ""},
        {kProgram, "C:\\Game\\Tev\\a.dll.", PathFault::TrailingDot, ""},
        {kProgram, "C:\\Game\\Tev\\a.dll ", PathFault::TrailingDot, ""},
        {kProgram, "C:\\Game\\Tev\\res \\a.dll", PathFault::TrailingDot, ""},
        {kProgram, "C:\\Game\\Tev\\a?.dll", PathFault::BadCharacter, ""},
        {kProgram, "C:\\Game\\Tev\\a\tb.dll", PathFault::BadCharacter, ""},
        {kProgram, "C:\\Game\\TevX\\a.dll", PathFault::Outside, ""},
        {kProgram, "C:\\Game\\Tev", PathFault::Outside, ""},
        {kAbsolute, "D:\\Other\\a.dll", PathFault::Outside, ""},
        {kAbsolute, "\\\\server\\share\\a.dll", PathFault::NotAbsolute, ""},
        {kAbsolute, "\\\\?\\C:\\Game\\Tev\\a.dll", PathFault::NotAbsolute, ""},
        {kAbsolute, "res\\a.dll", PathFault::NotAbsolute, ""},
        {kAbsolute, "C:a.dll", PathFault::NotAbsolute, ""},
        {kAbsolute, "C:\\Game\\Tev\\" + std::string(260, 'a'), PathFault::TooLong, ""},
        {Special(CSIDL_APPDATA), "C:\\Game\\Tev\\a.dll", PathFault::Outside, ""},
        {Special(CSIDL_WINDOWS), SpecialFolder(CSIDL_WINDOWS) + "\\a.dll", PathFault::BadFolderKind,
         ""},
        {Special(CSIDL_STARTUP), SpecialFolder(CSIDL_STARTUP) + "\\a.exe", PathFault::BadFolderKind,
         ""},
        {4, "C:\\Game\\Tev\\a.dll", PathFault::BadFolderKind, ""},
        {0, "C:\\Game\\Tev\\a.dll", PathFault::BadFolderKind, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type & 0xFFFF) + ", " + c.target);
        // The filler text makes an allowed case fail if the check returns None without writing its
        // result. For refused cases the buffer is not examined.
        char normalized[MAX_PATH] = "untouched";
        EXPECT_EQ(c.expected,
                  CheckTargetPath(c.type, c.target.c_str(), program, normalized, sizeof normalized))
            << PathFaultName(CheckTargetPath(c.type, c.target.c_str(), program));
        if (c.expected == PathFault::None) {
            EXPECT_EQ(c.normalized, normalized);
        }
    }
}

// Here the folder's closing "\" belongs to the root itself. The bare root is still Outside,
// because a target must name something below its folder.
TEST(TargetPath, AProgramFolderOnADrivesRootHoldsEveryPathOnIt)
{
    EXPECT_EQ(PathFault::None, CheckTargetPath(kProgram, "E:\\a.dll", "E:\\"));
    EXPECT_EQ(PathFault::Outside, CheckTargetPath(kProgram, "E:\\", "E:\\"));
    EXPECT_EQ(PathFault::Outside, CheckTargetPath(kProgram, "F:\\a.dll", "E:\\"));
}

TEST(TempPath, EveryPartAfterTheTempFolderIsAPlainName)
{
    const std::string temp = "C:\\Game\\TempDir\\";
    struct Case {
        std::string path;
        int32_t expected;
    };
    // Nothing is cleaned up here, unlike in a target path: a "." part or a doubled "\" is refused
    // rather than removed. The refusals share one code, so the traced path is what tells a failing
    // row apart. The last row has 16 + 250 = 266 characters, more than MAX_PATH.
    const Case cases[] = {
        {temp + "Lobby\\__dltf_opp\\res\\skin\\a.zip", UPD_OK},
        {temp + "Lobby\\__dltf_sys26\\C\\Tev\\set.zip.dl", UPD_OK},
        {temp + "大厅\\__dltf_abs\\乗\\a.zip", UPD_OK},
        {temp + "locator.xml", UPD_OK},
        {temp + "Lobby\\__dltf_opp\\..\\..\\..\\Windows\\a.zip", UPD_ERR_URL},
        {temp + "..\\a.zip", UPD_ERR_URL},
        {temp + ".\\a.zip", UPD_ERR_URL},
        {temp + "Lobby\\a/../b.zip", UPD_ERR_URL},
        {temp + "Lobby\\C:\\Windows\\a.zip", UPD_ERR_URL},
        {temp + "Lobby\\\\a.zip", UPD_ERR_URL},
        {temp + "Lobby\\aux.zip", UPD_ERR_URL},
        {temp + "Lobby\\a.zip.", UPD_ERR_URL},
        {temp + "Lobby \\a.zip", UPD_ERR_URL},
        {temp + "Lobby\\a*.zip", UPD_ERR_URL},
        {temp + "Lobby\\a<b>.zip", UPD_ERR_URL},
        {temp + "Lobby\\", UPD_ERR_URL},
        {temp, UPD_ERR_URL},
        {"C:\\Game\\Other\\a.zip", UPD_ERR_URL},
        {"C:\\Game\\TempDirX\\a.zip", UPD_ERR_URL},
        {temp + std::string(250, 'a'), UPD_ERR_URL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, CheckTempPath(temp.c_str(), c.path.c_str()));
    }
    // The temporary folder itself must end in "\".
    EXPECT_EQ(UPD_ERR_URL, CheckTempPath("C:\\Game\\TempDir", "C:\\Game\\TempDir\\a.zip"));
}

}  // namespace
