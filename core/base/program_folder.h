// The folder the program was started from.
#pragma once

#include <string>

// The program's folder with its trailing backslash; empty when the program
// path cannot be read or does not fit MAX_PATH.
std::string ProgramFolder();
