// "convert_to_pdf": turns an office document into a PDF with a locally
// installed LibreOffice and answers the PDF's full path. Results are cached
// under the per-user data folder as "<sha-256 of the source>.pdf", so the same
// content is converted once. Blocking; safe to call from several threads
// (conversions themselves run one at a time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/result.h"

namespace lyrvan {

inline constexpr const char* kAppIdentifier = "io.lyrvan.desktop";

// $XDG_DATA_HOME (or ~/.local/share) joined with the application identifier.
Result<std::filesystem::path> resolve_local_data_dir();

// Decides which file a request may have converted: given the path as the
// page sent it (an existing one), the canonical path to read, or the text
// of the refusal.
using SourceCheck = std::function<Result<std::string>(const std::string& path)>;
// Admits every existing path by its canonical form (tests and tools).
SourceCheck any_source();

// Only regular files are read, and at most this many bytes of them.
inline constexpr std::uint64_t kMaxConvertBytes = std::uint64_t(256) << 20;

// `app_data_dir` is the folder resolve_local_data_dir() answers; the cache
// is its folder "convert". The file CHECK admits is the one read, hashed and
// handed to the converter (by its canonical path). When STOP is asked for,
// a running converter is killed and the call fails.
Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path, const std::filesystem::path& app_data_dir,
                                              const SourceCheck& check, std::stop_token stop = {});
Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path, const SourceCheck& check,
                                              std::stop_token stop = {});

inline constexpr const char* kSofficeNotFound = "LibreOffice (soffice) not found on PATH";

}  // namespace lyrvan
