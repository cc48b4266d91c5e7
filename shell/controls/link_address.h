// Which addresses a link may hand to the shell: web addresses only, so that
// a link text or a theme can never make the shell run a program or open a
// local file.
#pragma once

// True for "http://host..." and "https://host..." (scheme in any case) with
// a host part and no spaces or control characters; false for anything else,
// null and empty included.
bool IsOpenableLinkAddress(const char* address);
