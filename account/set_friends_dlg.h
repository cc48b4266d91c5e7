// CSetFriendsDlg: runs one friend request on the platform in the progress
// box (operation 17) and reports a failure; on success it updates the main
// frame's friend-id list. A runner for one request: it has no window.
#pragma once

#include "account/friend_frame.h"
#include "core/platform/core_records.h"
#include "shell/owner_callback.h"

#include <windows.h>

#include <cstdint>
#include <vector>

enum : uint32_t {
    FOP_ADD_IDS = 1,     // LC_AddToPlayerList with the ids
    FOP_ADD_LOOKUP = 2,  // LC_AddToPlayerList2 by name or id
    FOP_REMOVE = 3,      // LC_DeleteFromPlayerList
};

class CSetFriendsDlg : public COwnerCallback {
public:
    enum : int { OP_SET_FRIENDS = 17 };

    explicit CSetFriendsDlg(CFriendFrame* frame) : m_frame(frame) { }

    // The ids are copied.
    void SetIds(uint32_t operation, const uint64_t* ids, uint32_t count, HWND notify);
    // kind 1: data is a zero-terminated user name; 0: a u64 user id. The
    // found player lands in *entry.
    void SetLookup(uint32_t operation, uint32_t kind, const void* data, uint32_t listType,
                   PLAYER_LIST_ENTRY* entry, HWND notify);
    // 0 on success, else the LR_ code after the failure message.
    int Run();

    int OnOwnerCall(int kind, int code, int param) override;

private:
    int RunPlatformCall();

    CFriendFrame* m_frame;
    uint32_t m_operation = 0;
    std::vector<uint64_t> m_ids;
    HWND m_notify = nullptr;
    uint32_t m_kind = 0;
    const void* m_data = nullptr;
    uint32_t m_listType = 1;
    PLAYER_LIST_ENTRY* m_entry = nullptr;
};
