// Small pictures of the resource stand-ins: a filled rounded square in one
// colour with an optional inner dot, made as a new icon the caller owns.
#pragma once

#include <windows.h>

HICON MakeBadgeIcon(int size, COLORREF fill, COLORREF dot, bool withDot);
