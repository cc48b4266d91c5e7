// The control pipe for a test process (see control_pipe.cpp and README).
#pragma once

#include <string>

namespace mirelle {

// Opens the pipe MIRELLE_CONTROL_PIPE names, once per process, when the name
// has the control pipe's form and no pipe of that name exists yet.
void StartControlPipeIfNamed();

// Whether `name` is \\.\pipe\mirelle_control_<digits>_<digits>.
bool IsControlPipeName(const std::string& name);

// Runs one request ("lose <room> <reason>", "step <n>" with n 1-1000,
// "violations", "activity 0|1", "game <room> start|end") and gives its reply: "ok <number>",
// for "game" also "none" or "later <steps>", or "error".
std::string RunControlCommand(const char* request);

}  // namespace mirelle
