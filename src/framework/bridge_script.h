// The page side of the command bridge: the script that installs
// window.__LYRVAN_IPC__ in the top frame of the program's own page, and the
// wire format of one call and its answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace lyrvan::fw {

inline constexpr std::string_view kBridgeHandlerName = "lyrvan";

// 32 hexadecimal digits from the operating system's random source.
std::string random_token();

// The bridge script for one run: KEY is the per-run key, DELIVER the name of
// the global through which events reach page callbacks, ORIGIN the program's
// own origin (the script installs nothing anywhere else).
std::string bridge_script(std::string_view key, std::string_view deliver, std::string_view origin);

// One message as the page posts it: {"k": key, "c": command, "p": payload}
// with "b": true when the payload is a byte array.
struct BridgeMessage {
    std::string key;
    std::string command;
    Payload payload;
};
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The answer as the page's bridge script reads it: "0" + JSON for a value,
// "1" + JSON string for an error.
std::string encode_answer(const Answer& a);

// A command name fit for one diagnostic line: control characters escaped,
// at most 80 characters.
std::string printable_command(std::string_view name);

}  // namespace lyrvan::fw
