// Lobby result codes (LR_), the translations onto them, and their texts.
#pragma once

#include <cstdint>
#include <string>

enum : uint32_t {
    LR_OK = 0,
    LR_CANCELLED = 4097,
    LR_NO_MEMORY = 4098,
    LR_NO_THREAD = 4099,
    LR_BUFFER_TOO_SMALL = 4101,
    LR_BUSY = 4102,
    LR_TIMEOUT = 4103,
    LR_SEAT_TAKEN = 4105,
    LR_BAD_LOGIN = 4106,
    LR_ALREADY_LOGGED_IN = 4107,
    LR_ROOM_CLOSED = 4108,
    LR_ROOM_PASSWORD = 4109,
    LR_NOT_ENOUGH_BEANS_OR_SCORE = 4110,
    LR_GAME_START_FAILED = 4111,
    LR_BAD_SEAT_STATE = 4112,
    LR_USER_EXISTS = 4113,
    LR_WRONG_PASSWORD = 4114,
    LR_LEAVE_ROOM_FIRST = 4115,
    LR_NOT_ENOUGH_BEANS = 4116,
    LR_GIFT_TO_SELF = 4117,
    LR_GAME_NOT_CONFIGURED = 4118,
    LR_NETWORK_ERROR = 4119,
    LR_SERVER_NOT_STARTED = 4120,
    LR_CANNOT_CONNECT = 4121,
    LR_PROXY_NO_RESPONSE = 4122,
    LR_LOGIN_REFUSED = 4123,
    LR_OTHER_INSTANCE = 4124,
    LR_PEER_NO_BANK = 4125,
    LR_IP_RESTRICTED = 4126,
    LR_USER_NOT_FOUND = 4127,
    LR_SERVER_BUSY = 4128,
    LR_ROOM_FULL = 4129,
    LR_NO_PERMISSION = 4130,
    LR_PASSWORD_WRONG = 4131,
    LR_PERMISSION_SUSPENDED = 4132,
    LR_SERVER_ERROR = 4133,
    LR_SERVER_CLOSED = 4134,
    LR_CODE_4135 = 4135,
    LR_CONNECTION_REFUSED = 4136,
    LR_BAD_VERIFY_CODE = 4137,
    LR_BAD_PROTECTION_INFO = 4138,
    LR_ACCOUNT_CLOSED = 4139,
    LR_BOUND_ELSEWHERE = 4140,
    LR_INVALID_ACCOUNT = 4141,
    LR_LOOKON_CLOSED = 4142,
    LR_GAME_START_TIMEOUT = 4351,
    LR_ROOM_INIT_FAILED = 0x10001,
    LR_GAME_FILE_MISSING = 0x10002,
};

// A Mirelle result onto the lobby's code; unlisted values pass unchanged,
// so translating twice does no harm.
uint32_t MapNetError(uint32_t netResult);

// A single-instance guard result (0, 1, 2, 4) onto the lobby's code.
uint32_t MapInstanceResult(uint32_t guardResult);

// The result of MRL_SetInstructFee as the game client is told it (520-522).
uint32_t MapFeeResult(uint32_t netResult);

// The message text of a code, in code page 936; empty for 0, 4097 and 4099,
// "错误代码:%d。" for a code without a text of its own.
std::string GetResultText(uint32_t code);
