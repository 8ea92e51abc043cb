// Where a download lands: the user's download folder, under a name of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lyrvan::fw {

// A plain file name from a suggested one: no folders, no control
// characters, well-formed UTF-8, no leading or trailing blanks and dots, at
// most 200 bytes (a long name loses the end of its stem, never its
// extension, and is cut between characters); "download" when nothing is left.
std::string safe_file_name(std::string_view suggested);

// DIR/NAME, or DIR/"stem (n).ext" with the smallest n for which EXISTS says
// no.
std::string unique_path(const std::string& dir, const std::string& name,
                        const std::function<bool(const std::string&)>& exists);

}  // namespace lyrvan::fw
