// CFriendFrame: what the friend window needs of the main frame: its list of
// friend ids (what the rooms mark and the limit counts) and the open rooms'
// player lists. The program's main frame derives from it.
#pragma once

#include <windows.h>

#include <cstdint>

class CFriendFrame {
public:
    virtual ~CFriendFrame() = default;

    // Adding an id already there and removing one that is not change
    // nothing.
    virtual int UpdateFriendId(uint64_t id, BOOL add) = 0;
    virtual int GetFriendCount() const = 0;
    // Every open room's player list marks or unmarks the ids.
    virtual int AddFriendsToRooms(const uint64_t* ids, int count) = 0;
    virtual int RemoveFriendsFromRooms(const uint64_t* ids, int count) = 0;
};

// The given frame, else the application's main window when it is a
// CFriendFrame, else none.
CFriendFrame* ResolveFriendFrame(CFriendFrame* given);
// The application's main window, or none.
HWND FriendMainWindow();

// The most friends a user may keep.
constexpr int kFriendLimit = 256;
