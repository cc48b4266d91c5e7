// Reading a received HTTP header: the status line, the protocol version and
// named header lines. Window-free, so that it can be tested alone.
#pragma once

#include <cstddef>
#include <cstdint>

// Finds the header line `name` (with its colon, e.g. "ETag:") starting at a
// line start at or after `from`, the name compared ignoring case. The value
// runs to the line's CR LF, trimmed of spaces and tabs. The first line (the
// status line) is never a header line.
bool HttpFindHeader(const char* header, size_t length, const char* name, size_t from,
                    size_t& valueStart, size_t& valueLength, size_t& lineEnd);

// The value of the first such line copied into a field of `fieldSize` bytes
// with its NUL; a value that does not fit counts as absent.
bool HttpHeaderValue(const char* header, size_t length, const char* name, char* field,
                     size_t fieldSize);

// The status code of the first line, which must contain "HTTP/1.1",
// "HTTP/1.0" or "HTTP/0.9": the number after its first space. -1 when the
// line is no status line.
int HttpStatusCode(const char* header, size_t length);

// The protocol version as (major << 16) | minor from the first word, which
// must contain "HTTP/" and be shorter than 32 characters; 0 when it does not.
uint32_t HttpProtocolVersion(const char* header, size_t length);

// Decimal digits only, fitting 32 bits.
bool HttpParseU32(const char* text, uint32_t& value);
