// The log behind glazel_test.h: the engine's theme calls in order.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace glazel {

void LogCall(uint32_t ordinal, BOOL result, const char* path = nullptr);

}  // namespace glazel
