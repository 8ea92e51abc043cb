// The inline script elements of an HTML page: the exact text between the
// opening and closing tags of every <script> without a src attribute.
#pragma once

#include <string_view>
#include <vector>

namespace lyrvan::embed {

std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace lyrvan::embed
