// The pieces of the store's path lookup, shared with the generator that
// builds the tables (tools/embed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lyrvan::config {

std::uint64_t path_hash(std::uint64_t key, std::string_view path);
inline std::size_t path_bucket(std::uint64_t hash, std::size_t buckets) { return std::size_t((hash >> 32) % buckets); }
std::size_t displaced_slot(std::uint64_t hash, std::uint32_t displacement, std::size_t slots);

}  // namespace lyrvan::config
