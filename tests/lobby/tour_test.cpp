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
                                          tour::kStageAdvert, tour::kStageEnded};
    EXPECT_EQ(all, report.stages);
    EXPECT_EQ(0u, report.exitCode);
    // One picture for each stage with a window: the dialog, the frame, the
    // advert.
    EXPECT_EQ(3u, report.screenshots.size());
    for (const std::string& shot : report.screenshots) {
        std::printf("screenshot: %s\n", shot.c_str());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(shot.c_str())) << shot;
    }
    testsupport::RemoveFolderTree(folder);
}

}  // namespace
