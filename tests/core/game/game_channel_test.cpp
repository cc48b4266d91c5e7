// The game channel: frame arithmetic and refusals over an in-process
// loopback pair, the reader and dispatcher threads, and launches of the demo
// game client as a real second process.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game/game_channel.h"
#include "tests/core/game/game_recorder.h"
#include "tests/support/game_test_support.h"

using namespace gametest;

namespace {

// Makes bytes that step by 7 modulo 256, so n = 3 gives 0, 7, 14. As 7 is odd, a value comes back
// only after 256 bytes, and a lost or shifted byte shows in a comparison.
std::vector<uint8_t> Pattern(uint32_t n, uint8_t salt = 0)
{
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + salt);
    return v;
}

const uint8_t kSeed[kGameKeySize] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                     0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

// A lobby connection over an in-process loopback pair, and the raw game end.
class Pair {
public:
    // Both ends are built from the same seed, so in keyed mode the key one end sends with matches
    // the key the other receives with.
    explicit Pair(bool keyed, const uint8_t* seed = kSeed)
    {
        SocketPair sockets = MakeSocketPair();
        conn = CreateChannelConn(sockets.lobby, nullptr, keyed ? 1 : 0, seed);
        game = new RawGameSide(sockets.game, keyed, seed);
    }
    // The game end is closed before the lobby connection is destroyed, and its object is deleted
    // last.
    ~Pair()
    {
        game->Close();
        DestroyChannel(conn);
        delete game;
    }
    // The class owns both raw pointers, so a copy would free them twice.
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    // Receives one frame on the lobby's end without a callback. The payload is copied out because
    // the frame data lives in the shared buffer, which the next call overwrites.
    int Receive(uint16_t* id, std::vector<uint8_t>* payload, uint32_t* closed,
                uint32_t timeout = 5000)
    {
        // Null and zero lengths make the copy below an empty payload when the call delivers no
        // message.
        const uint8_t* data = nullptr;
        uint16_t length = 0;
        const int r = ReceiveFrame(conn, nullptr, nullptr, timeout, closed, id, m_buffer.data(),
                                   &data, &length);
        payload->assign(data, data + length);
        return r;
    }

    GAME_CONN* conn;
    RawGameSide* game;

private:
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(kGameFrameBufferSize);
};

// Reads a little-endian word whatever the host's byte order: the bytes 34 12 give 0x1234. The
// buffer must reach at least to at + 1.
uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void PutU16(std::vector<uint8_t>* b, size_t at, uint16_t v)
{
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A keyed frame built by hand: any cipher bytes, any plain length, and the
// check computed as the receiver will (unless `checkDelta` spoils it).
std::vector<uint8_t> HandKeyedFrame(uint32_t cipherLength, uint16_t plainLength, uint8_t keyByte,
                                    int checkDelta = 0)
{
    // The header holds the total length at 0, the check at 2 and the plain length at 4, and the
    // cipher bytes follow. A cipher length of 8 gives a frame of 14 bytes.
    std::vector<uint8_t> f(kKeyedHeaderSize + cipherLength);
    for (uint32_t i = 0; i < cipherLength; ++i)
        f[kKeyedHeaderSize + i] = static_cast<uint8_t>(i * 13 + 5);
    // The total counts the header too. The largest frame made here, 6 + 32776 = 32782, still fits
    // in 16 bits.
    PutU16(&f, 0, static_cast<uint16_t>(f.size()));
    // The delta is applied before the cast, so a check of 0xFFFF raised by one wraps to 0 as a
    // 16-bit field should.
    PutU16(&f, 2,
           static_cast<uint16_t>(
               GameFrameCheck(f.data() + kKeyedHeaderSize, cipherLength, plainLength, keyByte) +
               checkDelta));
    PutU16(&f, 4, plainLength);
    return f;
}

// ---------------------------------------------------------------------------
// Frame arithmetic.

TEST(GameFrameChecksum, InternetChecksumOverLittleEndianWords)
{
    // Words 0x0201 + 0x0403 = 0x0604, complemented.
    const uint8_t even[] = {1, 2, 3, 4};
    EXPECT_EQ(0xF9FB, GameFrameChecksum(even, 4));
    // An odd last byte is the low byte of a word.
    const uint8_t odd[] = {1, 2, 3};
    // The sum 0x0204 is complemented to 0xFDFB.
    EXPECT_EQ(static_cast<uint16_t>(~(0x0201 + 0x0003)), GameFrameChecksum(odd, 3));
    // Carries are folded back in: 0xFFFF + 0x0002 = 0x1_0001 -> 0x0002.
    const uint8_t carry[] = {0xFF, 0xFF, 0x02, 0x00};
    EXPECT_EQ(static_cast<uint16_t>(~0x0002), GameFrameChecksum(carry, 4));
    // The check adds the plain length and the key byte, modulo 65536.
    EXPECT_EQ(static_cast<uint16_t>(0xF9FB + 9 + 0xFE), GameFrameCheck(even, 4, 9, 0xFE));
}

// One payload size with the frame size expected on the wire. A plain frame adds 4 bytes. A keyed
// frame has 6 header bytes, then the 2-byte id and the payload rounded up to a multiple of 8:
// payload 7 makes 9, rounded to 16, for a total of 22.
struct LengthCase {
    bool keyed;
    uint32_t payload;
    uint32_t total;
};

// Sends one frame from the lobby, reads its raw bytes at the game end and checks the header fields
// there, then feeds the same bytes to ParseGameFrame to show that id and payload come back
// unchanged.
void CheckFrameOnTheWire(const LengthCase& c)
{
    SCOPED_TRACE(testing::Message() << "keyed " << c.keyed << " payload " << c.payload);
    EXPECT_EQ(c.total, GameFrameLength(c.payload, c.keyed));
    Pair pair(c.keyed);
    const std::vector<uint8_t> payload = Pattern(c.payload);
    ASSERT_EQ(GCR_OK, SendFrame(pair.conn, 0x1234, payload.data(), c.payload));
    std::vector<uint8_t> frame;
    ASSERT_TRUE(pair.game->ReadFrameBytes(&frame));
    ASSERT_EQ(c.total, frame.size());
    EXPECT_EQ(c.total, U16(frame, 0));
    if (c.keyed) {
        // The message id travels inside the enciphered part, so the plain length counts its 2
        // bytes as well as the payload.
        EXPECT_EQ(c.payload + 2, U16(frame, 4));
        // The check covers the bytes after the 6-byte header, together with the plain length and
        // the first key byte. The game's receive key matches the key the lobby sent with.
        EXPECT_EQ(
            GameFrameCheck(frame.data() + 6, c.total - 6, U16(frame, 4), pair.game->RecvKey()[0]),
            U16(frame, 2));
    } else {
        EXPECT_EQ(0x1234, U16(frame, 2));
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 4));
    }
    uint16_t id = 0;
    const uint8_t* data = nullptr;
    uint16_t length = 0;
    uint8_t key[kGameKeySize];
    // Parsing works on a copy, so whatever it does to the key cannot disturb the key kept by the
    // game end.
    memcpy(key, pair.game->RecvKey(), kGameKeySize);
    ASSERT_EQ(GCR_OK, ParseGameFrame(c.keyed, key, frame.data(), c.total, &id, &data, &length));
    EXPECT_EQ(0x1234, id);
    EXPECT_EQ(payload, std::vector<uint8_t>(data, data + length));
    // One more byte arriving within 100 ms would mean the sender wrote more than the length it
    // declared.
    uint8_t extra;
    EXPECT_FALSE(pair.game->ReadExact(&extra, 1, 100)) << "bytes beyond the frame";
}

TEST(GameFrameLengths, PlainFramesOnTheWire)
{
    // The sizes cover no payload at all, odd sizes and the largest allowed payload, 32768.
    const LengthCase cases[] = {
        {false, 0, 4}, {false, 1, 5}, {false, 7, 11}, {false, 32768, 32772}};
    for (const LengthCase& c : cases)
        CheckFrameOnTheWire(c);
}

TEST(GameFrameLengths, KeyedFramesOnTheWire)
{
    SKIP_WITHOUT_CIPHER(true);
    // The sizes sit on both sides of a block border: 6 bytes and the id fill one block exactly,
    // while 7 spill into a second. The same happens between 14 and 15.
    const LengthCase cases[] = {{true, 0, 14},  {true, 6, 14},  {true, 7, 22},
                                {true, 14, 22}, {true, 15, 30}, {true, 32768, 32782}};
    for (const LengthCase& c : cases)
        CheckFrameOnTheWire(c);
}

TEST(GameFrameLengths, PayloadAboveTheLimitIsNotSent)
{
    Pair pair(false);
    const std::vector<uint8_t> big(32769);
    // One byte over the limit is refused with GCR_CIPHER even on a plain connection, and the read
    // below shows that not even a header was written.
    EXPECT_EQ(GCR_CIPHER, SendFrame(pair.conn, 1, big.data(), 32769));
    uint8_t byte;
    EXPECT_FALSE(pair.game->ReadExact(&byte, 1, 100));
}

TEST(GameFrameKeys, TwoKeyedFramesRaiseTheKeyByteByTwoWithWrap)
{
    SKIP_WITHOUT_CIPHER(true);
    // Seed chosen so that the lobby's send key starts at 254 and its
    // receive key at 255.
    uint8_t seed[kGameKeySize];
    memcpy(seed, kSeed, sizeof(seed));
    // A key's first byte is the seed byte plus the table byte modulo 256, so subtracting the table
    // byte picks the seed that makes it start at 254.
    seed[0] = static_cast<uint8_t>(254 - kGameKeyTableLobbyToGame[0]);
    Pair pair(true, seed);
    // One seed byte cannot set both starting values, so a second seed is made for the receiving
    // direction and the key derived from it replaces the lobby's receive key.
    seed[0] = static_cast<uint8_t>(255 - kGameKeyTableGameToLobby[0]);
    uint8_t recvStart[kGameKeySize];
    DeriveGameKey(recvStart, seed, kGameKeyTableGameToLobby);
    memcpy(pair.conn->recvKey, recvStart, kGameKeySize);
    // This object has no socket and only builds frames with the second seed's key; the bytes go
    // out through the pair's real game end.
    RawGameSide game2(INVALID_SOCKET, true, seed);  // the game's send key for that seed
    ASSERT_EQ(254, pair.conn->sendKey[0]);
    ASSERT_EQ(255, pair.conn->recvKey[0]);
    uint8_t sendStart[kGameKeySize];
    memcpy(sendStart, pair.conn->sendKey, kGameKeySize);

    for (uint16_t id : {uint16_t(1), uint16_t(2)})
        ASSERT_EQ(GCR_OK, SendFrame(pair.conn, id, "abc", 3));
    // Two frames take the byte from 254 through 255 to 0. The next check shows that the carry does
    // not spill into the other key bytes.
    EXPECT_EQ(0, pair.conn->sendKey[0]);
    EXPECT_EQ(0, memcmp(sendStart + 1, pair.conn->sendKey + 1, kGameKeySize - 1));
    // The pair's own game end still has the first seed, so it can follow the lobby's key across
    // the wrap.
    for (uint16_t want : {uint16_t(1), uint16_t(2)}) {
        uint16_t id = 0;
        std::vector<uint8_t> payload;
        ASSERT_TRUE(pair.game->Receive(&id, &payload));
        EXPECT_EQ(want, id);
    }

    // The other direction: frames made with the game's key for the new seed.
    std::vector<uint8_t> both = game2.Frame(7, "x", 1);
    const std::vector<uint8_t> second = game2.Frame(8, "yz", 2);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(pair.game->SendBytes(both));
    for (uint16_t want : {uint16_t(7), uint16_t(8)}) {
        uint16_t id = 0;
        std::vector<uint8_t> payload;
        // Starts at 1 so that the 0 checked below must have been written by the receive.
        uint32_t closed = 1;
        ASSERT_EQ(GCR_OK, pair.Receive(&id, &payload, &closed));
        EXPECT_EQ(0u, closed);
        EXPECT_EQ(want, id);
    }
    // Two accepted frames take the byte from 255 through 0 to 1.
    EXPECT_EQ(1, pair.conn->recvKey[0]);
}

TEST(GameFrameKeys, FailedSendLeavesTheKeyAlone)
{
    SKIP_WITHOUT_CIPHER(true);
    Pair pair(true);
    const uint8_t before = pair.conn->sendKey[0];
    // Closing the sending half makes the next send fail while the socket handle stays valid.
    shutdown(pair.conn->socket, SD_SEND);
    EXPECT_EQ(GCR_SOCKET, SendFrame(pair.conn, 1, "abc", 3));
    // The game end never saw this frame, so moving the key here would put the two ends out of
    // step.
    EXPECT_EQ(before, pair.conn->sendKey[0]);
}

// ---------------------------------------------------------------------------
// Refusals: every bad frame ends the connection from the lobby's side.

void ExpectRefused(bool keyed, const std::vector<uint8_t>& frame, const char* what)
{
    SCOPED_TRACE(what);
    Pair pair(keyed);
    ASSERT_TRUE(pair.game->SendBytes(frame));
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    uint32_t closed = 0;
    EXPECT_EQ(GCR_BAD_FRAME, pair.Receive(&id, &payload, &closed));
    EXPECT_EQ(1u, closed);
    EXPECT_TRUE(payload.empty());
    EXPECT_TRUE(pair.game->SeesClose()) << "the lobby did not shut down its side";
}

TEST(GameFrameRefusals, BadKeyedFrames)
{
    uint8_t key[kGameKeySize];
    // This is the key the lobby expects for the first frame from the game, so frames built with k
    // carry a matching check unless a case alters it.
    DeriveGameKey(key, kSeed, kGameKeyTableGameToLobby);
    const uint8_t k = key[0];
    ExpectRefused(true, HandKeyedFrame(8, 8, k, +1), "check one above");
    ExpectRefused(true, HandKeyedFrame(8, 8, k, -1), "check one below");
    // The next key byte would be right for a second frame, so this shows that a frame out of turn
    // is refused.
    ExpectRefused(true, HandKeyedFrame(8, 8, static_cast<uint8_t>(k + 1)),
                  "check with the next key byte");
    // From here to the payload case the check is correct, so the length rules alone have to refuse
    // the frame.
    ExpectRefused(true, HandKeyedFrame(12, 8, k), "cipher length not a multiple of 8");
    ExpectRefused(true, HandKeyedFrame(1, 1, k), "cipher shorter than a block");
    // A plain length of 1 leaves no room for the 2-byte id.
    ExpectRefused(true, HandKeyedFrame(8, 1, k), "plain length below 2");
    ExpectRefused(true, HandKeyedFrame(8, 9, k), "plain length above the cipher length");
    // 32776 is a multiple of 8 and 32771 fits inside it, so what remains wrong is the payload:
    // 32771 - 2 = 32769, one above the limit.
    ExpectRefused(true, HandKeyedFrame(32776, 32771, k), "payload above 32768");
    // A total of 6 is a bare header with no cipher bytes at all.
    std::vector<uint8_t> tiny = {6, 0, 0, 0, 0, 0};
    ExpectRefused(true, tiny, "total below 7");
}

TEST(GameFrameRefusals, BadPlainFrames)
{
    // A plain header takes 4 bytes, so a total of 3 cannot even hold the id.
    ExpectRefused(false, {3, 0, 1}, "total 3");
    // Just the length word is sent here and in the next case, so the refusal must come from that
    // word without waiting for more bytes.
    ExpectRefused(false, {2, 0}, "total 2");
    ExpectRefused(false, {0, 0}, "total 0");
    // 32773 less the 4 header bytes is a payload of 32769, one above the limit.
    std::vector<uint8_t> big(32773);
    PutU16(&big, 0, 32773);
    ExpectRefused(false, big, "payload 32769");
}

// The counterpart to the bad keyed frames: one made with the same seed and a proper check gets
// through, so their refusals do not come from mismatched keys.
TEST(GameFrameRefusals, KeyedFrameWithTheRightCheckIsAccepted)
{
    SKIP_WITHOUT_CIPHER(true);
    Pair pair(true);
    std::vector<uint8_t> frame = pair.game->Frame(0x55, "hello", 5);
    ASSERT_TRUE(pair.game->SendBytes(frame));
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    uint32_t closed = 0;
    ASSERT_EQ(GCR_OK, pair.Receive(&id, &payload, &closed));
    EXPECT_EQ(0x55, id);
    EXPECT_EQ(std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}), payload);
}

// ---------------------------------------------------------------------------
// Reading exactly one frame.

TEST(GameFrameReading, NeverReadsIntoTheNextFrame)
{
    // Two whole frames and the start of a third arrive in one piece. A reader that took more than
    // it needed would lose the start of the following frame.
    Pair pair(false);
    std::vector<uint8_t> bytes = pair.game->Frame(1, "aa", 2);
    std::vector<uint8_t> b = pair.game->Frame(2, "bbb", 3);
    std::vector<uint8_t> c = pair.game->Frame(3, "cccc", 4);
    bytes.insert(bytes.end(), b.begin(), b.end());
    // Three bytes are less than the 4-byte header, so the third frame stops inside its header.
    bytes.insert(bytes.end(), c.begin(), c.begin() + 3);
    ASSERT_TRUE(pair.game->SendBytes(bytes));
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    uint32_t closed = 0;
    ASSERT_EQ(GCR_OK, pair.Receive(&id, &payload, &closed));
    EXPECT_EQ(1, id);
    EXPECT_EQ(2u, payload.size());
    ASSERT_EQ(GCR_OK, pair.Receive(&id, &payload, &closed));
    EXPECT_EQ(2, id);
    EXPECT_EQ(3u, payload.size());
    // Only part of the third frame is there: the read waits for the rest.
    EXPECT_EQ(GCR_TIMEOUT, pair.Receive(&id, &payload, &closed, 200));
    ASSERT_TRUE(pair.game->SendBytes(std::vector<uint8_t>(c.begin() + 3, c.end())));
}

TEST(GameFrameReading, TimeLimitAndCallbackStopTheWait)
{
    Pair pair(false);
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    uint32_t closed = 0;
    const DWORD start = GetTickCount();
    EXPECT_EQ(GCR_TIMEOUT, pair.Receive(&id, &payload, &closed, 200));
    // The 10 ms of slack allow for the coarse steps of GetTickCount.
    EXPECT_GE(GetTickCount() - start, 190u);
    // Running out of time is not a close: the connection is still up.
    EXPECT_EQ(0u, closed);

    std::vector<uint8_t> buffer(kGameFrameBufferSize);
    const uint8_t* data = nullptr;
    uint16_t length = 0;
    // A callback that returns 0 asks the wait to stop. It has to work with no time limit set,
    // since nothing else would end this wait.
    auto stop = [](void*) { return 0; };
    EXPECT_EQ(GCR_STOPPED,
              ReceiveFrame(pair.conn, stop, nullptr, kGameWaitForever, &closed, &id, buffer.data(),
                           &data, &length));
    EXPECT_EQ(0u, closed);
}

TEST(GameFrameReading, PeerCloseIsAMessagelessSuccess)
{
    Pair pair(false);
    pair.game->Close();
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    uint32_t closed = 0;
    // A close by the peer also returns GCR_OK, so callers must look at the closed flag before they
    // use the id or the payload.
    EXPECT_EQ(GCR_OK, pair.Receive(&id, &payload, &closed));
    EXPECT_EQ(1u, closed);
    EXPECT_TRUE(payload.empty());
}

// ---------------------------------------------------------------------------
// Reader and dispatcher threads.

TEST(GameChannelThreads, MessagesInOrderThenChannelClosedOnce)
{
    Pair pair(false);
    Recorder rec;
    // The recorder's address goes to the handler as its context, and the handler is called on a
    // channel thread, so the test reads results after waiting for an id.
    ASSERT_EQ(GCR_OK, StartChannelThreads(pair.conn, Recorder::Handler, &rec));
    ASSERT_TRUE(pair.game->Send(1, "one", 3));
    ASSERT_TRUE(pair.game->Send(2, nullptr, 0));
    ASSERT_TRUE(pair.game->Send(3, "three", 5));
    pair.game->Close();
    ASSERT_TRUE(rec.WaitFor(GM_CHANNEL_CLOSED));
    // Leaves time for a second close notice to arrive, which the exact id list below would reveal.
    Sleep(100);
    const auto messages = rec.Messages();
    ASSERT_EQ(std::vector<uint16_t>({1, 2, 3, GM_CHANNEL_CLOSED}), rec.Ids());
    EXPECT_EQ(std::vector<uint8_t>({'o', 'n', 'e'}), messages[0].second);
    EXPECT_TRUE(messages[1].second.empty());
    EXPECT_TRUE(messages[3].second.empty());
}

TEST(GameChannelThreads, NonzeroHandlerResultDropsLaterMessagesAndEndsTheReader)
{
    Pair pair(false);
    Recorder rec;
    // The handler answers 7 at id 1 and so asks for the channel to stop.
    rec.StopAt(1, 7);
    ASSERT_EQ(GCR_OK, StartChannelThreads(pair.conn, Recorder::Handler, &rec));
    for (uint16_t id = 1; id <= 5; ++id)
        ASSERT_TRUE(pair.game->Send(id, "x", 1));
    ASSERT_TRUE(rec.WaitFor(1));
    // The reader ends at its next poll although the game is still connected.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pair.conn->readerThread, testsupport::kCeilingMs));
    // The handler's own result is kept as the stop value, not merely a flag.
    EXPECT_EQ(7, pair.conn->stopped);
    pair.game->Close();
    // Time for a message or close notice that should have been dropped to show up.
    Sleep(200);
    EXPECT_EQ(std::vector<uint16_t>({1}), rec.Ids()) << "nothing after the stop, not even the end";
}

TEST(GameChannelThreads, HandlerExceptionStopsDeliveryInsteadOfEndingTheProcess)
{
    Pair pair(false);
    // Raised on a channel thread and read here, hence the interlocked increment; the reader's end
    // is awaited before the value is compared.
    volatile LONG calls = 0;
    auto throwing = [](GAME_CONN*, void* context, uint16_t, const uint8_t*, uint16_t) -> uint32_t {
        InterlockedIncrement(static_cast<volatile LONG*>(context));
        throw std::runtime_error("handler failed");
    };
    ASSERT_EQ(GCR_OK, StartChannelThreads(pair.conn, throwing, const_cast<LONG*>(&calls)));
    ASSERT_TRUE(pair.game->Send(1, "a", 1));
    ASSERT_TRUE(pair.game->Send(2, "b", 1));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pair.conn->readerThread, 5000));
    // A thrown exception counts as a stop with value 1, so the second message does not reach the
    // handler.
    EXPECT_EQ(1, pair.conn->stopped);
    EXPECT_EQ(1, calls);
}

TEST(GameChannelThreads, ReaderWithoutMemoryStillEndsWithChannelClosed)
{
    Pair pair(false);
    Recorder rec;
    // With each block allocation refused, the payload cannot be queued. The close notice must
    // still arrive, or a handler waiting for the end would wait forever.
    g_gameChannelBlockAlloc = [](size_t) -> void* { return nullptr; };
    ASSERT_EQ(GCR_OK, StartChannelThreads(pair.conn, Recorder::Handler, &rec));
    ASSERT_TRUE(pair.game->Send(9, "payload", 7));
    // The outcome is stored and the allocator put back before the assertion, because a failed
    // ASSERT leaves the function at once and later tests would run with the failing allocator.
    const bool ended = rec.WaitFor(GM_CHANNEL_CLOSED);
    g_gameChannelBlockAlloc = malloc;
    ASSERT_TRUE(ended);
    EXPECT_EQ(std::vector<uint16_t>({GM_CHANNEL_CLOSED}), rec.Ids());
}

TEST(GameChannelThreads, StopWhileTheReaderWaitsReturnsPromptly)
{
    Pair pair(false);
    Recorder rec;
    ASSERT_EQ(GCR_OK, StartChannelThreads(pair.conn, Recorder::Handler, &rec));
    // Gives the reader time to reach its wait for data, the state this test wants to interrupt.
    Sleep(50);
    const DWORD start = GetTickCount();
    StopChannelThreads(pair.conn);
    EXPECT_LT(GetTickCount() - start, testsupport::kCeilingMs);
    EXPECT_EQ(nullptr, pair.conn->readerThread);
    // A stop from the lobby's own side delivers no close notice.
    EXPECT_EQ(0u, rec.Count());
    // The connection itself stays usable.
    EXPECT_EQ(GCR_OK, SendFrame(pair.conn, 4, "ok", 2));
    uint16_t id = 0;
    std::vector<uint8_t> payload;
    ASSERT_TRUE(pair.game->Receive(&id, &payload));
    EXPECT_EQ(4, id);
}

// Several threads send on one connection while the game side checks every
// frame and each thread's order.
struct SenderArgs {
    // One record per sending thread. Its thread alone raises the failure count while running, and
    // the test reads it after the join, so no lock is needed.
    GAME_CONN* conn;
    uint32_t thread;
    uint32_t frames;
    int failures;
};

DWORD WINAPI SenderThread(LPVOID p)
{
    auto* a = static_cast<SenderArgs*>(p);
    for (uint32_t i = 0; i < a->frames; ++i) {
        uint32_t body[3] = {a->thread, i, a->thread * 31 + i};
        // The length cycles through 12, 11 and 10 bytes, so reading with a wrong offset cannot go
        // unnoticed. The cut falls in the third word; the thread number and index always arrive
        // whole.
        if (SendFrame(a->conn, GM_GAME_DATA, body, sizeof(body) - (i % 3)) != GCR_OK)
            ++a->failures;
    }
    return 0;
}

void RunConcurrentSends(bool keyed)
{
    constexpr uint32_t kThreads = 8, kFrames = 500;
    Pair pair(keyed);
    SenderArgs args[kThreads];
    HANDLE threads[kThreads];
    for (uint32_t t = 0; t < kThreads; ++t) {
        args[t] = {pair.conn, t, kFrames, 0};
        threads[t] = CreateThread(nullptr, 0, SenderThread, &args[t], 0, nullptr);
    }
    // The index expected next from each thread. Frames of different threads may mix freely, but
    // those of one thread must stay in order.
    std::vector<uint32_t> next(kThreads, 0);
    uint32_t good = 0;
    // Receiving goes on while the senders run; if it began after the join, full socket buffers
    // could leave them blocked. A break leaves the count short, which fails the check below.
    for (; good < kThreads * kFrames; ++good) {
        uint16_t id = 0;
        std::vector<uint8_t> payload;
        if (!pair.game->Receive(&id, &payload))
            break;
        // Zeroed first, because the copy may fill less than 12 bytes.
        uint32_t body[3] = {};
        memcpy(body, payload.data(), payload.size() < 12 ? payload.size() : 12);
        if (id != GM_GAME_DATA || body[0] >= kThreads || body[1] != next[body[0]])
            break;
        ++next[body[0]];
    }
    // The threads use the argument records and the connection, both owned by this function, so
    // they must end before it returns.
    WaitForMultipleObjects(kThreads, threads, TRUE, 30000);
    for (uint32_t t = 0; t < kThreads; ++t) {
        CloseHandle(threads[t]);
        EXPECT_EQ(0, args[t].failures);
    }
    EXPECT_EQ(kThreads * kFrames, good) << "the game side fell out of step";
    if (keyed) {
        // The first key byte moves by one per frame: 4000 frames are 160 modulo 256. A lost or
        // doubled step under contention would end on another value.
        EXPECT_EQ(static_cast<uint8_t>(kSeed[0] + kGameKeyTableLobbyToGame[0] + kThreads * kFrames),
                  pair.conn->sendKey[0]);
    }
}

TEST(GameChannelConcurrency, SendsFromEightThreadsStayInStepPlain)
{
    RunConcurrentSends(false);
}

TEST(GameChannelConcurrency, SendsFromEightThreadsStayInStepKeyed)
{
    SKIP_WITHOUT_CIPHER(true);
    RunConcurrentSends(true);
}

// ---------------------------------------------------------------------------
// Peer checks.

TEST(GameChannelPeers, OnlyLoopbackPeersAndOnlyTheGameWhenTheOwnerIsKnown)
{
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = inet_addr("10.0.0.5");
    remote.sin_port = htons(4000);
    // The process id is acceptable here, so the address alone has to cause the refusal.
    EXPECT_FALSE(IsAcceptablePeer(remote, htons(5000), GetCurrentProcessId()));
    remote.sin_addr.s_addr = inet_addr("127.0.0.2");
    EXPECT_FALSE(IsAcceptablePeer(remote, htons(5000), GetCurrentProcessId()));

    // A real loopback connection whose far end this process owns.
    SocketPair sockets = MakeSocketPair();
    ASSERT_NE(INVALID_SOCKET, sockets.lobby);
    sockaddr_in peer = {}, local = {};
    int len = sizeof(peer);
    getpeername(sockets.lobby, reinterpret_cast<sockaddr*>(&peer), &len);
    // The length is both input and output, so it is set again before the second call.
    len = sizeof(local);
    getsockname(sockets.lobby, reinterpret_cast<sockaddr*>(&local), &len);
    const DWORD self = GetCurrentProcessId();
    EXPECT_TRUE(IsAcceptablePeer(peer, local.sin_port, self));
    const DWORD owner = FindPeerProcessId(peer, local.sin_port);
    if (owner == 0) {
        // The system does not say who owns the port: the address check alone decides.
        EXPECT_TRUE(IsAcceptablePeer(peer, local.sin_port, self + 4));
        printf("note: the system reports no owner for loopback ports\n");
        fflush(stdout);
    } else {
        EXPECT_EQ(self, owner);
        // The id passed differs from that of the real owner, so the port's owner overrules an
        // acceptable address.
        EXPECT_FALSE(IsAcceptablePeer(peer, local.sin_port, self + 4));
    }
    closesocket(sockets.lobby);
    closesocket(sockets.game);
}

// ---------------------------------------------------------------------------
// Launching the demo client.

class GameLaunch : public testing::Test {
protected:
    void SetUp() override
    {
        StartWinsock();
        m_report = NewReportPath();
    }
    void TearDown() override
    {
        // Runs before the report is deleted, so the client has ended and is not still writing to
        // it.
        if (m_conn) {
            WaitClientExitAfterClose();
        }
        DeleteFileA(m_report.c_str());
    }
    int Launch(const std::string& args, uint32_t keyed, uint32_t timeout,
               GAME_KEEP_GOING liveness = nullptr, void* arg = nullptr)
    {
        return LaunchGameProcess(GameClientPath().c_str(), ClientArgs(m_report, args).c_str(),
                                 SW_HIDE, keyed, timeout, liveness, arg, &m_conn);
    }
    // Closing the channel makes the demo client end; its handle goes last.
    void WaitClientExitAfterClose()
    {
        HANDLE process = nullptr;
        // The channel's process handle goes away with the channel, so a duplicate is needed to
        // wait for the client afterwards.
        DuplicateHandle(GetCurrentProcess(), m_conn->process, GetCurrentProcess(), &process, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        DestroyChannel(m_conn);
        m_conn = nullptr;
        if (WaitForSingleObject(process, 15000) != WAIT_OBJECT_0) {
            // Keeps a hanging client from outliving the test; the failure is still recorded.
            TerminateProcess(process, 99);
            ADD_FAILURE() << "the demo client did not end after the channel closed";
        }
        CloseHandle(process);
    }
    // A client whose launch gave up ends by itself: after its linger, or at
    // once when the block was already gone when it looked (a slow start).
    void ExpectClientEndsAlone()
    {
        // A failed launch leaves no connection and so no process handle, which makes the report
        // file the way to see that the client finished. Up to 20 seconds are allowed.
        EXPECT_TRUE(testsupport::PumpUntilValue([&] { return ReadReport(m_report); },
                                                [](const std::vector<std::string>& lines) {
                                                    for (const std::string& line : lines)
                                                        if (line == "never_connected" ||
                                                            line == "error=no_block")
                                                            return true;
                                                    return false;
                                                },
                                                20000));
    }
    std::string m_report;
    GAME_CONN* m_conn = nullptr;
};

TEST_F(GameLaunch, MissingProgramIsOne)
{
    EXPECT_EQ(GCR_NO_PROGRAM,
              LaunchGameProcess((ProgramFolder() + "no-such-game.exe").c_str(), nullptr, SW_HIDE, 0,
                                1000, nullptr, nullptr, &m_conn));
    EXPECT_EQ(nullptr, m_conn);
}

TEST_F(GameLaunch, ClientExitingBeforeConnectingIsThreeWithoutATimeLimit)
{
    const DWORD start = GetTickCount();
    // No time limit is given, so the launch must notice the end of the process itself or it would
    // never return.
    EXPECT_EQ(GCR_PROCESS, Launch("-exitearly", 0, kGameWaitForever));
    EXPECT_LT(GetTickCount() - start, testsupport::kCeilingMs);
    EXPECT_EQ(nullptr, m_conn);
    // The line shows that the client really ran and left on its own, and was not merely missing.
    EXPECT_EQ("exit_early", WaitReportLine(m_report, "exit_early"));
}

TEST_F(GameLaunch, TimeLimitIsSix)
{
    const DWORD start = GetTickCount();
    // The client lingers for 1500 ms, longer than the 600 ms limit, so the limit is reached first
    // and not the end of the process.
    EXPECT_EQ(GCR_TIMEOUT, Launch("-noconnect -linger 1500", 0, 600));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 590u);
    EXPECT_LT(elapsed, 600 + testsupport::kCeilingMs);
    EXPECT_EQ(nullptr, m_conn);
    ExpectClientEndsAlone();
}

struct StopAfter {
    DWORD start;
    DWORD ms;
    int calls;
};

int StopAfterKeepGoing(void* p)
{
    auto* s = static_cast<StopAfter*>(p);
    if (s->calls++ == 0)
        s->start = GetTickCount();  // the wait begins after the process was started
    // Nonzero keeps the launch waiting. With ms at 300 the answer turns to 0 once 300 ms have
    // passed since the first call.
    return GetTickCount() - s->start < s->ms;
}

TEST_F(GameLaunch, CallersStopIsFive)
{
    StopAfter stop = {0, 300, 0};
    EXPECT_EQ(GCR_STOPPED,
              Launch("-noconnect -linger 1500", 0, kGameWaitForever, StopAfterKeepGoing, &stop));
    // More than one call shows that the callback is asked again during the wait, not just once at
    // the start.
    EXPECT_GT(stop.calls, 1);
    EXPECT_EQ(nullptr, m_conn);
    ExpectClientEndsAlone();
}

// Undoes the key derivation byte by byte, modulo 256: a key byte of 0x05 and a table byte of 0xF0
// give 0x15. The buffer holds 32 digits and the terminator with room to spare.
std::string SeedHexFromKey(const uint8_t key[kGameKeySize], const uint8_t table[kGameKeySize])
{
    char hex[40] = {};
    for (int i = 0; i < kGameKeySize; ++i)
        sprintf(hex + 2 * i, "%02x", static_cast<uint8_t>(key[i] - table[i]));
    return hex;
}

TEST_F(GameLaunch, SuccessHandsTheClientTheRendezvousBlock)
{
    // 7 rather than 1 shows that the value reaches both the connection and the client as given,
    // not reduced to a yes or no.
    for (uint32_t keyed : {0u, 7u}) {
        SCOPED_TRACE(keyed);
        ASSERT_EQ(GCR_OK, Launch("-road none", keyed, 15000));
        ASSERT_NE(nullptr, m_conn);
        EXPECT_EQ(keyed, m_conn->keyed);
        sockaddr_in local = {};
        int len = sizeof(local);
        getsockname(m_conn->socket, reinterpret_cast<sockaddr*>(&local), &len);
        std::string seed(32, '0');
        if (keyed) {
            // The seed is not kept as such in the fields used here, so it is worked back from the
            // send key. The receive key must lead to the same seed, as both directions start from
            // it.
            seed = SeedHexFromKey(m_conn->sendKey, kGameKeyTableLobbyToGame);
            EXPECT_EQ(seed, SeedHexFromKey(m_conn->recvKey, kGameKeyTableGameToLobby));
            EXPECT_NE(std::string(32, '0'), seed);
        }
        // An accepted socket has the port it was accepted on, so the local port must equal the one
        // the client read from the block.
        const std::string expected = "rendezvous port=" + std::to_string(ntohs(local.sin_port)) +
            " pid=" + std::to_string(GetCurrentProcessId()) + " keyed=" + std::to_string(keyed) +
            " seed=" + seed;
        EXPECT_EQ(expected, WaitReportLine(m_report, "rendezvous"));
        EXPECT_EQ("connected", WaitReportLine(m_report, "connected"));
        // Where the system names the owner of the game's end, it is the game.
        sockaddr_in peer = {};
        len = sizeof(peer);
        getpeername(m_conn->socket, reinterpret_cast<sockaddr*>(&peer), &len);
        const DWORD owner = FindPeerProcessId(peer, local.sin_port);
        if (owner != 0) {
            EXPECT_EQ(GetProcessId(m_conn->process), owner);
        }
        // Ends this client and clears m_conn before the next round launches another.
        WaitClientExitAfterClose();
    }
}

// The launch's liveness callback plays a stranger: once the game's block is
// readable it connects to the lobby's port from 127.0.0.2.
struct Stranger {
    const char* from;
    SOCKET socket = INVALID_SOCKET;
    bool tried = false;
};

// Searches this process's own children for the demo client and reads the port from its rendezvous
// block, whose name is built from the process id. *port counts only when the result is true, as a
// block not yet filled in can leave a 0 there.
bool FindGamePort(uint16_t* port)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32First(snap, &entry); more && !found;
         more = Process32Next(snap, &entry)) {
        // Leaves out a demo client started by some other process, whose block would belong to
        // another launch.
        if (entry.th32ParentProcessID != GetCurrentProcessId() ||
            _stricmp(entry.szExeFile, "gameclient.exe") != 0)
            continue;
        char name[64];
        FormatRendezvousName(name, sizeof(name), entry.th32ProcessID);
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
        if (!mapping)
            continue;
        if (const void* view =
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(GAME_RENDEZVOUS))) {
            GAME_RENDEZVOUS block;
            // Copied out so that the view can be unmapped before the fields are used.
            memcpy(&block, view, sizeof(block));
            UnmapViewOfFile(view);
            *port = block.port;
            found = block.port != 0;
        }
        CloseHandle(mapping);
    }
    CloseHandle(snap);
    return found;
}

// Called again and again inside the launch's wait. It connects once, as soon as the port is known,
// and always lets the launch go on.
int StrangerKeepGoing(void* p)
{
    auto* s = static_cast<Stranger*>(p);
    uint16_t port = 0;
    if (!s->tried && FindGamePort(&port)) {
        s->tried = true;
        s->socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = inet_addr(s->from);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        // The block holds the port in network byte order already, so it is not converted.
        to.sin_port = port;
        // The source address has to be bound to be anything but the default; the port is left 0 so
        // that the system picks a free one.
        const bool bindFirst = strcmp(s->from, "127.0.0.1") != 0;
        if ((bindFirst && bind(s->socket, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0) ||
            connect(s->socket, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
            // The failure shows later as an invalid socket with tried set, so Run can tell it from
            // a port that was never found.
            closesocket(s->socket);
            s->socket = INVALID_SOCKET;
        }
    }
    return 1;
}

class GameLaunchStranger : public GameLaunch {
protected:
    // `addressRefuses`: the address alone must refuse the stranger; else
    // only the owner of its port can, where the system reports it.
    void Run(const char* from, bool addressRefuses)
    {
        Stranger stranger;
        stranger.from = from;
        // The client delays its connection by 1000 ms, so the stranger gets to the port first and
        // the launch has to turn it away and keep waiting.
        ASSERT_EQ(GCR_OK, Launch("-road none -delay 1000", 0, 15000, StrangerKeepGoing, &stranger));
        ASSERT_TRUE(stranger.tried);
        ASSERT_NE(INVALID_SOCKET, stranger.socket) << "could not connect from " << from;
        // The accepted connection is the game's, not the stranger's.
        sockaddr_in peer = {}, stranger_local = {};
        int len = sizeof(peer);
        getpeername(m_conn->socket, reinterpret_cast<sockaddr*>(&peer), &len);
        len = sizeof(stranger_local);
        getsockname(stranger.socket, reinterpret_cast<sockaddr*>(&stranger_local), &len);
        // The accepted connection's far end is compared with the stranger's own address and port.
        // Both must match, because the game may share the address.
        const bool strangerAccepted = peer.sin_addr.s_addr == stranger_local.sin_addr.s_addr &&
            peer.sin_port == stranger_local.sin_port;
        // With the address acceptable, only a known port owner can tell the two apart, so the test
        // is skipped instead of failed. An address that should be refused gets no such way out.
        if (strangerAccepted && !addressRefuses) {
            closesocket(stranger.socket);
            GTEST_SKIP() << "the system did not report the owner of the stranger's port";
        }
        EXPECT_FALSE(strangerAccepted) << "the stranger was accepted";
        RawGameSide strangerSide(stranger.socket, false, kSeed);
        // Turning a peer away must also close its socket, or the stranger would hang on an open
        // connection.
        EXPECT_TRUE(strangerSide.SeesClose()) << "the stranger's connection was not closed";
        EXPECT_EQ("connected", WaitReportLine(m_report, "connected"));
    }
};

TEST_F(GameLaunchStranger, PeerOffTheLoopbackAddressIsRefusedAndTheWaitGoesOn)
{
    Run("127.0.0.2", true);
}

// Wine names the owner of a loopback port only for sockets that existed
// when the process first asked; the first check here is the launch's own.
TEST_F(GameLaunchStranger, OtherProcessOnLoopbackIsRefusedWhereOwnersAreKnown)
{
    Run("127.0.0.1", false);
}

// ---------------------------------------------------------------------------
// The demo client misbehaving on purpose.

TEST_F(GameLaunch, ClientFrameWithWrongCheckEndsTheChannel)
{
    for (uint32_t keyed : {0u, 1u}) {
        SCOPED_TRACE(keyed);
        // Passes over just the keyed round when there is no cipher; the plain round has run by
        // then and still counts.
        if (keyed && !CipherAvailable())
            continue;
        ASSERT_EQ(GCR_OK, Launch("-road fixed -badcheck", keyed, 15000));
        Recorder rec;
        ASSERT_EQ(GCR_OK, StartChannelThreads(m_conn, Recorder::Handler, &rec));
        ASSERT_TRUE(rec.WaitFor(GM_CHANNEL_CLOSED));
        // The close notice is the sole message, so no content of the bad frame reached the
        // handler.
        EXPECT_EQ(std::vector<uint16_t>({GM_CHANNEL_CLOSED}), rec.Ids());
        // Done while the recorder is still in scope, because the channel was given its address.
        WaitClientExitAfterClose();
    }
}

TEST_F(GameLaunch, FramesArrivingOneByteAtATimeAreReadWhole)
{
    for (uint32_t keyed : {0u, 1u}) {
        SCOPED_TRACE(keyed);
        if (keyed && !CipherAvailable())
            continue;
        // The client writes single bytes, so the reader has to collect header and body over many
        // short reads. It sends six data messages and then leaves.
        ASSERT_EQ(GCR_OK, Launch("-road none -bytewise -do burst:6 -quit", keyed, 15000));
        Recorder rec;
        ASSERT_EQ(GCR_OK, StartChannelThreads(m_conn, Recorder::Handler, &rec));
        ASSERT_TRUE(rec.WaitFor(GM_CHANNEL_CLOSED, 20000));
        const auto messages = rec.Messages();
        // Six data messages and the close notice.
        ASSERT_EQ(7u, messages.size());
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(GM_GAME_DATA, messages[i].first);
            // No index from 0 to 5 equals this, so a copy that did not happen would fail the
            // comparison.
            uint32_t value = 0xFFFFFFFF;
            ASSERT_EQ(4u, messages[i].second.size());
            memcpy(&value, messages[i].second.data(), 4);
            EXPECT_EQ(i, value);
        }
        WaitClientExitAfterClose();
    }
}

}  // namespace
