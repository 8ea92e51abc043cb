// The page side of the command bridge: the script that installs
// window.__LYRVAN_IPC__ in the top frame of the program's own page, and the
// wire format of one call and its answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace lyrvan::fw {

inline constexpr std::string_view kBridgeHandlerName = "lyrvan";
// The page reports its background colour ("#rrggbb") here, for the window to
// paint behind it now and at the next start.
inline constexpr const char* kPageBackgroundHandlerName = "lyrvanPageBackground";

// 32 hexadecimal digits from the operating system's random source.
std::string random_token();

// The bridge script for one run: KEY is the per-run key, DELIVER the name of
// the global through which events reach page callbacks, ORIGIN the program's
// own origin (the script installs nothing anywhere else). FLUSH names the
// global the shell calls before the window closes: it runs the handler the
// page gave `onFlush` and resolves to "saved", or to "unsaved" when the
// handler says (false) or fails; a page without a handler has nothing to save.
std::string bridge_script(std::string_view key, std::string_view deliver, std::string_view origin,
                          std::string_view flush);

// The script the shell runs, as an async function body, to ask the page of
// FLUSH's bridge to write everything it has waiting.
std::string flush_request_script(std::string_view flush);

// One message as the page posts it: {"k": key, "c": command, "p": payload}
// with "b": true when the payload is a byte array. The page's script always
// writes the key first.
struct BridgeMessage {
    std::string key;
    std::string command;
    Payload payload;
};

// Bounds on what is parsed at all; deeper or larger messages are refused
// before any value is built.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t(64) << 20;
inline constexpr int kMaxBridgeNesting = 128;

// Reads one message: the text must be JSON of the form above, nested at most
// kMaxBridgeNesting deep; the payload is moved out, never copied. The error
// says what was wrong without quoting the text (it may carry secrets).
Result<BridgeMessage> read_bridge_message(std::string_view text);
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// Whether TEXT nests arrays and objects at most MAX deep (a linear scan that
// builds nothing; strings are skipped).
bool nesting_within(std::string_view text, int max);

// What the bridge does with one posted text.
struct BridgeIntake {
    enum Kind {
        Dropped,   // no key: not answered, and nothing of it parsed beyond a small one
        Refused,   // the key, but not a call: answered with `error`
        Accepted,  // a call to route
    } kind = Dropped;
    BridgeMessage message;  // Accepted
    std::string error;      // Refused
    std::string note;       // Dropped: the diagnostic line
};

// Only the program's own top-level page knows the run's KEY, so a text that
// does not begin with it is dropped at once, whatever its size or nesting,
// and costs no parse (a small one is read only to name its command in the
// note). A text with the key gets an answer in every case.
BridgeIntake take_bridge_message(std::string_view text, std::string_view key);

// The answer as the page's bridge script reads it: "0" + JSON for a value,
// "1" + JSON string for an error.
std::string encode_answer(const Answer& a);

// A command name fit for one diagnostic line: control characters escaped,
// at most 80 characters.
std::string printable_command(std::string_view name);

}  // namespace lyrvan::fw
