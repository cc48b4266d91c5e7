// The main frame's side of the friend work as the friend tests see it: the
// friend ids it keeps and the ids the rooms were told to mark or unmark.
#pragma once

#include "account/friend_frame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace accounttest {

class FakeFriendFrame : public CFriendFrame {
public:
    int UpdateFriendId(uint64_t id, BOOL add) override
    {
        auto found = std::find(ids.begin(), ids.end(), id);
        if (add && found == ids.end())
            ids.push_back(id);
        if (!add && found != ids.end())
            ids.erase(found);
        return 1;
    }
    int GetFriendCount() const override { return static_cast<int>(ids.size()) + padding; }
    int AddFriendsToRooms(const uint64_t* list, int count) override
    {
        for (int i = 0; i < count; ++i)
            marked.push_back(list[i]);
        return 0;
    }
    int RemoveFriendsFromRooms(const uint64_t* list, int count) override
    {
        for (int i = 0; i < count; ++i)
            unmarked.push_back(list[i]);
        return 0;
    }
    std::vector<uint64_t> ids, marked, unmarked;
    int padding = 0;  // friends beyond these ids, for the limit
};

}  // namespace accounttest
