// Texts of the crash recorder: dump file names and the reporter's command
// line. Everything works in fixed buffers the caller owns, because the
// command line is built on a crashing thread where the heap cannot be
// trusted. Strings are ANSI (code page 936): a double-byte character (a lead
// byte 0x81-0xFE, then a trail byte 0x40-0xFE other than 0x7F) is never cut
// in half, and its second byte is never taken for a "\" or a ".".
#pragma once

#include <cstddef>

namespace trapwell {

// Length of the reporter's command line, without its terminating zero.
const size_t kCommandLineMax = 1023;

// Number of bytes of text kept when at most `limit` bytes fit: up to its
// terminator, cut before a character that does not fit, and without a lead
// byte that would end the kept bytes. Reads at most `limit` bytes.
size_t WholeCharLength(const char* text, size_t limit);

// Base name of the dump files: the program path without its extension, "_",
// then the product version with blanks dropped and "," turned into "_"
// (productVersion null: "UNKNOW_VERSION"). A program file name without an
// extension gives "UNKNOW_FILE_UNKNOW_VERSION". A result longer than
// outSize - 1 is cut at a character boundary. outSize must be at least 1.
void MakeDumpBaseName(const char* programPath, const char* productVersion, char* out,
                      size_t outSize);

// base + suffix; when that does not fit, the base is cut at a character
// boundary so that the suffix always stays whole.
void MakeDumpPath(const char* base, const char* suffix, char* out, size_t outSize);

// The application name of the reporter: the file name after the last "\"
// without its extension. False when the path has no "\".
bool MakeAppName(const char* programPath, char* out, size_t outSize);

// Quotes one value for a Windows command line (the rules of
// CommandLineToArgvW and the C runtime), taking the longest prefix of value,
// cut at a character boundary, whose quoted form has at most maxQuoted
// characters. A lead byte without its trail byte is left out: the reporter
// would read it with the following quote or backslash as one character.
// Writes the quoted text and a zero to out (room for maxQuoted+1) and
// answers its length; answers 0 (writing nothing) when maxQuoted < 2.
size_t QuoteArgument(const char* value, size_t maxQuoted, char* out);

struct ReporterArgs {
    const char* appName;
    const char* appExe;
    const char* dumpFile;
    const char* version;
    unsigned short port;
    const char* userName;
};

// "-appname V -appexe V -dmpfile V -rcver V -port N -username V -password V"
// with every V quoted and the password always empty. The line is at most
// kCommandLineMax characters: values are placed in their order on the line,
// each cut (see QuoteArgument) to the room left after the minimal room of
// everything after it, so a long value leaves less room for those that
// follow. out must hold kCommandLineMax + 1 characters. Answers the length.
size_t BuildReporterCommandLine(const ReporterArgs& args, char* out);

}  // namespace trapwell
