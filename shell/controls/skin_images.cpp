/*
 * Keeps one pointer to the skin engine, which is not owned here and must stay valid while set, and
 * loads images through it once it reports a loaded skin.
 */
#include "shell/controls/skin_images.h"

#include "shell/skin_engine.h"

namespace {

CSkinEngine* g_imageEngine = nullptr;  // UI thread only

}  // namespace

void SetSkinImageEngine(CSkinEngine* engine)
{
    g_imageEngine = engine;
}

CSkinEngine* GetSkinImageEngine()
{
    return g_imageEngine;
}

void* GetSkinImageSource()
{
    if (!g_imageEngine || !g_imageEngine->IsLoaded() || !g_imageEngine->GetHandle())
        return nullptr;
    return g_imageEngine->SkinEngineGetImageSource(g_imageEngine->GetHandle());
}

HBITMAP LoadSkinImage(void* imageSource, const char* name)
{
    if (!g_imageEngine || !g_imageEngine->IsLoaded() || !imageSource || !name || !*name)
        return nullptr;
    HBITMAP bitmap = nullptr;
    // The call's own result is not used: bitmap stays null unless the engine fills it in.
    g_imageEngine->SkinEngineLoadImage(imageSource, name, &bitmap);
    return bitmap;
}
