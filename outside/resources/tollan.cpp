// Tollan: a game's level library as the lobby loads it from the game's folder
// or from the "common" folder beside it. It turns a player's score (score
// rooms) or beans (bean rooms) into a level and its title, and hands out a
// small icon per level. The icons stay the library's: they are drawn on
// first use and destroyed when the library is unloaded.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct Level {
    int64_t from;  // lowest amount of the level
    const char* title;
};

// Score rooms: titles by score.
const Level kScoreLevels[] = {
    {INT64_MIN, "负分新丁"}, {0, "新手上路"},    {100, "初窥门径"}, {500, "渐入佳境"},
    {2000, "身经百战"},      {8000, "一代高手"}, {30000, "宗师"},   {100000, "棋牌至尊"},
};
// Bean rooms: titles by beans.
const Level kBeanLevels[] = {
    {INT64_MIN, "囊中羞涩"}, {0, "平民"},       {1000, "小康"},     {10000, "富户"},
    {100000, "财主"},        {1000000, "富豪"}, {10000000, "巨贾"}, {100000000, "首富"},
};
constexpr uint32_t kLevelCount = 8;
static_assert(sizeof(kScoreLevels) / sizeof(kScoreLevels[0]) == kLevelCount, "score levels");
static_assert(sizeof(kBeanLevels) / sizeof(kBeanLevels[0]) == kLevelCount, "bean levels");

uint32_t LevelOf(const Level* table, int64_t amount)
{
    uint32_t level = 0;
    for (uint32_t i = 0; i < kLevelCount; ++i)
        if (amount >= table[i].from)
            level = i;
    return level;
}

// Icons by (normal or alternate, attribute set or not, bean room, level).
constexpr int kIconSize = 16;
HICON g_icons[2][2][2][kLevelCount];
std::mutex g_iconLock;  // guards g_icons

// One small round badge: the colour names the room type and level, the
// alternate kind is drawn paler, a set attribute adds a white ring.
HICON DrawIcon(uint32_t kind, bool attribute, bool beans, uint32_t level)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kIconSize;
    bi.bmiHeader.biHeight = -kIconSize;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour)
        return nullptr;
    HBITMAP mask = CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr);
    if (!mask) {
        DeleteObject(colour);
        return nullptr;
    }
    const uint8_t step = static_cast<uint8_t>(level * 30);
    uint8_t r = beans ? 230 : static_cast<uint8_t>(40 + step / 2);
    uint8_t g = beans ? static_cast<uint8_t>(60 + step) : static_cast<uint8_t>(90 + step / 2);
    uint8_t b = beans ? 30 : 220;
    if (kind != 0) {
        r = static_cast<uint8_t>((r + 255) / 2);
        g = static_cast<uint8_t>((g + 255) / 2);
        b = static_cast<uint8_t>((b + 255) / 2);
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    const int c2 = kIconSize - 1;  // twice the centre
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const int dx = 2 * x - c2;
            const int dy = 2 * y - c2;
            const int d = dx * dx + dy * dy;
            uint32_t pixel = 0;
            if (d <= 15 * 15) {
                const bool ring = attribute && d >= 11 * 11;
                pixel =
                    ring ? 0xFFFFFFFFu : 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
            }
            pixels[y * kIconSize + x] = pixel;
        }
    }
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

void DestroyIcons()
{
    std::lock_guard<std::mutex> lock(g_iconLock);
    for (auto& a : g_icons)
        for (auto& b : a)
            for (auto& c : b)
                for (HICON& icon : c)
                    if (icon) {
                        DestroyIcon(icon);
                        icon = nullptr;
                    }
}

}  // namespace

// The level of an amount and its title; null for nothing to say.
extern "C" const char* __stdcall GetLevelInfo(uint32_t* level, int64_t amount, uint32_t beans)
{
    const Level* table = beans ? kBeanLevels : kScoreLevels;
    const uint32_t n = LevelOf(table, amount);
    if (level)
        *level = n;
    return table[n].title;
}

// The icon of a level: kind 0 normal, 1 alternate; 0 for another kind or a
// level the library does not have.
extern "C" HICON __stdcall GetGameLevelIcon(uint32_t kind, uint8_t attribute, uint32_t level,
                                            uint32_t beanRoom)
{
    if (kind > 1 || level >= kLevelCount)
        return nullptr;
    const int a = attribute ? 1 : 0;
    const int b = beanRoom ? 1 : 0;
    std::lock_guard<std::mutex> lock(g_iconLock);
    HICON& icon = g_icons[kind][a][b][level];
    if (!icon)
        icon = DrawIcon(kind, a != 0, b != 0, level);
    return icon;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // On process exit the system frees the icons itself.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        DestroyIcons();
    return TRUE;
}
