// The unpacking step of a download: a downloaded zip archive becomes the
// one file it holds.
#pragma once

#include <cstdint>

#include "updater/install/zip_codec.h"

// Asked before every piece of the archive read and of the file written;
// false stops the unpacking.
typedef bool (*UPD_UNZIP_HOOK)(void* data);

// Unpacks the archive's first file into `output`, creating the output's
// folders and replacing any file there. On failure the output is deleted
// and `reason` (when given) says why.
bool UnzipFile(const char* archive, const char* output, UPD_UNZIP_HOOK hook, void* hookData,
               ZipResult* reason = nullptr);

// UnzipFile between two checks of the archive: UPD_ERR_UNZIP_OPEN when the
// archive cannot be opened for reading and writing, UPD_ERR_UNZIP when the
// unpacking fails (a stop answer too), else UPD_OK: the output then has the
// archive's last-write time and the archive is deleted.
int32_t UnpackDownload(const char* archive, const char* output, UPD_UNZIP_HOOK hook,
                       void* hookData);
