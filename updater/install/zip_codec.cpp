/*
 * Walks a zip archive from its first byte, entry by entry, and streams out the data of the first
 * entry that is not a folder. Unzip checks each signature and calls ReadEntry, which picks
 * CopyStored, ScanStored or Inflate for the data; these take input through Need and Fill and give
 * output through Emit. They share one input buffer whose unread bytes lie between m_pos and m_end,
 * and Emit keeps the running CRC and count that ReadEntry compares at the end. Output is therefore
 * written before it is verified, and the caller must discard it when the result is not Ok.
 */
#include "updater/install/zip_codec.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

const size_t kInSize = 64 * 1024;
const size_t kOutSize = 64 * 1024;

// Zip numbers are little-endian: 0x04034B50 lies in the archive as the bytes 50 4B 03 04. All four
// signatures thus begin with the letter P, which ScanStored relies on.
const uint32_t kLocalHeader = 0x04034B50;
const uint32_t kCentralHeader = 0x02014B50;
const uint32_t kEndRecord = 0x06054B50;
const uint32_t kDescriptor = 0x08074B50;
const size_t kLocalHeaderSize = 30;
const size_t kDescriptorSize = 16;  // with its signature

const uint16_t kFlagEncrypted = 0x0001;
const uint16_t kFlagDescriptor = 0x0008;
const uint16_t kMethodStored = 0;
const uint16_t kMethodDeflated = 8;
// A size field with this value means that the real size is in a Zip64 extra field, which ReadEntry
// skips unread, so such entries are refused.
const uint32_t kZip64Marker = 0xFFFFFFFF;

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Continues a running CRC-32: start with 0 and pass each result to the next call. Pieces are at
// most one buffer long, so the cast to uInt loses nothing.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

// Ends an inflate stream when it goes.
class CInflateEnd {
public:
    // Build this only after inflateInit2 has succeeded, and let the stream outlive it, since just
    // a reference is kept.
    explicit CInflateEnd(z_stream& stream) : m_stream(stream) { }
    ~CInflateEnd() { inflateEnd(&m_stream); }
    CInflateEnd(const CInflateEnd&) = delete;
    CInflateEnd& operator=(const CInflateEnd&) = delete;

private:
    z_stream& m_stream;
};

}  // namespace

// Both buffers live for this call alone. The loop goes round once per entry and ends at the first
// file entry or the first result other than Ok.
ZipResult CZipCodec::Unzip(CZipStream& stream)
{
    std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[kInSize]);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kOutSize]);
    if (!in || !out)
        return ZipResult::NoMemory;
    m_stream = &stream;
    m_in = in.get();
    m_out = out.get();
    m_pos = m_end = 0;
    m_last = false;

    ZipResult result = ZipResult::Ok;
    bool first = true;
    for (bool isFile = false; !isFile; first = false) {
        result = Need(4);
        // With no bytes at all the input is no zip; one to three bytes stay Truncated.
        if (result == ZipResult::Truncated && first && Available() == 0)
            result = ZipResult::NotZip;
        if (result != ZipResult::Ok)
            break;
        const uint32_t signature = Read32(m_in + m_pos);
        // The central directory follows the last local entry, so reaching it means that only
        // folders came before. An empty archive consists of just the end record and ends here too.
        if (signature == kCentralHeader || signature == kEndRecord) {
            result = ZipResult::NoFile;
            break;
        }
        if (signature != kLocalHeader) {
            result = first ? ZipResult::NotZip : ZipResult::Corrupt;
            break;
        }
        result = ReadEntry(&isFile);
        if (result != ZipResult::Ok)
            break;
    }
    m_stream = nullptr;
    m_in = m_out = nullptr;
    return result;
}

// Moves the unread bytes to the buffer's start, then appends one read behind them. Pointers into
// m_in taken before the call are stale afterwards. Once the end was reported, a further call gives
// Truncated.
ZipResult CZipCodec::Fill()
{
    if (m_pos > 0) {
        std::memmove(m_in, m_in + m_pos, Available());
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_last)
        return ZipResult::Truncated;
    if (!m_stream->GoOn())
        return ZipResult::Cancelled;
    uint32_t got = 0;
    bool last = false;
    // A read of nothing without the end flag is refused, since Need would otherwise loop for ever.
    if (!m_stream->Read(m_in + m_end, static_cast<uint32_t>(kInSize - m_end), &got, &last) ||
        got > kInSize - m_end || (got == 0 && !last))
        return ZipResult::ReadFailed;
    m_end += got;
    m_last = last;
    return ZipResult::Ok;
}

// Makes at least count unread bytes lie in one piece at m_pos. The count must not exceed kInSize:
// a full buffer leaves Fill no room, and it would answer ReadFailed.
ZipResult CZipCodec::Need(size_t count)
{
    while (Available() < count) {
        const ZipResult result = Fill();
        if (result != ZipResult::Ok)
            return result;
    }
    return ZipResult::Ok;
}

// Works in steps, so count may be larger than the buffer. With count 0 lastByte is left untouched,
// hence the caller's initial value.
ZipResult CZipCodec::Skip(size_t count, uint8_t* lastByte)
{
    while (count > 0) {
        const ZipResult result = Need(1);
        if (result != ZipResult::Ok)
            return result;
        const size_t step = Available() < count ? Available() : count;
        if (lastByte)
            *lastByte = m_in[m_pos + step - 1];
        m_pos += step;
        count -= step;
    }
    return ZipResult::Ok;
}

// CRC and count grow even when nothing is written, so a folder entry is checked like a file. The
// hook is asked only before a real write.
ZipResult CZipCodec::Emit(const uint8_t* data, size_t size)
{
    if (size == 0)
        return ZipResult::Ok;
    m_crc = Crc(m_crc, data, size);
    m_count += static_cast<uint32_t>(size);
    if (!m_emitting)
        return ZipResult::Ok;
    if (!m_stream->GoOn())
        return ZipResult::Cancelled;
    return m_stream->Write(data, static_cast<uint32_t>(size)) ? ZipResult::Ok
                                                              : ZipResult::WriteFailed;
}

// One local entry with its data and descriptor. A folder entry (its name
// ends in "/") is walked over without output; the name is read for that
// only.
ZipResult CZipCodec::ReadEntry(bool* isFile)
{
    ZipResult result = Need(kLocalHeaderSize);
    if (result != ZipResult::Ok)
        return result;
    // All fields are copied out before the first Skip, because a Fill inside it moves the buffer
    // under this pointer.
    const uint8_t* header = m_in + m_pos;
    const uint16_t flags = Read16(header + 6);
    const uint16_t method = Read16(header + 8);
    const uint32_t crc = Read32(header + 14);
    const uint32_t packed = Read32(header + 18);
    const uint32_t size = Read32(header + 22);
    const uint16_t nameLength = Read16(header + 26);
    const uint16_t extraLength = Read16(header + 28);
    m_pos += kLocalHeaderSize;

    if ((flags & kFlagEncrypted) || (method != kMethodStored && method != kMethodDeflated) ||
        packed == kZip64Marker || size == kZip64Marker)
        return ZipResult::Unsupported;
    uint8_t lastNameByte = 0;
    if ((result = Skip(nameLength, &lastNameByte)) != ZipResult::Ok ||
        (result = Skip(extraLength, nullptr)) != ZipResult::Ok)
        return result;
    const bool folder = nameLength > 0 && lastNameByte == '/';

    m_emitting = !folder;
    m_crc = 0;
    m_count = 0;
    const bool described = (flags & kFlagDescriptor) != 0;
    uint32_t wantCrc = crc;
    uint32_t wantPacked = packed;
    uint32_t wantSize = size;
    uint32_t gotPacked = 0;
    if (method == kMethodStored && described && packed == 0) {
        // The size comes only after the data: the descriptor is found where
        // its signature, CRC and sizes match the bytes before it.
        result = ScanStored(&wantCrc, &wantPacked);
        wantSize = wantPacked;
        gotPacked = wantPacked;
    } else if (method == kMethodStored) {
        if (!described && packed != size)
            return ZipResult::BadSize;
        result = CopyStored(packed);
        gotPacked = packed;
        if (result == ZipResult::Ok && described)
            result = ReadDescriptor(&wantCrc, &wantPacked, &wantSize);
    } else {
        // Without a descriptor the header's packed size limits the input; with one, that size is
        // not relied on and the deflate stream's own end mark decides.
        result = Inflate(!described, packed, &gotPacked);
        if (result == ZipResult::Ok && described)
            result = ReadDescriptor(&wantCrc, &wantPacked, &wantSize);
    }
    if (result != ZipResult::Ok)
        return result;
    // Catches a deflate stream that ends early: with 100 packed bytes announced and 90 consumed
    // the result is BadSize. A folder must hold no data at all.
    if (gotPacked != wantPacked || m_count != wantSize || (folder && m_count != 0))
        return ZipResult::BadSize;
    if (m_crc != wantCrc)
        return ZipResult::BadCrc;
    *isFile = !folder;
    return ZipResult::Ok;
}

ZipResult CZipCodec::CopyStored(uint32_t size)
{
    while (size > 0) {
        ZipResult result = Need(1);
        if (result != ZipResult::Ok)
            return result;
        const size_t step = Available() < size ? Available() : size;
        result = Emit(m_in + m_pos, step);
        if (result != ZipResult::Ok)
            return result;
        m_pos += step;
        size -= static_cast<uint32_t>(step);
    }
    return ZipResult::Ok;
}

// Tests each position where a whole descriptor fits into the buffer. A signature inside the data
// is not enough: the CRC and both sizes must match all bytes before it, counting those emitted in
// earlier rounds.
ZipResult CZipCodec::ScanStored(uint32_t* crc, uint32_t* size)
{
    for (;;) {
        const uint8_t* data = m_in + m_pos;
        const size_t available = Available();
        uint32_t scanCrc = m_crc;
        size_t i = 0;
        while (i + kDescriptorSize <= available) {
            // Jumps to the next P that still has 16 bytes from its start. With 100 bytes available
            // the last start is 84, and without a P the scan stops at 85.
            const void* mark = std::memchr(data + i, 'P', available - kDescriptorSize + 1 - i);
            const size_t next =
                mark ? static_cast<const uint8_t*>(mark) - data : available - kDescriptorSize + 1;
            scanCrc = Crc(scanCrc, data + i, next - i);
            i = next;
            if (i + kDescriptorSize > available)
                break;
            const uint8_t* d = data + i;
            const uint32_t length = m_count + static_cast<uint32_t>(i);
            if (Read32(d) == kDescriptor && Read32(d + 4) == scanCrc && Read32(d + 8) == length &&
                Read32(d + 12) == length) {
                const ZipResult result = Emit(data, i);
                if (result != ZipResult::Ok)
                    return result;
                m_pos += i + kDescriptorSize;
                *crc = scanCrc;
                *size = length;
                return ZipResult::Ok;
            }
            scanCrc = Crc(scanCrc, d, 1);
            ++i;
        }
        // Everything before the last few bytes is data; keep those few for
        // a descriptor that may start among them.
        ZipResult result = Emit(data, i);
        if (result != ZipResult::Ok)
            return result;
        m_pos += i;
        // At most 15 bytes remain unread here, so asking for one more forces a Fill that always
        // has room. An archive ending without a descriptor leaves through this call as Truncated.
        result = Need(Available() + 1);
        if (result != ZipResult::Ok)
            return result;
    }
}

ZipResult CZipCodec::Inflate(bool limited, uint32_t limit, uint32_t* consumed)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Negative window bits select raw deflate, as zip entries carry no zlib header or checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return ZipResult::NoMemory;
    CInflateEnd end(zs);
    uint32_t left = limit;
    *consumed = 0;
    // Input is fetched when the last call left output space unused; a full
    // output buffer may hide more output for the input already given.
    bool needInput = true;
    for (;;) {
        size_t feed = Available();
        if (limited && feed > left)
            feed = left;
        if (feed == 0 && needInput) {
            if (limited && left == 0)
                return ZipResult::BadSize;
            const ZipResult result = Fill();
            if (result != ZipResult::Ok)
                return result;
            continue;
        }
        zs.next_in = m_in + m_pos;
        zs.avail_in = static_cast<uInt>(feed);
        zs.next_out = m_out;
        zs.avail_out = static_cast<uInt>(kOutSize);
        const int status = inflate(&zs, Z_NO_FLUSH);
        const size_t used = feed - zs.avail_in;
        m_pos += used;
        // In the unlimited case this may wrap round, which does no harm because left is read only
        // when limited is set.
        left -= static_cast<uint32_t>(used);
        *consumed += static_cast<uint32_t>(used);
        needInput = zs.avail_out != 0;
        // Output is passed on before the status is looked at, since the call that reports the
        // stream's end can also deliver the last bytes.
        const ZipResult result = Emit(m_out, kOutSize - zs.avail_out);
        if (result != ZipResult::Ok)
            return result;
        if (status == Z_STREAM_END)
            return ZipResult::Ok;
        if (status == Z_MEM_ERROR)
            return ZipResult::NoMemory;
        // Z_BUF_ERROR only says that no progress was possible, for example when a full output
        // buffer hid nothing more; the next round then fetches input.
        if (status != Z_OK && status != Z_BUF_ERROR)
            return ZipResult::Corrupt;
    }
}

// The signature is optional, so the descriptor takes 16 bytes with it and 12 without. Four bytes
// are peeked at and consumed only if they are the signature.
ZipResult CZipCodec::ReadDescriptor(uint32_t* crc, uint32_t* packed, uint32_t* size)
{
    ZipResult result = Need(4);
    if (result != ZipResult::Ok)
        return result;
    if (Read32(m_in + m_pos) == kDescriptor)
        m_pos += 4;
    if ((result = Need(12)) != ZipResult::Ok)
        return result;
    *crc = Read32(m_in + m_pos);
    *packed = Read32(m_in + m_pos + 4);
    *size = Read32(m_in + m_pos + 8);
    m_pos += 12;
    return ZipResult::Ok;
}
