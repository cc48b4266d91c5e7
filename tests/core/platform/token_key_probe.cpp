// Exits with 0 when the login token key the call layer uses equals the first
// argument, else 1. Run from a folder that holds the config.ini under test.
#include <string>

#include "core/platform/net_call.h"

int main(int argc, char** argv)
{
    return argc > 1 && LoginTokenKey() == argv[1] ? 0 : 1;
}
