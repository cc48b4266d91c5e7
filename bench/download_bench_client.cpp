// The Windows side of the download benchmark (bench/download_bench.py runs
// it under Wine): downloads one address into one path with the segmented
// downloader and prints the seconds the download took and its kind.
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "updater/download/segment_downloader.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: download_bench_client URL PATH THREADS\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr)))
        return 3;
    CSegmentDownloader downloader;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const int kind = downloader.Download(argv[1], nullptr, 15000, argv[2],
                                         static_cast<uint32_t>(std::atoi(argv[3])), nullptr);
    QueryPerformanceCounter(&end);
    CoUninitialize();
    std::printf("%.3f %d\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                kind);
    return kind == DL_OK ? 0 : 1;
}
