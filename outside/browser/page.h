// The browser stand-in's page logic, without windows: what an address
// names, a page's title and text, and the colours of a body's CSS text.
#pragma once

#include <stdint.h>

#include <string>

namespace browser {

enum class AddressKind {
    Blank,  // "about:blank"
    File,   // a file: URL, an absolute path or a name in the base folder
    Other,  // anything else: the "cannot show" page
};

// What the address names; for a file, its path (backslashes, percent
// escapes of file: URLs decoded). A name without a scheme is read from the
// base folder.
AddressKind ClassifyAddress(const std::string& address, const std::string& baseFolder,
                            std::string* path);

// A page's <title> and the rest of its text with the markup taken out
// (entities &amp; &lt; &gt; &quot; &nbsp; decoded, runs of white space
// made one blank). A text without markup is all text and has no title.
void ExtractPage(const std::string& content, std::string* title, std::string* text);

// One colour property ("color", "background-color") of a CSS text as
// 0xRRGGBB; false when the text has none readable (#rgb, #rrggbb,
// rgb(r, g, b)). The last readable one wins.
bool FindCssColour(const std::string& css, const char* property, uint32_t* rgb);

}  // namespace browser
