// Stand-in used only while core/des.cpp is not in the tree: every cipher
// call fails, so keyed game frames are refused with a cipher failure.
#include "core/des.h"

bool CDesCipher::Crypt(uint8_t*, const uint8_t*, int32_t, const uint8_t*, int32_t, bool) {
    return false;
}
