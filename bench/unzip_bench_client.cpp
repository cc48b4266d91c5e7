// The Windows side of the unzip benchmark (bench/unzip_bench.py runs it
// under Wine): unpacks one downloaded archive into one path with the
// updater's unpacking step and prints the seconds it took and its result.
#include <windows.h>

#include <cstdio>

#include "updater/include/wendrel.h"
#include "updater/install/unzip_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: unzip_bench_client ARCHIVE OUTPUT\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const int32_t result = UnpackDownload(argv[1], argv[2], nullptr, nullptr);
    QueryPerformanceCounter(&end);
    std::printf("%.3f %d\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                static_cast<int>(result));
    return result == UPD_OK ? 0 : 1;
}
