#pragma once
// The escaping rule of the maker's plain-text XML files (presets and the
// settings store): only the double quote, "&", "<" and ">" are escaped, so
// that searching the text for fixed strings always finds the markup.

#include <string>
#include <string_view>

namespace kvclap {

std::string escapeXml(std::string_view text);

// Decodes &quot; &apos; &lt; &gt; &amp;, one entity at a time in that
// order, each pass resuming after what it inserted: "&amp;lt;" becomes
// "&lt;", never "<". Numeric references stay as they are.
std::string unescapeXml(std::string_view text);

}  // namespace kvclap
