// The Japanese words of the demo's sheet labels, by their English text.
#pragma once

#include <string_view>

// The Japanese form of an English label (UTF-8), or null when the list has none.
const char* ArtJapaneseWords(std::string_view english);
