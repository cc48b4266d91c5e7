// The Windows side of the pinyin benchmark (bench/pinyin_bench.py runs it
// under Wine): the table's build time, then the names of one file (code page
// 936, one a line) sorted by ComparePinyin, best of three. Prints
// "BUILD_MS LOAD_MS SORT_SECONDS NAMES ORDERED".
#include "account/pinyin.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

bool ReadNames(const char* path, std::vector<std::string>& names)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty())
        names.push_back(line);
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pinyin_bench_client NAMES\n");
        return 2;
    }
    std::vector<std::string> names;
    if (!ReadNames(argv[1], names) || names.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    // The process-wide build, once; then the median of repeated builds into
    // a table of our own.
    double start = Now();
    LoadPinyinTable();
    const double loadMs = (Now() - start) * 1000;
    std::vector<PINYIN_ENTRY> table(kPinyinEntryCount);
    std::vector<double> builds;
    for (int i = 0; i < 21; ++i) {
        std::fill(table.begin(), table.end(), PINYIN_ENTRY{});
        start = Now();
        BuildPinyinEntries(table.data());
        builds.push_back((Now() - start) * 1000);
    }
    std::sort(builds.begin(), builds.end());

    double best = 1e9;
    std::vector<const char*> sorted;
    for (int round = 0; round < 3; ++round) {
        sorted.clear();
        for (const std::string& name : names)
            sorted.push_back(name.c_str());
        start = Now();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const char* a, const char* b) { return ComparePinyin(a, b) < 0; });
        best = std::min(best, Now() - start);
    }
    bool ordered = true;
    for (size_t i = 1; i < sorted.size(); ++i)
        ordered = ordered && ComparePinyin(sorted[i - 1], sorted[i]) <= 0;

    std::printf("%.3f %.3f %.6f %u %d\n", builds[builds.size() / 2], loadMs, best,
                static_cast<unsigned>(sorted.size()), ordered ? 1 : 0);
    return ordered ? 0 : 1;
}
