// A skin theme as the engine keeps it: read from a Skin.xml file of our own
// small element format, with no window code, so it can be tested alone.
//
//   <?xml version="1.0" encoding="UTF-8"?>        (or GBK)
//   <theme name="display name" preview="preview.bmp">
//     <default attributes="bkColor:F0F0F0|textColor:000000"/>
//     <section key="SingleBorder.Dlg" attributes="..." text="..."/>
//     <image name="close" file="close.bmp"/>
//   </theme>
//
// Texts come out in code page 936 whatever the file's encoding.
#pragma once

#include <map>
#include <string>

namespace glazel {

struct Theme {
    std::string folder;                             // folder holding Skin.xml
    std::string name;                               // display name
    std::string preview;                            // preview file, relative
    std::string defaultAttributes;                  // for windows without a section
    std::map<std::string, std::string> attributes;  // key -> attribute list
    std::map<std::string, std::string> texts;       // key -> resource text
    std::map<std::string, std::string> images;      // name -> file, relative
};

// Parses the text of a theme file; false when it has no <theme> element.
bool ParseTheme(const std::string& text, Theme& theme);
// Reads and parses a theme file; folder is set from the path.
bool LoadThemeFile(const std::string& path, Theme& theme);

// One attribute value of a list ("key:value|key:value"), or empty.
std::string FindAttribute(const std::string& list, const std::string& key);
// A colour "RRGGBB" as a COLORREF, or the fallback when not six hex digits.
unsigned long ParseColour(const std::string& value, unsigned long fallback);

}  // namespace glazel
