// Names a test makes outside its own process: unique per process and per
// use, so that test processes running at the same time never share one.
#pragma once

#include <string>

namespace testsupport {

// `prefix` followed by this process's id and a number new on every call.
std::string UniqueName(const std::string& prefix);

// A path in the temporary folder whose name comes from UniqueName. The file
// is made there, empty, with CREATE_NEW: a file an ended process of the same
// id left behind is never taken for it.
std::string UniqueTempPath(const std::string& prefix, const std::string& extension);

// A new empty folder in the temporary folder, made with CreateDirectoryA so
// that a folder already there is never taken over. Its path ends in a
// backslash; empty when no folder could be made.
std::string NewTempFolder(const std::string& prefix);

// Removes a folder made by NewTempFolder with everything in it.
void RemoveFolderTree(const std::string& folder);

// The folder of the running test program (build\bin), ending in a backslash.
std::string ProgramFolder();

// The folder for pictures a person looks at: build\artifacts beside the
// program folder given (by default the running program's), ending in a
// backslash, made when missing.
std::string ArtifactFolder(const std::string& programFolder = ProgramFolder());

// Where the running test saves a picture for a person to look at:
// build\artifacts\<suite>.<test><extension>, the folder made when missing.
std::string ArtifactPath(const std::string& extension);

}  // namespace testsupport
