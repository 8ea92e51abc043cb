// Download names: whatever a page or a server suggests, the name is a plain,
// short, well-formed file name, and a long name keeps a short extension.
#include <set>

#include "framework/download_name.h"
#include "fuzz_support.h"

using namespace lyrvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::text(data, size);
    const std::string name = fw::safe_file_name(in);
    FUZZ_CHECK(!name.empty() && name.size() <= 200, "%zu bytes", name.size());
    FUZZ_CHECK(fuzz::valid_utf8(name));
    FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
    for (unsigned char c : name) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    FUZZ_CHECK(name.front() != '.' && name.front() != ' ' && name.back() != '.' && name.back() != ' ', "%s",
               name.c_str());
    FUZZ_CHECK(fw::safe_file_name(name) == name, "not a fixed point: %s", name.c_str());

    // A long, clean name with a short extension keeps it.
    const std::string_view last = in.substr(in.find_last_of("/\\") == std::string_view::npos ? 0 : in.find_last_of("/\\") + 1);
    const auto dot = last.rfind('.');
    if (fuzz::valid_utf8(last) && last.size() > 200 && dot != std::string_view::npos && last.size() - dot <= 8 &&
        last.find_first_not_of("abcdefghijklmnopqrstuvwxyz", dot + 1) == std::string_view::npos && dot + 1 < last.size() &&
        last.substr(0, dot).find_first_not_of(". ") != std::string_view::npos) {
        bool clean = true;
        for (unsigned char c : last) clean = clean && c >= 0x20 && c != 0x7F;
        if (clean) FUZZ_CHECK(name.ends_with(last.substr(dot)), "%s", name.c_str());
    }

    std::set<std::string> taken{"/dl/" + name};
    const std::string unique = fw::unique_path("/dl", name, [&](const std::string& p) { return taken.count(p) > 0; });
    FUZZ_CHECK(unique != "/dl/" + name && unique.starts_with("/dl/"));
    return 0;
}
