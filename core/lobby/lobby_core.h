// The lobby session: the one object through which windows connect, log in,
// log out and run every lobby-wide platform request. Each request runs
// CLobbyCore::Dispatch on a worker thread made for it while the calling UI
// thread keeps pumping messages; the platform's wait hooks reach the slots
// below, which ask the requesting window whether to keep waiting.
#pragma once

#include "compat/compat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/handles.h"
#include "core/platform/core_records.h"
#include "core/lobby/game_list.h"
#include "core/platform/net_call.h"
#include "core/base/worker.h"

// Wait slots of the lobby-wide calls that ask their window LEK_STILL_WANTED.
#define LOBBY_WINDOW_SLOTS(X)                                                                      \
    X(OnLogoutPending)                                                                             \
    X(OnGetLoginInfoPending) X(OnResetConnectionPending) X(OnEnterRoomExPending)                   \
        X(OnGetLobbySchemePending) X(OnTestUserExistsPending) X(OnUserRegisterPending)             \
            X(OnSetUserInfoPending) X(OnGetUserInfoPending) X(OnSetUserPasswordPending)            \
                X(OnSetUserPasswordExPending) X(OnBindMACPending) X(OnBindMACExPending)            \
                    X(OnSetUserLabelPending) X(OnTestBindMACPending) X(OnQueryUserNamePending)     \
                        X(OnAddBankPending) X(OnLoginBankPending) X(OnLogoutBankPending)           \
                            X(OnGetBankInfoPending) X(OnSetGameTransferPending)                    \
                                X(OnSetBankTransferPending) X(OnSetBankPasswordPending) X(         \
                                    OnGetGameResourcePending) X(OnSetBankPasswordExPending)        \
                                    X(OnQueryBankTransferLogPending) X(OnSetGameTransferExPending) \
                                        X(OnSetBankTransferExPending) X(OnGetLoginInfoExPending)   \
                                            X(OnSetGameCfgPending) X(OnGetGameCfgPending)          \
                                                X(OnSetPublicCfgPending) X(OnGetPublicCfgPending)  \
                                                    X(OnAddToPlayerListPending)                    \
                                                        X(OnDeleteFromPlayerListPending)

struct ENTER_ROOM_REQUEST;

class CLobbyCore : public CWorkerTask, public CNetCallSink {
public:
    CLobbyCore();
    ~CLobbyCore() override;

    // CWorkerTask: the request dispatcher.
    uint32_t Run(void* request) override;
    uint32_t Dispatch(CORE_REQUEST* request);

    // Request methods return the dispatcher's LR_ code. One given a null
    // record to fill or send makes no request and answers LR_CANCELLED.
    // Those that run through CORE_ARGS are made from the request table in
    // lobby_requests.cpp, which gives each its opcode and library call.

    // ---- Session ----
    uint32_t Login(LOGIN_REQUEST* request);
    void Logout(HWND window);
    uint32_t RequestLogout(HWND window);
    uint64_t GetUserId() const { return m_userId.load(); }
    static uint32_t MapResult(uint32_t code);
    uint32_t GetLoginInfo(LOGIN_INFO* out, HWND window);
    uint32_t GetLoginInfoEx(LOGIN_INFO_EX* out, HWND window);
    uint32_t GetLobbyScheme(LOBBY_SCHEME* out, HWND window);

    // ---- Account (before login: TestUserExists, UserRegister) ----
    uint32_t TestUserExists(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy, uint32_t kind,
                            const void* value, void* out, HWND window);
    uint32_t UserRegister(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                          REGISTER_INFO* record, void* out, HWND window);
    uint32_t GetUserInfo(uint32_t* partMask, USER_INFO* out, HWND window);
    uint32_t SetUserInfo(uint32_t partMask, USER_INFO info, HWND window);
    uint32_t SetUserPassword(uint32_t a, HWND window);
    uint32_t SetUserPasswordEx(uint32_t a, uint32_t b, HWND window);
    uint32_t SetUserLabel(uint32_t a, HWND window);
    uint32_t BindMac(uint32_t a, HWND window);
    uint32_t BindMacEx(uint32_t a, uint32_t b, HWND window);
    uint32_t TestBindMac(uint32_t a, HWND window);
    uint32_t QueryUserName(uint32_t kind, const void* value, void* out, HWND window);

    // ---- Strongbox ----
    uint32_t TestBankExists(void* out, HWND window);
    uint32_t AddBank(uint32_t a, HWND window);
    uint32_t SetBankPassword(uint32_t a, HWND window);
    uint32_t SetBankPasswordEx(uint32_t a, uint32_t b, HWND window);
    uint32_t LoginBank(uint32_t a, HWND window);
    uint32_t LogoutBank(HWND window);
    uint32_t GetBankInfo(BANK_INFO* out, HWND window);
    uint32_t SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c, HWND window);
    uint32_t SetBankTransferEx(uint32_t direction, uint32_t a, int64_t beans, HWND window,
                               uint32_t b);
    uint32_t GameTransferDeposit(uint32_t a, int64_t beans, HWND window);
    uint32_t GameTransferWithdraw(uint32_t a, int64_t beans, HWND window);
    uint32_t GameTransferExDeposit(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c);
    uint32_t GameTransferExWithdraw(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c);
    uint32_t GetGameResource(uint32_t a, int64_t* out, HWND window);
    uint32_t QueryBankTransferLog(uint32_t a, uint32_t b, HWND window, uint32_t c, uint32_t d,
                                  uint32_t e);

    // ---- Settings and player lists ----
    uint32_t SetGameCfg(uint32_t a, ENTERED_ROOM* room, GAME_CFG* cfg, HWND window);
    uint32_t GetGameCfg(uint32_t a, uint32_t b, HWND window, GAME_CFG* out);
    uint32_t SetPublicCfg(PUBLIC_CFG* cfg, HWND window);
    uint32_t GetPublicCfg(HWND window, PUBLIC_CFG* out);
    uint32_t AddToPlayerList(uint32_t clear, uint32_t listType, const uint64_t* ids, uint32_t count,
                             HWND window);
    uint32_t AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, PLAYER_LIST_ENTRY* out,
                              HWND window);
    uint32_t DeleteFromPlayerList(const uint64_t* ids, uint32_t count, HWND window);

    // ---- Rooms (core/lobby_room_entry.cpp) ----
    // Enters the room through its server; on success *room is the new
    // record (owned by the room session from then on) and *cfg the room's
    // game settings. LR_ROOM_INIT_FAILED when the room, its server or its
    // kind is not in the game-list maps.
    uint32_t EnterRoom(uint32_t roomId, ENTERED_ROOM** room, CNetCallSink* eventSink, HWND window,
                       GAME_CFG* cfg);
    // OP_ENTER_ROOM on the worker thread.
    uint32_t EnterRoomAndLoadRes(ENTER_ROOM_REQUEST* request);

    // ---- Game list ----
    uint32_t EnumGameKinds(HWND window, GAME_KIND_LIST* out);
    uint32_t EnumGameServers(uint32_t kindId, HWND window, GAME_SERVER_LIST* out);
    uint32_t EnumServerGroups(uint32_t kindId, HWND window, SERVER_GROUP_LIST* out);
    uint32_t EnumGameRooms(uint32_t serverId, HWND window, GAME_ROOM_LIST* out);
    uint32_t EnumGameRoomsEx(uint32_t secondId, uint32_t id, HWND window, GAME_ROOM_LIST* out);
    uint32_t EnumPlayerList(uint32_t listType, HWND window, PLAYER_ID_LIST* out);
    uint32_t EnumPlayerList2(uint32_t listType, HWND window, PLAYER_LIST* out);
    uint32_t RefreshOnlineCounts(HWND countWindow, HWND waitWindow);
    uint32_t StartOnlineRefresh(HWND countWindow, HWND waitWindow);
    void StopOnlineRefresh();
    std::string GetServerName(uint32_t serverId, uint32_t* kindId) const;
    std::string GetKindName(uint32_t kindId) const;
    void FreeKinds();
    void FreeServers();
    void FreeRooms();

    // ---- State, for the windows that show it and for checks ----
    bool IsLoggedIn() const { return m_loggedIn != 0; }
    bool IsConnected() const { return m_connected.load() != 0; }
    bool IsBusy() const { return m_busy != 0; }
    uint32_t RefreshInterval() const { return m_refreshInterval.load(); }
    bool HasRefreshThread() const { return m_refreshThread.Valid(); }
    const CGameListMaps& GameList() const { return m_maps; }
    std::map<uint64_t, uint32_t> PlayerListCopy() const;
    // Player-list changes made outside the core's own requests (a game
    // client's friend requests, relayed by the room session).
    void NotePlayerListChange(const uint64_t* ids, uint32_t count, bool added);
    // The public settings as the platform last gave or took them.
    PUBLIC_CFG PublicCfgCopy() const;
    // Told on the UI thread of every successful change of the public
    // settings, so that the room session can hand them on.
    void SetPublicCfgObserver(std::function<void(const PUBLIC_CFG&)> observer)
    {
        m_publicCfgObserver = std::move(observer);
    }
    // Told on the UI thread after a successful player-list request of the
    // lobby's own (opcodes 41-43): the ids added with their list type, or the
    // ids removed (list type 0), so that the room session can tell the
    // running game clients.
    using PlayerListObserver =
        std::function<void(uint32_t listType, const uint64_t* ids, uint32_t count, bool added)>;
    void SetPlayerListObserver(PlayerListObserver observer)
    {
        m_playerListObserver = std::move(observer);
    }
    // Told on the UI thread after a room's game settings were saved
    // (opcode 37), with the room given and the settings as saved.
    using GameCfgObserver = std::function<void(ENTERED_ROOM* room, const GAME_CFG& cfg)>;
    void SetGameCfgObserver(GameCfgObserver observer) { m_gameCfgObserver = std::move(observer); }
    // How long the identity verification step waits for its window.
    void SetLoginVerifyTimeout(uint32_t ms) { m_verifyTimeoutMs = ms; }

    // ---- Wait slots ----
    int OnGetServerAddrPending(uint32_t parameter) override;
    int OnConnectToServerExPending(uint32_t parameter) override;
    int OnLoginPending(uint32_t parameter) override;
    int OnLoginWithHostInfoPending(uint32_t parameter) override;
    int OnLoginWithSecurityInfoPending(uint32_t parameter) override;
    int OnLoginVerifyExtraPending(uint32_t parameter) override;
    int OnGetPlayerOnlinesPending(uint32_t parameter) override;
    int OnEnumItem(uint32_t kind, const void* item, uint32_t parameter) override;
#define LOBBY_DECLARE_WINDOW_SLOT(name) int name(uint32_t parameter) override;
    LOBBY_WINDOW_SLOTS(LOBBY_DECLARE_WINDOW_SLOT)
#undef LOBBY_DECLARE_WINDOW_SLOT

    // One online refresh run: its own cancel flag, shared by the core and the
    // run's worker, so that a worker that outlives StopOnlineRefresh stays
    // stopped even when a later login starts a new refresh.
    struct RefreshRun {
        std::atomic<uint32_t> cancel{0};
    };

private:
    struct RefreshArgs {
        HWND countWindow;
        std::shared_ptr<RefreshRun> run;
    };

    // Runs one request on a worker thread and waits pumping messages.
    uint32_t RunRequest(HWND window, uint32_t opcode, void* args);
    uint32_t RunArgs(uint32_t opcode, CORE_ARGS& args);
    uint32_t RunOpcode(CORE_REQUEST* request);
    uint32_t Finish(uint32_t result);

    uint32_t LoginSequence(CORE_REQUEST* request);
    uint32_t QueryLoginServers(LOGIN_REQUEST* request);
    uint32_t ConnectLoginServer(LOGIN_REQUEST* request);
    uint32_t LoginOnly(LOGIN_REQUEST* request);
    uint32_t BeforeLogin(uint32_t opcode, CORE_ARGS& args);
    uint32_t RunEnumeration(uint32_t opcode, ENUM_REQUEST* request);
    uint32_t RunRefreshBody(CORE_REQUEST* request);
    uint32_t RefreshOnce(HWND countWindow, HWND waitWindow, RefreshRun* run);
    uint32_t DispatchArgs(uint32_t opcode, CORE_ARGS& args);

    // ---- The request table's parts (lobby_requests.cpp) ----
    // The CORE_ARGS word a request method must be given, else it makes no
    // request.
    enum RequestRecord { NO_RECORD, RECORD_IN, RECORD_OUT, RECORD_C };
    // Run on the UI thread after a table request succeeded.
    using FollowUp = void (CLobbyCore::*)(const CORE_ARGS& args);
    // A table request: the busy guard, the record check, the worker thread,
    // then the follow-up.
    uint32_t RunTableRequest(uint32_t opcode, bool guarded, RequestRecord record, FollowUp done,
                             CORE_ARGS& args);
    // Worker bodies that convert records round their library call.
    uint32_t ReadLoginInfo(CORE_ARGS& args);
    uint32_t ReadLoginInfoEx(CORE_ARGS& args);
    uint32_t ReadLobbyScheme(CORE_ARGS& args);
    uint32_t ReadUserInfo(CORE_ARGS& args);
    uint32_t WriteUserInfo(CORE_ARGS& args);
    uint32_t ReadUserName(CORE_ARGS& args);
    uint32_t ReadBankInfo(CORE_ARGS& args);
    uint32_t ReadGameResource(CORE_ARGS& args);
    uint32_t WriteGameCfg(CORE_ARGS& args);
    uint32_t ReadGameCfg(CORE_ARGS& args);
    uint32_t WritePublicCfg(CORE_ARGS& args);
    uint32_t ReadPublicCfg(CORE_ARGS& args);
    uint32_t AddPlayers(CORE_ARGS& args);
    uint32_t AddPlayerDetails(CORE_ARGS& args);
    uint32_t DeletePlayers(CORE_ARGS& args);
    void PublicCfgSaved(const CORE_ARGS& args);
    void GameCfgSaved(const CORE_ARGS& args);
    void PlayersAdded(const CORE_ARGS& args);
    void PlayerDetailsAdded(const CORE_ARGS& args);
    void PlayersDeleted(const CORE_ARGS& args);
    int AskLoginStep(uint32_t parameter, uint16_t code);
    // OnEnumItem's body: 1 go on, 0 stop, -1 the item could not be stored.
    int TakeEnumItem(uint32_t kind, const void* item, ENUM_REQUEST* request);
    static bool RunCancelled(const RefreshRun* run);

    LOGIN_INFO_EX m_loginRecord;             // written by the login-information request's worker
    std::map<uint64_t, uint32_t> m_players;  // player id -> list type; guarded by m_playersLock
    mutable CLock m_playersLock;
    PUBLIC_CFG m_publicCfg{};                                    // guarded by m_playersLock
    std::function<void(const PUBLIC_CFG&)> m_publicCfgObserver;  // UI thread only
    PlayerListObserver m_playerListObserver;                     // UI thread only
    GameCfgObserver m_gameCfgObserver;                           // UI thread only
    std::atomic<uint32_t> m_resetNeeded{0};
    COwnedHandle m_refreshThread;              // UI thread only
    std::shared_ptr<RefreshRun> m_refreshRun;  // UI thread only
    std::atomic<uint32_t> m_refreshCancel{0};
    std::atomic<int32_t> m_refreshWorkers{0};  // refresh workers still running
    CGameListMaps m_maps;                      // locked inside
    uint32_t m_busy = 0;                       // UI thread only
    std::atomic<uint64_t> m_userId{0};
    uint32_t m_loggedIn = 0;  // UI thread only
    std::atomic<uint32_t> m_connected{0};
    uint8_t m_platformUser[kLibUserRecordSize];  // guarded by m_userLock
    CLock m_userLock;
    std::atomic<uint32_t> m_refreshInterval{0};
    std::atomic<LOGIN_REQUEST*> m_activeLogin{nullptr};  // the login now running
    uint32_t m_verifyTimeoutMs;
    bool m_winsock = false;
};

// The process's lobby session.
extern CLobbyCore g_core;
