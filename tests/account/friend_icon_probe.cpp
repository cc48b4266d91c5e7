// Run by the friend window's test from a folder of its own: adds one friend
// to a friend window and answers with its exit code whether the friend got
// a head icon: 1 with an icon, 0 without one, 2 when the window or the
// item could not be made.
#include "account/friend_manager_dlg.h"
#include "res/account_res.h"

#include <windows.h>

int main()
{
    CFriendManagerDlg dialog;
    if (!dialog.Create(IDD_FRIEND_MANAGER, nullptr))
        return 2;
    FRIEND_INFO info = {};
    info.kind = FRIEND_KIND_FRIEND;
    info.userId = 90001;
    lstrcpynA(info.name, "小明", sizeof info.name);
    info.sex = info.headIcon = 1;
    OWNER_TREE_NODE* group = nullptr;
    if (dialog.AddFriendItem(info, FRIEND_KIND_GROUP, &group) != 0 || !group)
        return 2;
    OWNER_TREE_NODE* item = dialog.GetTree().GetChildItem(group);
    if (!item)
        return 2;
    const int pictures = ImageList_GetImageCount(dialog.GetImageList(1));
    if (item->expandedImage == -1 && pictures == 2)
        return 0;
    if (item->expandedImage == 2 && pictures == 3)
        return 1;
    return 2;
}
