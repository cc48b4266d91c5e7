// The word that shows how full a room is, shared by the content window's
// captions and the game tree.
#pragma once

#include <stdint.h>

// "空闲", "繁忙", "拥挤" or "满" for min(20, online * 20 / capacity); a room
// whose capacity is 0 reads "空闲".
const char* GetLoadWord(uint32_t online, uint32_t capacity);
// The table index behind the word (0-20).
uint32_t GetLoadIndex(uint32_t online, uint32_t capacity);
