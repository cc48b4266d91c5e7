// news_probe.exe <file>: stands in for the program the shell opens a text
// file with. It appends the path it was given and the file's bytes to the
// file that LOBBY_NEWS_RECORD names.
#include <windows.h>

#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    char record[MAX_PATH] = {};
    if (argc < 2 || !GetEnvironmentVariableA("LOBBY_NEWS_RECORD", record, MAX_PATH))
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::ofstream out(record, std::ios::binary | std::ios::app);
    out << argv[1] << "\n" << bytes.str();
    return out ? 0 : 1;
}
