// The answer of a command that the program's shutdown stopped; the page no
// longer reads it, but a caller in the same process (a test) may.
#pragma once

namespace lyrvan {

inline constexpr const char* kCancelledText = "cancelled: the program is closing";

}  // namespace lyrvan
