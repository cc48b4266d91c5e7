#include "rooms/load_word.h"

namespace {

const char* const kWords[] = {"空闲", "繁忙", "拥挤", "满"};

// Index 0-20 to word: 0-2 idle, 3-14 busy, 15-19 crowded, 20 full.
const unsigned char kTable[21] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};

}  // namespace

uint32_t GetLoadIndex(uint32_t online, uint32_t capacity)
{
    if (capacity == 0)
        return 0;
    // 64 bits: a count near 2^32 times 20 must not wrap.
    uint64_t index = static_cast<uint64_t>(online) * 20u / capacity;
    return index > 20 ? 20u : static_cast<uint32_t>(index);
}

const char* GetLoadWord(uint32_t online, uint32_t capacity)
{
    return kWords[kTable[GetLoadIndex(online, capacity)]];
}
