// The chime a room plays when another player calls the user: Lobby.exe
// carries it as wave resource 189, which the room plays from the program's
// own module, and it must be a short PCM wave the sound system can play.
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct WaveFormat {
    uint16_t format = 0, channels = 0;
    uint32_t rate = 0, byteRate = 0;
    uint16_t blockAlign = 0, bits = 0;
    const unsigned char* data = nullptr;
    uint32_t dataBytes = 0;
};

uint32_t Read32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint16_t Read16(const unsigned char* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

// Walks the RIFF chunks; false when the bytes are not a whole WAVE file.
bool ParseWave(const unsigned char* bytes, uint32_t size, WaveFormat* out)
{
    if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    if (Read32(bytes + 4) + 8 > size)
        return false;
    bool haveFormat = false;
    for (uint32_t at = 12; at + 8 <= size;) {
        const uint32_t length = Read32(bytes + at + 4);
        const unsigned char* body = bytes + at + 8;
        if (length > size - at - 8)
            return false;
        if (memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16) {
            out->format = Read16(body);
            out->channels = Read16(body + 2);
            out->rate = Read32(body + 4);
            out->byteRate = Read32(body + 8);
            out->blockAlign = Read16(body + 12);
            out->bits = Read16(body + 14);
            haveFormat = true;
        } else if (memcmp(bytes + at, "data", 4) == 0) {
            out->data = body;
            out->dataBytes = length;
        }
        at += 8 + length + (length & 1);
    }
    return haveFormat && out->data;
}

TEST(CallSound, LobbyCarriesAShortPcmChimeAsWave189)
{
    const std::string program = testsupport::ProgramFolder() + "Lobby.exe";
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << program;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(189), "WAVE");
    ASSERT_NE(nullptr, found);
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    ASSERT_NE(nullptr, bytes);

    WaveFormat wave;
    ASSERT_TRUE(ParseWave(bytes, size, &wave));
    EXPECT_EQ(1, wave.format) << "plain PCM";
    ASSERT_GE(wave.channels, 1);
    ASSERT_TRUE(wave.bits == 8 || wave.bits == 16) << wave.bits;
    EXPECT_EQ(wave.channels * wave.bits / 8, wave.blockAlign);
    EXPECT_EQ(wave.rate * wave.blockAlign, wave.byteRate);
    const double seconds = static_cast<double>(wave.dataBytes) / wave.byteRate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LE(seconds, 0.4);
    EXPECT_LE(size, 20000u) << "small";

    // It is heard: the samples reach a fair share of full scale.
    int peak = 0;
    if (wave.bits == 16) {
        for (uint32_t i = 0; i + 1 < wave.dataBytes; i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(Read16(wave.data + i)))));
        EXPECT_GT(peak, 32767 / 4);
    } else {
        for (uint32_t i = 0; i < wave.dataBytes; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(wave.data[i]) - 128));
        EXPECT_GT(peak, 127 / 4);
    }
    FreeLibrary(module);
}

}  // namespace
