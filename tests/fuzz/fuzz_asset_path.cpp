// Request paths of the asset scheme: every key is a clean absolute path of
// the store (no "..", no empty or "." component, no NUL), and the line logged
// for a missing one stays short.
#include "framework/asset_path.h"
#include "framework/diagnostics.h"
#include "fuzz_support.h"

using namespace lyrvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::text(data, size);
    auto key = fw::asset_key(in);
    if (key) {
        FUZZ_CHECK(!key->empty() && key->front() == '/');
        FUZZ_CHECK(key->find('\0') == std::string::npos);
        FUZZ_CHECK(key->size() == 1 || key->back() != '/');
        for (std::size_t i = 1; i <= key->size();) {
            std::size_t j = key->find('/', i);
            if (j == std::string::npos) j = key->size();
            const std::string_view part(key->data() + i, j - i);
            FUZZ_CHECK(!part.empty() && part != "." && part != "..", "%s", key->c_str());
            i = j + 1;
        }
        fw::DiagnosticLimiter limiter;
        auto line = limiter.admit(fw::asset_fallback_text(*key), fw::DiagnosticLimiter::Clock::time_point{});
        FUZZ_CHECK(line && line->size() <= fw::kMaxDiagnosticBytes + 3);
        FUZZ_CHECK(line->find_first_of("\n\r") == std::string::npos);
    }
    return 0;
}
