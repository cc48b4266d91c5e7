#include "crashrec/crash_text.h"

#include <cstdio>
#include <cstring>

namespace trapwell {

namespace {

const char kUnknownFile[] = "UNKNOW_FILE_UNKNOW_VERSION";
const char kUnknownVersion[] = "UNKNOW_VERSION";

bool IsLeadByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

bool IsTrailByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Bytes of the character at s: 2 for a lead byte with its trail byte, else 1.
size_t CharBytes(const char* s)
{
    return (IsLeadByte(s[0]) && IsTrailByte(s[1])) ? 2 : 1;
}

// A lead byte without its trail byte: read back it would take the byte after
// it, a closing quote or an escaping backslash, as its second byte.
bool IsLoneLeadByte(const char* s)
{
    return IsLeadByte(s[0]) && !IsTrailByte(s[1]);
}

// Last occurrence of the single-byte character c, or null.
const char* FindLast(const char* s, char c)
{
    const char* found = nullptr;
    for (; *s; s += CharBytes(s)) {
        if (*s == c)
            found = s;
    }
    return found;
}

// A zero-terminated text in a fixed buffer that takes whole characters
// while they fit; once one does not fit, nothing more is taken.
class CutBuffer {
public:
    CutBuffer(char* out, size_t size) : m_out(out), m_size(size) { m_out[0] = '\0'; }

    void Append(const char* text, size_t textLength)
    {
        for (size_t taken = 0; taken < textLength && !m_cut;) {
            const size_t bytes = CharBytes(text + taken);
            if (m_length + bytes > m_size - 1) {
                m_cut = true;
                break;
            }
            std::memcpy(m_out + m_length, text + taken, bytes);
            m_length += bytes;
            taken += bytes;
        }
        m_out[m_length] = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    size_t Length() const { return m_length; }

private:
    char* m_out;
    size_t m_size;
    size_t m_length = 0;
    bool m_cut = false;
};

// Number of bytes of the longest prefix of value, cut at a character
// boundary, whose quoted form has at most maxQuoted characters.
size_t QuotedPrefix(const char* value, size_t maxQuoted)
{
    // The quoted form of a prefix: two quotes, the characters so far, and a
    // pending run of backslashes that is doubled when the closing quote
    // follows it.
    size_t done = 0;
    size_t backslashes = 0;
    size_t pos = 0;
    while (value[pos]) {
        if (IsLoneLeadByte(value + pos)) {
            ++pos;
            continue;
        }
        const size_t bytes = CharBytes(value + pos);
        size_t nextDone = done;
        size_t nextBackslashes = 0;
        if (value[pos] == '\\')
            nextBackslashes = backslashes + 1;
        else if (value[pos] == '"')
            nextDone += 2 * backslashes + 2;
        else
            nextDone += backslashes + bytes;
        if (2 + nextDone + 2 * nextBackslashes > maxQuoted)
            break;
        done = nextDone;
        backslashes = nextBackslashes;
        pos += bytes;
    }
    return pos;
}

}  // namespace

size_t WholeCharLength(const char* text, size_t limit)
{
    size_t n = 0;
    while (n < limit && text[n] != '\0') {
        if (!IsLeadByte(text[n])) {
            ++n;
            continue;
        }
        // A lead byte as the last byte that fits is either half a character
        // or a lone lead byte: neither may end the text.
        if (n + 1 >= limit || text[n + 1] == '\0')
            break;
        n += IsTrailByte(text[n + 1]) ? 2 : 1;
    }
    return n;
}

void MakeDumpBaseName(const char* programPath, const char* productVersion, char* out,
                      size_t outSize)
{
    CutBuffer base(out, outSize);
    const char* slash = FindLast(programPath, '\\');
    const char* name = slash ? slash + 1 : programPath;
    const char* dot = FindLast(name, '.');
    if (!dot) {
        base.Append(kUnknownFile);
        return;
    }
    base.Append(programPath, static_cast<size_t>(dot - programPath));
    base.Append("_");
    if (!productVersion) {
        base.Append(kUnknownVersion);
        return;
    }
    for (const char* p = productVersion; *p; p += CharBytes(p)) {
        if (*p == ',')
            base.Append("_");
        else if (*p != ' ')
            base.Append(p, CharBytes(p));
    }
}

void MakeDumpPath(const char* base, const char* suffix, char* out, size_t outSize)
{
    const size_t suffixLength = std::strlen(suffix);
    if (suffixLength + 1 > outSize) {
        out[0] = '\0';
        return;
    }
    CutBuffer path(out, outSize - suffixLength);
    path.Append(base);
    std::memcpy(out + path.Length(), suffix, suffixLength + 1);
}

bool MakeAppName(const char* programPath, char* out, size_t outSize)
{
    CutBuffer appName(out, outSize);
    const char* slash = FindLast(programPath, '\\');
    if (!slash)
        return false;
    const char* name = slash + 1;
    const char* dot = FindLast(name, '.');
    appName.Append(name, dot ? static_cast<size_t>(dot - name) : std::strlen(name));
    return true;
}

size_t QuoteArgument(const char* value, size_t maxQuoted, char* out)
{
    if (maxQuoted < 2)
        return 0;
    const size_t taken = QuotedPrefix(value, maxQuoted);
    size_t length = 0;
    size_t backslashes = 0;
    out[length++] = '"';
    for (size_t pos = 0; pos < taken; pos += CharBytes(value + pos)) {
        if (IsLoneLeadByte(value + pos))
            continue;
        if (value[pos] == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped;
        // elsewhere they stand as they are.
        const size_t count = value[pos] == '"' ? 2 * backslashes + 1 : backslashes;
        std::memset(out + length, '\\', count);
        length += count;
        backslashes = 0;
        const size_t bytes = CharBytes(value + pos);
        std::memcpy(out + length, value + pos, bytes);
        length += bytes;
    }
    // The closing quote follows: a trailing run is doubled.
    std::memset(out + length, '\\', 2 * backslashes);
    length += 2 * backslashes;
    out[length++] = '"';
    out[length] = '\0';
    return length;
}

size_t BuildReporterCommandLine(const ReporterArgs& args, char* out)
{
    char port[8];
    std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(args.port));

    // Each switch comes with a quoted value, or with the port's digits.
    struct Switch {
        const char* prefix;
        const char* value;
        bool quoted;
    };
    const Switch switches[] = {
        {"-appname ", args.appName, true},
        {" -appexe ", args.appExe, true},
        {" -dmpfile ", args.dumpFile, true},
        {" -rcver ", args.version, true},
        {" -port ", port, false},
        {" -username ", args.userName, true},
        {" -password ", "", true},
    };
    const size_t count = sizeof switches / sizeof switches[0];

    // The least each switch needs: its name and an empty value.
    size_t minimal[count];
    for (size_t i = 0; i < count; ++i)
        minimal[i] = std::strlen(switches[i].prefix) +
            (switches[i].quoted ? 2 : std::strlen(switches[i].value));

    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t rest = 0;
        for (size_t j = i + 1; j < count; ++j)
            rest += minimal[j];
        const size_t prefixLength = std::strlen(switches[i].prefix);
        std::memcpy(out + length, switches[i].prefix, prefixLength);
        length += prefixLength;
        const size_t room = kCommandLineMax - length - rest;
        if (switches[i].quoted) {
            length += QuoteArgument(switches[i].value ? switches[i].value : "", room, out + length);
        } else {
            const size_t valueLength = std::strlen(switches[i].value);
            std::memcpy(out + length, switches[i].value, valueLength);
            length += valueLength;
        }
    }
    out[length] = '\0';
    return length;
}

}  // namespace trapwell
