/*
 * Builds the caption of a tree item from its record, choosing the form by record type and by
 * whether counts are wanted.
 */
#include "rooms/game_tree_text.h"

#include "rooms/load_word.h"

#include <cstdio>
#include <cstring>

const char kTreeLoadingText[] = "正在读取站点信息...";
const char kTreeLoadFailedText[] = "下载列表失败，请重试";

std::string FormatGameTreeText(const GAME_TREE_NODE& node, bool showCounts)
{
    // The name field may fill its whole width without a terminator.
    const std::string name(node.name, strnlen(node.name, sizeof node.name));
    // snprintf cuts anything longer than 199 bytes and still terminates it; the name takes at most
    // 100 of them.
    char text[200];
    if (node.type == GTN_ROOM) {
        const char* word = GetLoadWord(node.onlineCount, node.capacity);
        if (showCounts)
            snprintf(text, sizeof text, "%s (%s)(%d人)", name.c_str(), word,
                     static_cast<int>(node.onlineCount));
        else
            snprintf(text, sizeof text, "%s (%s)", name.c_str(), word);
        return text;
    }
    if (!showCounts)
        return name;
    snprintf(text, sizeof text, "%s(%d人)", name.c_str(), static_cast<int>(node.onlineCount));
    return text;
}
