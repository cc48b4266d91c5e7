// The test side of the stand-in's control pipe: one request, one reply, to a
// program that loaded Mirelle.dll with MIRELLE_CONTROL_PIPE set.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// The environment variable that names the pipe.
extern const char* const kMirellePipeVariable;

// A pipe name of the form the stand-in accepts, new on every call.
std::string NewMirellePipeName();

// Sends `request` to the pipe `name` and answers the reply ("ok <n>" or
// "error"), or an empty text when no reply came within `limitMs` (the pipe
// missing all that time, busy, or the exchange failing).
std::string AskMirelle(const std::string& name, const std::string& request, DWORD limitMs);

}  // namespace testsupport
