// "convert_to_pdf": turns an office document into a PDF with a locally
// installed LibreOffice and answers the PDF's full path. Results are cached
// under the per-user data folder as "<sha-256 of the source>.pdf", so the same
// content is converted once. Blocking; safe to call from several threads
// (conversions themselves run one at a time).
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/result.h"

namespace lyrvan {

inline constexpr const char* kAppIdentifier = "io.lyrvan.desktop";

// $XDG_DATA_HOME (or ~/.local/share) joined with the application identifier.
Result<std::filesystem::path> resolve_local_data_dir();

// `app_data_dir` is the folder resolve_local_data_dir() answers; the cache
// is its folder "convert".
Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path, const std::filesystem::path& app_data_dir);
Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path);

inline constexpr const char* kSofficeNotFound = "LibreOffice (soffice) not found on PATH";

}  // namespace lyrvan
