/*
 * Keeps the latest accepted deep link. A start's arguments are checked against the configured
 * schemes, and a match replaces the stored link, which can then be read as JSON.
 */
#include "deep_link.h"

#include <algorithm>

#include "url.h"

namespace lyrvan::fw {

std::vector<std::string> DeepLinks::schemes_from_settings(const Json& settings) {
    std::vector<std::string> out;
    if (!settings.is_object()) return out;
    auto d = settings.find("desktop");
    if (d == settings.end() || !d->is_object()) return out;
    auto s = d->find("schemes");
    if (s == d->end() || !s->is_array()) return out;
    for (const auto& v : *s)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

std::optional<std::string> DeepLinks::handle_args(const std::vector<std::string>& argv) {
    // The program path counts too, so a URL followed by a further argument is not taken.
    if (argv.size() != 2) return std::nullopt;
    auto url = parse_url(argv[1]);
    if (!url) return std::nullopt;
    if (std::find(schemes_.begin(), schemes_.end(), url->scheme) == schemes_.end()) return std::nullopt;
    std::string text = url->serialize();
    // Every rejection has returned by now, so a refused start leaves the earlier link in place.
    // The lock covers only the member that changes after construction.
    std::lock_guard lock(mu_);
    current_ = std::vector<std::string>{text};
    return text;
}

Json DeepLinks::current() const {
    std::lock_guard lock(mu_);
    if (!current_) return nullptr;
    Json a = Json::array();
    for (const auto& u : *current_) a.push_back(u);
    return a;
}

}  // namespace lyrvan::fw
