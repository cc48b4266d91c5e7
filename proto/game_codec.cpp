/*
 * Turns the records of the codec messages into compact payload bytes and back. Encoding runs a
 * record through PutMessage into a scratch buffer guarded by Writer, then copies the used part
 * into an array of its own. Decoding allocates a zeroed record of RecordSize bytes and lets
 * GetMessage fill it through Reader, which refuses to step past the input. A decode that fails
 * halfway is undone by FreeGameMessage, so arrays are hung on the record before their elements are
 * read. The Put and Get functions must keep the same field order, and a new id needs a case in
 * PutMessage, RecordSize and GetMessage, plus one in FreeGameMessage if its record owns arrays.
 */
#include "proto/game_codec.h"

#include <cstring>
#include <new>

#include "proto/game_protocol.h"

namespace {

// Minimum encoded sizes, used to check a count against the bytes left
// before anything is allocated for it.
constexpr uint32_t kMinPlayerBytes = 8 + 8 + 1 + 1 + 4 * 4 + 8 + 4 + 4 + 1 + 4 * 5;  // 71
// The 8 extra bytes are ready and mark, so a table player takes at least 79 bytes.
constexpr uint32_t kMinTablePlayerBytes = kMinPlayerBytes + 8;
// An empty id list is still its two 32-bit words, first and count.
constexpr uint32_t kMinIdListBytes = 8;

// Each limit is one less than the size of the char arrays it serves, which leaves room for the
// closing zero: 63 for char[64], 31 for char[32], 511 for char[512].
constexpr uint32_t kNameLimit = 63;
constexpr uint32_t kTitleLimit = 31;
constexpr uint32_t kRoomNameLimit = 31;
constexpr uint32_t kLongTextLimit = 511;

// Appends to a buffer that must hold kGameMaxPayload bytes. The first write that does not fit
// clears m_ok, and every later write is then ignored, so callers can chain writes and test Ok once
// at the end.
class Writer {
public:
    explicit Writer(uint8_t* buffer) : m_buf(buffer) { }

    void Raw(const void* data, uint32_t n)
    {
        // m_pos never exceeds kGameMaxPayload, so the subtraction cannot wrap, whereas m_pos + n
        // could for a huge n.
        if (!m_ok || n > kGameMaxPayload - m_pos) {
            m_ok = false;
            return;
        }
        if (n)
            memcpy(m_buf + m_pos, data, n);
        m_pos += n;
    }
    void U32(uint32_t v)
    {
        // Split by shifts, so the byte order does not depend on the machine: 0x12345678 goes out
        // as 78 56 34 12.
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        Raw(b, 4);
    }
    void U64(uint64_t v)
    {
        // Low half first, which keeps all eight bytes little-endian.
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // The field's characters up to its zero (at most `limit`), then one zero.
    void Text(const char* field, uint32_t limit)
    {
        // A field with no zero within the limit is cut to `limit` characters, not refused. "Ann"
        // in a 64-byte field takes 4 bytes of the message.
        uint32_t n = 0;
        while (n < limit && field[n])
            ++n;
        if (!m_ok || n + 1 > kGameMaxPayload - m_pos) {
            m_ok = false;
            return;
        }
        memcpy(m_buf + m_pos, field, n);
        m_buf[m_pos + n] = 0;
        m_pos += n + 1;
    }
    // Lets a caller reject bad data, such as a count without an array, through the same flag as an
    // overflow.
    void Fail() { m_ok = false; }
    bool Ok() const { return m_ok; }
    uint32_t Size() const { return m_pos; }

private:
    uint8_t* m_buf;
    uint32_t m_pos = 0;
    bool m_ok = true;
};

// Takes fields from the front of a byte range it does not own. A read that does not fit returns
// false, and m_pos never passes m_len, so the bytes left are always m_len - m_pos.
class Reader {
public:
    Reader(const uint8_t* bytes, uint32_t length) : m_p(bytes), m_len(length) { }

    bool Raw(void* out, uint32_t n)
    {
        // Compared with the bytes left instead of adding n to m_pos, since the sum could wrap.
        if (n > m_len - m_pos)
            return false;
        memcpy(out, m_p + m_pos, n);
        m_pos += n;
        return true;
    }
    bool U32(uint32_t* v)
    {
        // The top byte is widened before its shift because an int shifted by 24 could reach the
        // sign bit.
        uint8_t b[4];
        if (!Raw(b, 4))
            return false;
        *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool I32(int32_t* v) { return U32(reinterpret_cast<uint32_t*>(v)); }
    bool U64(uint64_t* v)
    {
        uint32_t lo, hi;
        if (!U32(&lo) || !U32(&hi))
            return false;
        *v = (static_cast<uint64_t>(hi) << 32) | lo;
        return true;
    }
    bool I64(int64_t* v) { return U64(reinterpret_cast<uint64_t*>(v)); }
    // A text that ends within the message and has at most `limit` characters,
    // into a field of at least limit + 1 bytes.
    bool Text(char* field, uint32_t limit)
    {
        // The search stops at the end of the message, so a text without its zero is refused and
        // not read on into foreign memory.
        const void* end = memchr(m_p + m_pos, 0, m_len - m_pos);
        if (!end)
            return false;
        const uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (m_p + m_pos));
        if (n > limit)
            return false;
        // The n + 1 copies the zero along with the characters; with n at most `limit` it fits the
        // field.
        memcpy(field, m_p + m_pos, n + 1);
        m_pos += n + 1;
        return true;
    }
    // True when `count` elements of at least `minBytes` each can still follow.
    bool CanHold(uint32_t count, uint32_t minBytes) const
    {
        // Dividing avoids the overflow that count * minBytes could have. With 200 bytes left and
        // 79 per element, 200 / 79 = 2, so a count of 3 is refused.
        return count <= (m_len - m_pos) / minBytes;
    }

private:
    const uint8_t* m_p;
    uint32_t m_len;
    uint32_t m_pos = 0;
};

// ---- encoding --------------------------------------------------------------

void PutPlayer(Writer& w, const GAME_PLAYER& p)
{
    // The field order here is the wire format and must match GetPlayer line for line.
    w.U64(p.userId);
    w.U64(p.secondId);
    w.Text(p.name, kNameLimit);
    w.Text(p.secondName, kNameLimit);
    w.U32(p.flag1);
    w.U32(p.flag2);
    w.U32(p.value1);
    // The signed fields travel as their two's complement bits: a score of -5 goes out as FB FF FF
    // FF.
    w.U32(static_cast<uint32_t>(p.score));
    w.U64(static_cast<uint64_t>(p.beans));
    w.U32(p.value2);
    w.U32(p.level);
    w.Text(p.levelTitle, kTitleLimit);
    for (uint32_t c : p.counters)
        w.U32(c);
    w.U32(p.seat);
}

void PutTablePlayer(Writer& w, const GAME_TABLE_PLAYER& p)
{
    PutPlayer(w, p.player);
    w.U32(p.ready);
    w.U32(p.mark);
}

void PutIdList(Writer& w, const GAME_ID_LIST& list)
{
    w.U32(list.first);
    w.U32(list.count);
    // A count without an array would make the loop below read through a null pointer.
    if (list.count && !list.ids) {
        w.Fail();
        return;
    }
    // Testing Ok ends the loop at the first id that does not fit, however large the count. After
    // the 8 header bytes, 4095 ids fill the 32768-byte limit exactly.
    for (uint32_t i = 0; i < list.count && w.Ok(); ++i)
        w.U64(list.ids[i]);
}

bool PutMessage(Writer& w, uint16_t id, const void* record)
{
    // Returns false for an unknown id or a missing array, else whatever the writer's flag says, so
    // an overflow in any nested call ends up in the result.
    switch (id) {
    case GM_GET_START_INFO: w.Raw(record, 4); break;
    case GM_GET_FRIENDS:
    case GM_ADD_FRIENDS_REPLY:
    case GM_REMOVE_FRIENDS_REPLY:
    case GM_INSTRUCT_FEE_REPLY: {
        uint32_t v;
        // Copied out bytewise because the record pointer carries no promise of alignment.
        memcpy(&v, record, 4);
        w.U32(v);
        break;
    }
    case GM_ADD_FRIENDS:
    case GM_REMOVE_FRIENDS:
    case GM_FRIENDS_ADDED:
    case GM_FRIENDS_REMOVED:
    case GM_FRIENDS_LIST_2003: PutIdList(w, *static_cast<const GAME_ID_LIST*>(record)); break;
    case GM_CALL_PLAYER:
    case GM_INVITE_PLAYER: {
        uint64_t v;
        memcpy(&v, record, 8);
        w.U64(v);
        break;
    }
    // No fields at all: the encoding is empty and `record` may be null here.
    case GM_GET_ROOM_NAMES: break;
    case GM_SET_INSTRUCT_FEE: {
        const auto* fee = static_cast<const GAME_INSTRUCT_FEE*>(record);
        w.U32(fee->low);
        w.U32(fee->high);
        break;
    }
    case GM_PUBLIC_OPTIONS: w.Raw(record, sizeof(PUBLIC_CFG)); break;
    case GM_PLAYER_CALLS:
    case GM_PLAYER_INVITES:
        PutTablePlayer(w, *static_cast<const GAME_TABLE_PLAYER*>(record));
        break;
    case GM_START_INFO_REPLY: {
        const auto* info = static_cast<const GAME_START_INFO_EX*>(record);
        w.Text(info->self.roomName, kRoomNameLimit);
        w.Text(info->self.longText, kLongTextLimit);
        w.U32(info->self.table);
        w.U32(info->self.gameRunning);
        w.U32(info->self.scoreMode);
        // Both structs are packed, so their memory image has no padding and can be copied whole;
        // changing a member of either changes the message.
        w.Raw(&info->facts, sizeof(GAME_ROOM_FACTS));
        w.Raw(&info->cfg, sizeof(PUBLIC_CFG));
        w.U32(info->tableCount);
        if (info->tableCount && !info->tablePlayers)
            return false;
        for (uint32_t i = 0; i < info->tableCount && w.Ok(); ++i)
            PutTablePlayer(w, info->tablePlayers[i]);
        w.U32(info->lookerCount);
        if (info->lookerCount && !info->lookers)
            return false;
        for (uint32_t i = 0; i < info->lookerCount && w.Ok(); ++i)
            PutPlayer(w, info->lookers[i]);
        break;
    }
    case GM_FRIENDS_REPLY: {
        const auto* reply = static_cast<const GAME_FRIENDS_REPLY*>(record);
        w.U32(reply->count);
        if (reply->count && !reply->lists)
            return false;
        for (uint32_t i = 0; i < reply->count && w.Ok(); ++i)
            PutIdList(w, reply->lists[i]);
        break;
    }
    case GM_ROOM_NAMES_REPLY: {
        const auto* names = static_cast<const GAME_ROOM_NAMES*>(record);
        w.Text(names->room, kRoomNameLimit);
        w.Text(names->server, kRoomNameLimit);
        w.Text(names->kind, kRoomNameLimit);
        break;
    }
    default: return false;
    }
    return w.Ok();
}

// ---- decoding --------------------------------------------------------------

// Size of the record each id decodes into; -1 for an unknown id.
int RecordSize(uint16_t id)
{
    // These are sizes in memory, not encoded sizes. Records that hold pointers differ with the
    // pointer width: GAME_FRIENDS_REPLY is 8 bytes in a 32-bit build and 12 in a 64-bit one. A
    // size of 0 means a known id without a record, which callers must keep apart from -1.
    switch (id) {
    case GM_GET_START_INFO:
    case GM_GET_FRIENDS:
    case GM_ADD_FRIENDS_REPLY:
    case GM_REMOVE_FRIENDS_REPLY:
    case GM_INSTRUCT_FEE_REPLY: return 4;
    case GM_CALL_PLAYER:
    case GM_INVITE_PLAYER:
    case GM_SET_INSTRUCT_FEE: return 8;
    case GM_FRIENDS_REPLY: return sizeof(GAME_FRIENDS_REPLY);
    case GM_ADD_FRIENDS:
    case GM_REMOVE_FRIENDS:
    case GM_FRIENDS_ADDED:
    case GM_FRIENDS_REMOVED:
    case GM_FRIENDS_LIST_2003: return sizeof(GAME_ID_LIST);
    case GM_PUBLIC_OPTIONS: return sizeof(PUBLIC_CFG);
    case GM_PLAYER_CALLS:
    case GM_PLAYER_INVITES: return sizeof(GAME_TABLE_PLAYER);
    case GM_START_INFO_REPLY: return sizeof(GAME_START_INFO_EX);
    case GM_ROOM_NAMES_REPLY: return sizeof(GAME_ROOM_NAMES);
    case GM_GET_ROOM_NAMES: return 0;
    default: return -1;
    }
}

bool GetPlayer(Reader& r, GAME_PLAYER* p)
{
    // The || chain stops at the first field that fails, leaving the earlier ones filled in; the
    // caller discards the whole record then.
    if (!r.U64(&p->userId) || !r.U64(&p->secondId) || !r.Text(p->name, kNameLimit) ||
        !r.Text(p->secondName, kNameLimit) || !r.U32(&p->flag1) || !r.U32(&p->flag2) ||
        !r.U32(&p->value1) || !r.I32(&p->score) || !r.I64(&p->beans) || !r.U32(&p->value2) ||
        !r.U32(&p->level) || !r.Text(p->levelTitle, kTitleLimit))
        return false;
    for (uint32_t& c : p->counters)
        if (!r.U32(&c))
            return false;
    return r.U32(&p->seat);
}

bool GetTablePlayer(Reader& r, GAME_TABLE_PLAYER* p)
{
    return GetPlayer(r, &p->player) && r.U32(&p->ready) && r.U32(&p->mark);
}

bool GetIdList(Reader& r, GAME_ID_LIST* list)
{
    // Expects a zeroed list: for a count of 0 the ids pointer is not touched and has to be null
    // already.
    if (!r.U32(&list->first) || !r.U32(&list->count))
        return false;
    if (list->count == 0)
        return true;
    // Checked before allocating, so a false count cannot ask for a huge array. Resetting the count
    // on failure keeps it from claiming ids that have no array.
    if (!r.CanHold(list->count, 8)) {
        list->count = 0;
        return false;
    }
    list->ids = new (std::nothrow) uint64_t[list->count];
    if (!list->ids) {
        list->count = 0;
        return false;
    }
    memset(list->ids, 0, list->count * sizeof(uint64_t));
    for (uint32_t i = 0; i < list->count; ++i)
        if (!r.U64(&list->ids[i]))
            return false;
    return true;
}

// Returns null when memory runs out. The zero fill matters for elements that hold pointers: those
// not yet decoded have null ids, which FreeGameMessage can pass to delete[]. T must be a plain
// struct for which all-zero bytes are valid.
template <typename T>
T* NewZeroedArray(uint32_t count)
{
    T* a = new (std::nothrow) T[count];
    if (a)
        memset(static_cast<void*>(a), 0, count * sizeof(T));
    return a;
}

bool GetMessage(Reader& r, uint16_t id, uint8_t* record)
{
    // Needs a zeroed record of RecordSize(id) bytes. On false the record may be partly filled and
    // may own arrays, so the caller must release it with FreeGameMessage. Bytes after the last
    // field are not examined.
    switch (id) {
    case GM_GET_START_INFO: return r.Raw(record, 4);
    case GM_GET_FRIENDS:
    case GM_ADD_FRIENDS_REPLY:
    case GM_REMOVE_FRIENDS_REPLY:
    case GM_INSTRUCT_FEE_REPLY: return r.U32(reinterpret_cast<uint32_t*>(record));
    case GM_ADD_FRIENDS:
    case GM_REMOVE_FRIENDS:
    case GM_FRIENDS_ADDED:
    case GM_FRIENDS_REMOVED:
    case GM_FRIENDS_LIST_2003: return GetIdList(r, reinterpret_cast<GAME_ID_LIST*>(record));
    case GM_CALL_PLAYER:
    case GM_INVITE_PLAYER: return r.U64(reinterpret_cast<uint64_t*>(record));
    case GM_SET_INSTRUCT_FEE: {
        auto* fee = reinterpret_cast<GAME_INSTRUCT_FEE*>(record);
        return r.U32(&fee->low) && r.U32(&fee->high);
    }
    case GM_PUBLIC_OPTIONS: return r.Raw(record, sizeof(PUBLIC_CFG));
    case GM_PLAYER_CALLS:
    case GM_PLAYER_INVITES: return GetTablePlayer(r, reinterpret_cast<GAME_TABLE_PLAYER*>(record));
    case GM_START_INFO_REPLY: {
        auto* info = reinterpret_cast<GAME_START_INFO_EX*>(record);
        if (!r.Text(info->self.roomName, kRoomNameLimit) ||
            !r.Text(info->self.longText, kLongTextLimit) || !r.U32(&info->self.table) ||
            !r.U32(&info->self.gameRunning) || !r.U32(&info->self.scoreMode) ||
            !r.Raw(&info->facts, sizeof(GAME_ROOM_FACTS)) || !r.Raw(&info->cfg, sizeof(PUBLIC_CFG)))
            return false;
        uint32_t count;
        if (!r.U32(&count))
            return false;
        if (count) {
            // Each player is at least 79 bytes here, so the allocation stays in proportion to the
            // input received.
            if (!r.CanHold(count, kMinTablePlayerBytes))
                return false;
            // Stored in the record before any element is read, so that a failure in the loop
            // leaves the array where FreeGameMessage finds it.
            info->tablePlayers = NewZeroedArray<GAME_TABLE_PLAYER>(count);
            if (!info->tablePlayers)
                return false;
            info->tableCount = count;
            for (uint32_t i = 0; i < count; ++i)
                if (!GetTablePlayer(r, &info->tablePlayers[i]))
                    return false;
        }
        // From here `count` is the number of lookers; the table count is already saved in the
        // record.
        if (!r.U32(&count))
            return false;
        if (count) {
            if (!r.CanHold(count, kMinPlayerBytes))
                return false;
            info->lookers = NewZeroedArray<GAME_PLAYER>(count);
            if (!info->lookers)
                return false;
            info->lookerCount = count;
            for (uint32_t i = 0; i < count; ++i)
                if (!GetPlayer(r, &info->lookers[i]))
                    return false;
        }
        return true;
    }
    case GM_FRIENDS_REPLY: {
        auto* reply = reinterpret_cast<GAME_FRIENDS_REPLY*>(record);
        uint32_t count;
        if (!r.U32(&count))
            return false;
        if (count == 0)
            return true;
        if (!r.CanHold(count, kMinIdListBytes))
            return false;
        reply->lists = NewZeroedArray<GAME_ID_LIST>(count);
        if (!reply->lists)
            return false;
        // Set before the lists are decoded: if one fails, FreeGameMessage walks the full count,
        // freeing the finished lists and passing over the null ones.
        reply->count = count;
        for (uint32_t i = 0; i < count; ++i)
            if (!GetIdList(r, &reply->lists[i]))
                return false;
        return true;
    }
    case GM_ROOM_NAMES_REPLY: {
        auto* names = reinterpret_cast<GAME_ROOM_NAMES*>(record);
        return r.Text(names->room, kRoomNameLimit) && r.Text(names->server, kRoomNameLimit) &&
            r.Text(names->kind, kRoomNameLimit);
    }
    default: return false;
    }
}

}  // namespace

int EncodeGameMessage(uint16_t id, const void* record, uint8_t** out, uint16_t* length)
{
    if (!out || !length)
        return -1;
    *out = nullptr;
    *length = 0;
    // A null record is accepted just for ids whose record size is 0.
    if (RecordSize(id) < 0 || (RecordSize(id) > 0 && !record))
        return -1;
    // The encoded size is unknown until the end, so the message is built at full capacity and then
    // copied to an array of its exact size.
    uint8_t* work = new (std::nothrow) uint8_t[kGameMaxPayload];
    if (!work)
        return -1;
    Writer w(work);
    int result = -1;
    if (PutMessage(w, id, record)) {
        // A zero-length result still gets an array, so that the caller's
        // release is the same for every id.
        uint8_t* bytes = new (std::nothrow) uint8_t[w.Size() ? w.Size() : 1];
        if (bytes) {
            // The size is at most 32768, so the narrowing to 16 bits below loses nothing.
            memcpy(bytes, work, w.Size());
            *out = bytes;
            *length = static_cast<uint16_t>(w.Size());
            result = 0;
        }
    }
    delete[] work;
    return result;
}

int DecodeGameMessage(uint16_t id, const uint8_t* bytes, uint16_t length, void** out)
{
    if (length < 2)
        return -1;
    if (!out)
        return 0;
    *out = nullptr;
    const int size = RecordSize(id);
    if (size < 0 || !bytes)
        return -1;
    if (size == 0)
        return 0;
    uint8_t* record = new (std::nothrow) uint8_t[size];
    if (!record)
        return -1;
    // GetMessage and FreeGameMessage both rely on this: an array pointer not reached by the
    // decoder must read as null.
    memset(record, 0, size);
    // Input beyond 32768 bytes is cut off, not refused; a message whose fields need the rest then
    // fails in the reader.
    const uint32_t usable = length > kGameMaxPayload ? kGameMaxPayload : length;
    Reader r(bytes, usable);
    if (!GetMessage(r, id, record)) {
        FreeGameMessage(id, record);
        return -1;
    }
    *out = record;
    return 0;
}

void FreeGameMessage(uint16_t id, void* record)
{
    if (!record)
        return;
    // The id chooses how the record is interpreted, so it must be the one the record was decoded
    // with. Inner arrays go first, since their pointers live in the record.
    switch (id) {
    case GM_ADD_FRIENDS:
    case GM_REMOVE_FRIENDS:
    case GM_FRIENDS_ADDED:
    case GM_FRIENDS_REMOVED:
    case GM_FRIENDS_LIST_2003: delete[] static_cast<GAME_ID_LIST*>(record)->ids; break;
    case GM_FRIENDS_REPLY: {
        auto* reply = static_cast<GAME_FRIENDS_REPLY*>(record);
        if (reply->lists) {
            // The ids of each list are separate arrays and must go before the array that holds
            // their pointers.
            for (uint32_t i = 0; i < reply->count; ++i)
                delete[] reply->lists[i].ids;
            delete[] reply->lists;
        }
        break;
    }
    case GM_START_INFO_REPLY: {
        auto* info = static_cast<GAME_START_INFO_EX*>(record);
        delete[] info->tablePlayers;
        delete[] info->lookers;
        break;
    }
    default: break;
    }
    // Released as bytes because DecodeGameMessage allocated it as a uint8_t array, whatever struct
    // was laid over it.
    delete[] static_cast<uint8_t*>(record);
}
