// The theme images the lobby's controls load through the skin engine. The
// application hands over its engine at start-up; without one every image
// reads as missing.
#pragma once

#include <windows.h>

class CSkinEngine;

void SetSkinImageEngine(CSkinEngine* engine);
CSkinEngine* GetSkinImageEngine();

// The loaded theme's image source, or null.
void* GetSkinImageSource();
// A named image of that source as a new bitmap the caller deletes, or null.
HBITMAP LoadSkinImage(void* imageSource, const char* name);
