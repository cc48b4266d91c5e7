// Unpacks the first file of a zip archive as a stream: the archive's bytes
// are pulled from the caller, the file's bytes pushed back to it, and the
// caller is asked before every piece whether to go on. Stored and deflated
// entries are read, with or without a data descriptor; the entry's name is
// never used as a path, and its sizes and CRC-32 are checked. No window
// headers: the codec sees only the stream.
#pragma once

#include <cstddef>
#include <cstdint>

// The caller's side of one unpacking run.
class CZipStream {
public:
    // Asked before every read and every write; false stops the run.
    virtual bool GoOn() = 0;
    // Gives up to `size` archive bytes in *got and sets *last when the
    // archive's end has been reached. A read that gives nothing must report
    // the end. False: the archive cannot be read.
    virtual bool Read(void* buffer, uint32_t size, uint32_t* got, bool* last) = 0;
    // Takes the next unpacked bytes; false: they could not be written.
    virtual bool Write(const void* data, uint32_t size) = 0;

protected:
    ~CZipStream() = default;
};

enum class ZipResult {
    Ok,
    Cancelled,  // GoOn answered false
    ReadFailed,
    WriteFailed,
    NoMemory,
    NotZip,       // the archive does not start with an entry
    NoFile,       // the archive holds no file entry
    Unsupported,  // encrypted, Zip64 or a method other than stored and deflated
    Corrupt,      // the deflated data cannot be decoded
    Truncated,    // the archive ends inside the entry
    BadSize,      // the data does not have the sizes the archive gives
    BadCrc,
};

class CZipCodec {
public:
    CZipCodec() = default;
    CZipCodec(const CZipCodec&) = delete;
    CZipCodec& operator=(const CZipCodec&) = delete;

    // Writes the first file entry's data through `stream`; later entries are
    // not read.
    ZipResult Unzip(CZipStream& stream);

private:
    size_t Available() const { return m_end - m_pos; }
    ZipResult Fill();
    ZipResult Need(size_t count);
    ZipResult Skip(size_t count, uint8_t* lastByte);
    ZipResult Emit(const uint8_t* data, size_t size);
    ZipResult ReadEntry(bool* isFile);
    ZipResult CopyStored(uint32_t size);
    ZipResult ScanStored(uint32_t* crc, uint32_t* size);
    ZipResult Inflate(bool limited, uint32_t limit, uint32_t* consumed);
    ZipResult ReadDescriptor(uint32_t* crc, uint32_t* packed, uint32_t* size);

    CZipStream* m_stream = nullptr;
    uint8_t* m_in = nullptr;
    uint8_t* m_out = nullptr;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_last = false;
    bool m_emitting = true;  // false while a folder entry is walked over
    uint32_t m_crc = 0;      // of the bytes emitted for the current entry
    uint32_t m_count = 0;
};
