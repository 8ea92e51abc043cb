// Taking a command's named arguments out of a bridge call, with the error
// texts the page sees when an argument is missing or of the wrong type.
#pragma once

#include <string>
#include <string_view>

#include "command.h"

namespace lyrvan::fw {

// "invalid args `KEY` for command `COMMAND`: DETAIL"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail);

// How the JSON reader names a value of the wrong type: "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map",
// "string \"x\"".
std::string describe_json_value(const Json& value);

// The payload's member KEY as a string, or the invalid-arguments error.
Result<std::string> extract_command_arg(std::string_view command, std::string_view key, const Payload& payload);

// The payload's member KEY whatever its type (for arguments that are records,
// whose own reader reports type errors); the missing-key and bytes-payload
// errors as above.
Result<Json> extract_command_value(std::string_view command, std::string_view key, const Payload& payload);

}  // namespace lyrvan::fw
