/*
 * Turns network and instance-guard results into lobby codes, and lobby codes into message texts.
 * Both number tables are searched by one helper that hands back a number it does not find, so a
 * success of 0 stays 0 and an unlisted error keeps its own number. The text lookup formats a code
 * that has no entry.
 */
#include "core/base/result_codes.h"

#include <cstdio>

namespace {

struct CodePair {
    int32_t from;
    uint32_t to;
};

// The keys run from 3 to 368 and the targets start at 4097, so a translated code is never a key
// itself: 24 becomes 4133, and 4133 stays 4133.
const CodePair kNetErrors[] = {
    {3, LR_CANNOT_CONNECT},
    {4, LR_TIMEOUT},
    {5, LR_CANCELLED},
    {6, LR_NETWORK_ERROR},
    {14, LR_CONNECTION_REFUSED},
    {15, LR_BAD_LOGIN},
    {16, LR_LOGIN_REFUSED},
    {19, LR_PROXY_NO_RESPONSE},
    {21, LR_SERVER_NOT_STARTED},
    {24, LR_SERVER_ERROR},
    {25, LR_SERVER_CLOSED},
    {259, LR_INVALID_ACCOUNT},
    {265, LR_ROOM_FULL},
    {289, LR_IP_RESTRICTED},
    {302, LR_NOT_ENOUGH_BEANS_OR_SCORE},
    {303, LR_ROOM_PASSWORD},
    {312, LR_USER_EXISTS},
    {323, LR_USER_NOT_FOUND},
    {328, LR_WRONG_PASSWORD},
    {339, LR_PEER_NO_BANK},
    {341, LR_LEAVE_ROOM_FIRST},
    {345, LR_NOT_ENOUGH_BEANS},
    {346, LR_GIFT_TO_SELF},
    {347, LR_GAME_NOT_CONFIGURED},
    {349, LR_NO_PERMISSION},
    {350, LR_PERMISSION_SUSPENDED},
    {352, LR_CODE_4135},
    {354, LR_PASSWORD_WRONG},
    {362, LR_LOOKON_CLOSED},
    {365, LR_BAD_VERIFY_CODE},
    {366, LR_BAD_PROTECTION_INFO},
    {367, LR_ACCOUNT_CLOSED},
    {368, LR_BOUND_ELSEWHERE},
};

// Kept apart from the table above because 345 needs another answer here: 521 for the game client,
// 4116 for the lobby.
const CodePair kFeeResults[] = {
    {345, 521},
    {379, 522},
    {381, 520},
};

struct CodeText {
    uint32_t code;
    const char* text;
};

const char kLoginRefusedText[] = "服务器拒绝登录，可能的原因：\r\n"
                                 "1、与其它主机绑定；\r\n"
                                 "2、被管理员封号；\r\n"
                                 "3、被管理员列入黑名单。\r\n"
                                 "如有疑问，请与客服联系。";

// Codes with a text of their own; "" is an empty text. Codes not listed get
// the default format.
const CodeText kTexts[] = {
    {LR_OK, ""},
    {LR_CANCELLED, ""},
    {LR_NO_MEMORY, "内存不足。"},
    {LR_NO_THREAD, ""},
    {LR_TIMEOUT, "操作超时。"},
    {LR_BAD_LOGIN, "用户名或密码错误。"},
    {LR_ALREADY_LOGGED_IN, "已经登录。"},
    {LR_ROOM_CLOSED, "已经退出房间。"},
    {LR_ROOM_PASSWORD, "密码错误。"},
    {LR_NOT_ENOUGH_BEANS_OR_SCORE, "欢乐豆或积分不足。"},
    {LR_GAME_START_FAILED, "启动游戏客户端失败。"},
    {LR_USER_EXISTS, "用户名已经存在。"},
    {LR_WRONG_PASSWORD, "密码错误。"},
    {LR_LEAVE_ROOM_FIRST, "请先退出房间。"},
    {LR_NOT_ENOUGH_BEANS, "欢乐豆不足。"},
    {LR_GIFT_TO_SELF, "不能赠送给自己。"},
    {LR_GAME_NOT_CONFIGURED, "游戏尚未完成配置。"},
    {LR_NETWORK_ERROR, "网络错误。"},
    {LR_SERVER_NOT_STARTED, "服务器未启动。"},
    {LR_CANNOT_CONNECT, "无法连接服务器。"},
    {LR_PROXY_NO_RESPONSE, "代理服务器未响应。"},
    {LR_LOGIN_REFUSED, kLoginRefusedText},
    {LR_PEER_NO_BANK, "对方保管箱未创建。"},
    {LR_IP_RESTRICTED, "玩家设置了IP限制。"},
    {LR_USER_NOT_FOUND, "查询的用户不存在。"},
    {LR_SERVER_BUSY, "服务器忙，请稍后再试。"},
    {LR_ROOM_FULL, "房间人数已满。"},
    {LR_NO_PERMISSION, "没有此操作权限。"},
    {LR_PASSWORD_WRONG, "密码错误。"},
    {LR_PERMISSION_SUSPENDED, "操作权限被临时取消。"},
    {LR_SERVER_ERROR, "服务器异常,请稍后重试。"},
    {LR_SERVER_CLOSED, "服务器已关闭。"},
    {LR_CONNECTION_REFUSED, "服务器拒绝连接。"},
    {LR_BAD_VERIFY_CODE, "验证码错误。"},
    {LR_BAD_PROTECTION_INFO, "保护信息错误。"},
    {LR_ACCOUNT_CLOSED, "帐号被封闭。"},
    {LR_BOUND_ELSEWHERE, "与其它主机绑定。"},
    {LR_INVALID_ACCOUNT, "无效的账号。"},
    {LR_LOOKON_CLOSED, "对不起，目前暂不开放旁观功能。"},
    {LR_ROOM_INIT_FAILED, "未能正确初始化房间。"},
    {LR_GAME_FILE_MISSING, "游戏文件不存在。"},
};

// The first match wins. A value from 0x80000000 up turns negative in the cast, matches no key and
// is returned unchanged.
template <size_t N>
uint32_t Translate(const CodePair (&table)[N], uint32_t value)
{
    const int32_t key = static_cast<int32_t>(value);
    for (const CodePair& pair : table) {
        if (pair.from == key)
            return pair.to;
    }
    return value;
}

}  // namespace

uint32_t MapNetError(uint32_t netResult)
{
    return Translate(kNetErrors, netResult);
}

// A 2 becomes 4124, which has no text entry and so gets the numbered message, while 1 becomes
// 4099, whose text is empty.
uint32_t MapInstanceResult(uint32_t guardResult)
{
    switch (guardResult) {
    case 0: return LR_OK;
    case 1: return LR_NO_THREAD;
    case 2: return LR_OTHER_INSTANCE;
    default: return guardResult;
    }
}

uint32_t MapFeeResult(uint32_t netResult)
{
    return Translate(kFeeResults, netResult);
}

std::string GetResultText(uint32_t code)
{
    for (const CodeText& entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    char text[48];
    // The code is printed signed, so 0xFFFFFFFF appears as -1. The number takes at most 11
    // characters, which leaves room in the 48 bytes for the words around it.
    std::snprintf(text, sizeof text, "错误代码:%d。", static_cast<int>(code));
    return text;
}
