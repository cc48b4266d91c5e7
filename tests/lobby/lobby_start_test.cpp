// The start-up's settings and the shutdown's geometry, without windows.
#include "lobby/lobby_app.h"
#include "lobby/main_frame.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct CrashCase {
    const char* ini;  // trapwell.ini, null: none
    DWORD flags;
    const char* reporter;  // after the folder and its backslash
};

TEST(LobbyStart, CrashRecorderConfigFromTrapwellIni)
{
    const CrashCase cases[] = {
        {nullptr, SEH_MINI_DUMP, ""},
        {"[reporter]\r\nfulldump=5\r\n", SEH_MINI_DUMP | SEH_FULL_DUMP, ""},
        {"[reporter]\r\nfilename=crash_reporter.exe\r\nfulldump=0\r\n", SEH_MINI_DUMP,
         "crash_reporter.exe"},
    };
    for (const CrashCase& c : cases) {
        std::string folder = testsupport::NewTempFolder("lobby_start");
        ASSERT_FALSE(folder.empty());
        // The temp folder's name ends in a backslash. It is dropped here because the expected
        // reporter path adds its own, and it is put back for RemoveFolderTree.
        folder.pop_back();
        if (c.ini) {
            std::string path = folder + "\\trapwell.ini";
            HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            DWORD written = 0;
            WriteFile(file, c.ini, static_cast<DWORD>(strlen(c.ini)), &written, nullptr);
            CloseHandle(file);
        }
        SEH_CONFIG config;
        // Filled with a nonzero pattern first, so that a field FillCrashConfig leaves untouched
        // shows up in the count of nonzero bytes below.
        memset(&config, 0xCC, sizeof config);
        CLobbyApp::FillCrashConfig(folder, &config);
        EXPECT_EQ(c.flags, config.flags) << (c.ini ? c.ini : "no file");
        // Without a filename in the ini, the reporter is the folder and a bare backslash, as in
        // the first two cases.
        EXPECT_EQ(folder + "\\" + c.reporter, std::string(config.reporter));
        // Nothing else of the record is passed.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&config);
        size_t nonzero = 0;
        // Counts from miniDumpPath to the end of the struct, padding included.
        for (size_t i = offsetof(SEH_CONFIG, miniDumpPath); i < sizeof config; ++i)
            nonzero += bytes[i] != 0;
        EXPECT_EQ(0u, nonzero);
        testsupport::RemoveFolderTree(folder + "\\");
    }
}

TEST(LobbyStart, AdvertCentredWithItsCloseButton)
{
    RECT window, button;
    // Centring 300 pixels in 1281 gives 490.5 and in 1024 gives 362; the odd width pins the
    // rounding down to 490.
    AdviseRects(1281, 1024, &window, &button);
    EXPECT_EQ(490, window.left);
    EXPECT_EQ(362, window.top);
    EXPECT_EQ(300, window.right - window.left);
    EXPECT_EQ(300, window.bottom - window.top);
    // The button is given relative to the advert, not the screen: 51 by 21 pixels, 3 from the top
    // and 3 from the right edge (300 - 297).
    EXPECT_EQ(246, button.left);
    EXPECT_EQ(3, button.top);
    EXPECT_EQ(297, button.right);
    EXPECT_EQ(24, button.bottom);
}

TEST(LobbyStart, StrongboxLogoutPeriodStaysInTheTimersRange)
{
    EXPECT_EQ(60000u, CMainFrame::LogoutTimerPeriod(60));
    // Zero seconds is raised to the smallest period a timer takes.
    EXPECT_EQ(static_cast<UINT>(USER_TIMER_MINIMUM), CMainFrame::LogoutTimerPeriod(0));
    // 4294968 s × 1000 overflows 32 bits; the period is held at the maximum.
    EXPECT_EQ(static_cast<UINT>(USER_TIMER_MAXIMUM), CMainFrame::LogoutTimerPeriod(4294968u));
    // Cut to 32 bits, this product would be 4294966296 and still above the maximum, whereas the
    // case before would wrap to a plausible 704 ms.
    EXPECT_EQ(static_cast<UINT>(USER_TIMER_MAXIMUM), CMainFrame::LogoutTimerPeriod(0xFFFFFFFFu));
}

}  // namespace
