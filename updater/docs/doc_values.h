// Values of the updater's documents: attributes hold unsigned decimal
// numbers and HTTP dates as text, each within a field size.
#pragma once

#include "compat/compat.h"

#include <cstdint>

#include "updater/docs/xml_document.h"

// Field sizes in bytes, the NUL included.
enum : size_t {
    DOC_URL_FIELD = 2084,
    DOC_PATH_FIELD = 260,
    DOC_DATE_FIELD = 128,
    DOC_TEXT_FIELD = 128,  // descriptions, RDept, ETag
    DOC_NUMBER_FIELD = 32,
    DOC_NAME_FIELD = 64,  // the project name
};

// The leading decimal digits; no digit, or more than the type holds, reads
// as 0.
uint32_t ParseDocU32(const char* text);
uint64_t ParseDocU64(const char* text);

// Reads an attribute of a field size as a number; false when absent or
// too long for its field.
bool GetDocU32(const CXmlDocument& doc, const CXmlNode& node, const char* name, uint32_t* value);
bool GetDocU64(const CXmlDocument& doc, const CXmlNode& node, const char* name, uint64_t* value);
bool SetDocU32(CXmlDocument& doc, const CXmlNode& node, const char* name, uint32_t value);
bool SetDocU64(CXmlDocument& doc, const CXmlNode& node, const char* name, uint64_t value);

// An HTTP date (RFC 1123) read as the system's internet date functions
// read it; a text they cannot read gives a zeroed time.
void ParseDocDate(const char* text, SYSTEMTIME* time);
bool FormatDocDate(const SYSTEMTIME& time, char* buffer, size_t size);
