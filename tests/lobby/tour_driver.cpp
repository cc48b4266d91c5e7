// tour_driver.exe <program folder> <picture prefix>: tours Lobby.exe of the
// program folder (login as demo, the maximised frame with its home page,
// "退出", the logout advert's close button) and prints each stage and the
// path of each picture saved. Exit code 0 when the whole tour passed.
#include "tests/lobby/tour.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tour_driver <program folder> <picture prefix>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    const tour::TourReport report = tour::RunTour(folder, argv[2]);
    for (const std::string& stage : report.stages)
        std::printf("tour: %s\n", stage.c_str());
    for (const std::string& shot : report.screenshots)
        std::printf("screenshot: %s\n", shot.c_str());
    if (!report.passed()) {
        std::printf("tour: failed: %s\n", report.failure.c_str());
        return 1;
    }
    std::printf("tour: passed\n");
    return 0;
}
