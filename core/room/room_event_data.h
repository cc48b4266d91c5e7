// Reading the platform's packed event records, shared by the room-event
// files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/bounded_text.h"

namespace room_event_data {

// Platform records are packed: fields are read by offset.
template <class T>
inline T Read(const void* data, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

template <class T>
inline const T* ReadPointer(const void* data, size_t offset)
{
    return Read<const T*>(data, offset);
}

// Copies a platform text field of `size` bytes into a field of the same
// size, up to its terminating zero, which is forced inside the field when the
// platform left it out; a cut never splits a double-byte character.
inline void CopyBoundedText(char* out, const char* in, size_t size)
{
    ::CopyBoundedText(out, size, in, size);
}

inline uint32_t LowByte(uint32_t state)
{
    return state & 0xFF;
}

}  // namespace room_event_data
