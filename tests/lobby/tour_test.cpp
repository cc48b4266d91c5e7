// The tour on a real display: Lobby.exe, copied into a folder of its own,
// is logged in as demo through its login dialog, shows the maximised frame
// with the home page, and after "退出" and the logout advert's close button
// ends with exit code 0 and leaves nothing running. The pictures of each
// stage go to build/artifacts for a person to look at.
#include "tests/lobby/tour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/unique_name.h"

namespace {

using testsupport::ProgramFolder;

TEST(LobbyTour, LogsInShowsTheFrameAndExitsThroughTheAdvert)
{
    const std::string folder = testsupport::NewTempFolder("lobby_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(ProgramFolder(), folder));

    const tour::TourReport report = tour::RunTour(folder, testsupport::ArtifactPath(""));
    EXPECT_TRUE(report.passed()) << report.failure;
    const std::vector<std::string> all = {tour::kStageLoginDialog, tour::kStageLoggedIn,
                                          tour::kStageReminder, tour::kStageAdvert,
                                          tour::kStageEnded};
    EXPECT_EQ(all, report.stages);
    EXPECT_EQ(0u, report.exitCode);
    // demo has neither protection information nor a binding.
    ASSERT_EQ(2u, report.reminderLines.size());
    EXPECT_EQ(0u, report.reminderLines[0].find("1、没有填写保护信息"));
    EXPECT_EQ(0u, report.reminderLines[1].find("2、没有进行主机绑定"));
    // One picture for each stage with a window: the dialog, the frame, the
    // reminder, the advert.
    EXPECT_EQ(4u, report.screenshots.size());
    for (const std::string& shot : report.screenshots) {
        std::printf("screenshot: %s\n", shot.c_str());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(shot.c_str())) << shot;
    }
    testsupport::RemoveFolderTree(folder);
}

// A new user: "免费注册", the wizard's pages, "注册(&N)", and "登录(&C)" on
// the last page logs in as the new account, which lacks only the binding
// (its real name and identity card came with the registration).
TEST(LobbyTour, RegistersANewAccountAndLogsInAsIt)
{
    const std::string folder = testsupport::NewTempFolder("lobby_regist_tour_");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(tour::CopyProgramFolder(ProgramFolder(), folder));

    const std::string name = "tour" + std::to_string(GetCurrentProcessId() % 100000);
    const tour::TourReport report =
        tour::RunRegistrationTour(folder, testsupport::ArtifactPath(""), name);
    EXPECT_TRUE(report.passed()) << report.failure;
    const std::vector<std::string> all = {
        tour::kStageLoginDialog, "regist-page-0",       "regist-page-1",      "regist-page-2",
        "regist-page-3",         "regist-page-5",       tour::kStageLoggedIn, tour::kStageReminder,
        tour::kStageAdvert,      tour::kStageEnded};
    EXPECT_EQ(all, report.stages);
    EXPECT_EQ(0u, report.exitCode);
    EXPECT_EQ(name, report.registeredName);
    EXPECT_FALSE(report.registeredId.empty());
    EXPECT_NE("00000", report.registeredId);
    // The login that followed was the new account's.
    EXPECT_EQ(report.registeredId, report.configUserId);
    ASSERT_EQ(1u, report.reminderLines.size());
    EXPECT_EQ(0u, report.reminderLines[0].find("1、没有进行主机绑定"));
    for (const std::string& shot : report.screenshots) {
        std::printf("screenshot: %s\n", shot.c_str());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(shot.c_str())) << shot;
    }
    testsupport::RemoveFolderTree(folder);
}

}  // namespace
