// The tour of Lobby.exe as a user makes it: start the program, log in as
// demo through the login dialog, see the maximised main frame with its home
// page, press "退出" and close the logout advert, and see the program end
// with exit code 0. Shared by tour_driver.exe (scripts/run without a
// display), the display test and the start-up benchmark.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tour {

// Polls `ready` every 20 ms until it holds; false once `limitMs` have passed.
bool WaitFor(DWORD limitMs, const std::function<bool()>& ready);

// Copies the program folder `from` (ending in a backslash) into `to` (an
// existing folder ending in a backslash), subfolders included, leaving out
// the test and benchmark programs and the settings a run writes
// (config.ini, setting.ini, favourite.ini). False when a copy failed.
bool CopyProgramFolder(const std::string& from, const std::string& to);
// Removes such a copy (a folder ending in a backslash) with everything in it.
void RemoveProgramFolder(const std::string& folder);

// The first visible top-level window of process `pid` that `accept` takes.
using WindowTest = bool (*)(HWND window, void* context);
HWND FindProcessWindow(DWORD pid, WindowTest accept, void* context = nullptr);

// The login dialog of process `pid` once it is visible with its account
// page, or null.
HWND FindLoginDialog(DWORD pid);

// Saves the screen's area of `rect` as a PNG. False when it could not.
bool SaveScreenPng(const RECT& rect, const std::string& path);

struct TourReport {
    std::vector<std::string> stages;       // the stages reached, in order
    std::vector<std::string> screenshots;  // the pictures saved, in order
    std::vector<std::string> reminderLines;  // the security reminder's numbered lines
    std::string registeredName, registeredId;  // what the wizard's last page showed
    std::string configUserId;              // config.ini's [UserKey] user1id after the login
    std::string failure;                   // empty when the tour passed
    DWORD exitCode = STILL_ACTIVE;         // the lobby's, once it ended
    bool passed() const { return failure.empty(); }
};

// The stage names, in the order the tour reaches them.
extern const char* const kStageLoginDialog;  // the login dialog is up
extern const char* const kStageLoggedIn;     // the maximised frame shows the home page
extern const char* const kStageReminder;     // the security reminder is up (then closed)
extern const char* const kStageAdvert;       // the frame is gone, the logout advert is up
extern const char* const kStageEnded;        // the lobby ended with 0, nothing left behind

// Runs the tour on the Lobby.exe of `programFolder` (ending in a
// backslash). Pictures go to `shotPrefix` + "-<stage>-<pid>-<n>.png". A
// lobby still running when the tour fails is ended.
TourReport RunTour(const std::string& programFolder, const std::string& shotPrefix);

// The same tour for a new user: "免费注册" on the login dialog, the wizard's
// pages filled in (stages "regist-page-<n>" for the pages that stay up long
// enough to be seen: all but the registration notice), "注册(&N)", and
// "登录(&C)" on the last page logs in as the new account `userName`.
TourReport RunRegistrationTour(const std::string& programFolder, const std::string& shotPrefix,
                               const std::string& userName);

}  // namespace tour
