// Lobby.exe: the application object and the program's entry.
#include "lobby/lobby_app.h"

#include <windows.h>

namespace {

CLobbyApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    return theApp.Start(instance, commandLine);
}
