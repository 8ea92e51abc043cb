/*
 * Takes named arguments out of a call's payload and words the errors for those that cannot be
 * used. The string reader builds on the general one, so a missing key or a bytes payload is
 * reported the same way by both, and only the type check is its own.
 */
#include "command_args.h"

#include <charconv>
#include <cmath>

namespace lyrvan::fw {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view detail) {
    std::string s = "invalid args `";
    s.append(key).append("` for command `").append(command).append("`: ").append(detail);
    return s;
}

namespace {

// Shortest text that reads back as the same number, never in exponent form,
// always with a decimal point ("5.0", "0.0000001", "100000000000000000000.0").
std::string float_text(double v) {
    // These two return early because the digits-and-point form below does not apply to them.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::to_string(v);
    // Fixed notation writes a whole number without a point, so 5.0 arrives here as "5" and leaves
    // as "5.0", which tells it apart from an integer in the error text.
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        // Unsigned values have their own case because those above the signed 64-bit maximum would
        // come out negative through the int64 getter.
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
        // dump() supplies the surrounding quotes and escapes quotes and control characters inside
        // the text.
        case Json::value_t::string: return "string " + value.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "byte array";
        case Json::value_t::discarded: return "unit";
    }
    return "unit";
}

Result<Json> extract_command_value(std::string_view command, std::string_view key, const Payload& payload) {
    if (std::holds_alternative<Bytes>(payload)) {
        std::string detail = "command ";
        detail.append(command).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
        return make_error(invalid_args_text(command, key, detail));
    }
    const Json& j = std::get<Json>(payload);
    // A payload that is not an object, such as an array, falls through to the missing-key error. A
    // key that is present with the value null counts as found.
    if (j.is_object()) {
        auto it = j.find(std::string(key));
        if (it != j.end()) return *it;
    }
    std::string detail = "command ";
    detail.append(command).append(" missing required key ").append(key);
    return make_error(invalid_args_text(command, key, detail));
}

Result<std::string> extract_command_arg(std::string_view command, std::string_view key, const Payload& payload) {
    auto v = extract_command_value(command, key, payload);
    if (!v) return make_error(v.error());
    // No conversion is tried: the number 5 under key `path` of command `open` gives "invalid args
    // `path` for command `open`: invalid type: integer `5`, expected a string".
    if (!v->is_string())
        return make_error(invalid_args_text(command, key, "invalid type: " + describe_json_value(*v) + ", expected a string"));
    return v->get<std::string>();
}

}  // namespace lyrvan::fw
