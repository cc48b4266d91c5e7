// The proxy record callers hand to the updater (a null pointer means a
// direct connection) is part of the updater's public header.
#pragma once

#include "updater/include/wendrel.h"
