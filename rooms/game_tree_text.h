// The texts of the game tree's items, made from their records. No window
// code here, so the rules can be tested alone.
#pragma once

#include "rooms/game_tree_node.h"

#include <string>

// Shown under a kind or group before and while its children load, and
// after a load that failed.
extern const char kTreeLoadingText[];
extern const char kTreeLoadFailedText[];

// The rights bit that makes the tree show online counts.
constexpr uint64_t kRightShowCounts = 0x80;

// "%s(%d人)" for folders, kinds and groups, "%s (%s)(%d人)" for rooms (name,
// load word, count); without counts the name, or the name and load word.
std::string FormatGameTreeText(const GAME_TREE_NODE& node, bool showCounts);
