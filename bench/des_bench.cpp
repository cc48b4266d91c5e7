// Throughput of two-key triple DES (16-byte key, encrypt) over a 1 MiB
// buffer, in MB/s (10^6 bytes per second).
#include "proto/des.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    const int32_t kSize = 1 << 20;
    std::vector<uint8_t> buffer(kSize);
    for (int32_t i = 0; i < kSize; ++i)
        buffer[i] = static_cast<uint8_t>(i * 131 + 7);
    const uint8_t key[16] = {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x28, 0xB6, 0x4F,
                             0x72, 0x1D, 0xC8, 0x95, 0x0B, 0x66, 0xFA, 0x33};

    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    double seconds = 0;
    long long bytes = 0;
    // In place, so each pass works on the previous pass's output.
    while (seconds < 1.0) {
        if (!DesCrypt(buffer.data(), buffer.data(), kSize, key, 16, false)) {
            std::fprintf(stderr, "DesCrypt failed\n");
            return 1;
        }
        bytes += kSize;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf("%.2f MB/s\n", bytes / seconds / 1e6);
    return 0;
}
