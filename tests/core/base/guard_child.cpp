// Second process for the single-instance guard tests:
//   guard_child <name> create            exit code: Create's result
//   guard_child <name> activate          exit code: Create * 16 + ActivateOther
//   guard_child <name> store <window>    exit code: Create * 16 + StoreWindow
// 99 for a command line it does not understand.
#include "core/base/instance_guard.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 99;
    CSingleInstanceGuard guard;
    const uint32_t created = guard.Create(argv[1]);
    if (std::strcmp(argv[2], "create") == 0)
        return static_cast<int>(created);
    if (std::strcmp(argv[2], "activate") == 0)
        return static_cast<int>(created * 16 + guard.ActivateOther());
    if (std::strcmp(argv[2], "store") == 0 && argc == 4) {
        HWND window = reinterpret_cast<HWND>(std::strtoul(argv[3], nullptr, 10));
        return static_cast<int>(created * 16 + guard.StoreWindow(window));
    }
    return 99;
}
