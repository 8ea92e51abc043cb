// The deep-link plug-in's state: which URL schemes it accepts and the current
// deep link, replaced by every start whose only argument is such a URL.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command.h"

namespace lyrvan::fw {

class DeepLinks {
public:
    explicit DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

    // The configured desktop schemes from the plug-in's settings
    // ({"desktop": {"schemes": [...]}}); none when the settings lack them.
    static std::vector<std::string> schemes_from_settings(const Json& settings);

    // A start's argument list, program path first. When exactly one argument
    // follows and it is a URL of an accepted scheme, it becomes the current
    // deep link and its serialised form is returned.
    std::optional<std::string> handle_args(const std::vector<std::string>& argv);

    // The current deep link as a JSON array, or null when none was accepted.
    Json current() const;

private:
    std::vector<std::string> schemes_;
    mutable std::mutex mu_;
    std::optional<std::vector<std::string>> current_;
};

}  // namespace lyrvan::fw
