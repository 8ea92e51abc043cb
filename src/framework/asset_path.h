// How a request of the asset scheme becomes a lookup in the embedded store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lyrvan::fw {

// The store key for a request path: percent-decoded, one trailing "/"
// dropped, empty components dropped, rebuilt with "/" separators and a
// leading "/"; the root becomes "/index.html". None for a path with a ".."
// component or a NUL.
std::optional<std::string> asset_key(std::string_view request_path);

// "Asset `<path>` not found; fallback to index.html"
std::string asset_fallback_text(std::string_view key);

}  // namespace lyrvan::fw
