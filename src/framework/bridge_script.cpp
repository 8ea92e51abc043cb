/*
 * Builds the script that gives a page its command bridge, and reads and answers what the page
 * sends over it. A call leaves the page as one JSON text that starts with the key;
 * take_bridge_message tests that start, read_bridge_message turns the text into a command and its
 * payload, and encode_answer writes the reply the script unpacks. Message layout, key test and
 * reply format are thus one protocol and have to change together. The script and
 * take_bridge_message must be given the same key, or calls are dropped.
 */
#include "bridge_script.h"

#include <sys/random.h>

#include <cstdio>

#include "diagnostics.h"

namespace lyrvan::fw {

// Fills 16 bytes from the kernel and writes each as two hex digits, high half first, giving 32
// characters (byte 0xAF becomes "af"). A short or interrupted read is continued from where it
// stopped.
std::string random_token() {
    unsigned char b[16] = {};
    size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// The script does nothing in a subframe or on another origin; ORIGIN is compared with protocol,
// "//" and host, so it must carry no trailing slash. message() sets "k" first because
// JSON.stringify keeps insertion order and take_bridge_message expects the key at the very start.
// DELIVER names the function that passes an event to a callback by its id; an id already removed
// is ignored. FLUSH names the one that resolves to 'unsaved' when the page's handler returns false
// or fails, and to 'saved' otherwise, also without a handler.
std::string bridge_script(std::string_view key, std::string_view deliver, std::string_view origin,
                          std::string_view flush) {
    // Dumped as JSON, each value becomes a quoted and escaped script literal, so a quote or
    // backslash in it cannot end the string early.
    const std::string k = Json(std::string(key)).dump();
    const std::string d = Json(std::string(deliver)).dump();
    const std::string f = Json(std::string(flush)).dump();
    const std::string o = Json(std::string(origin)).dump();
    const std::string h = Json(std::string(kBridgeHandlerName)).dump();
    // The key lives only in this closure; the page reaches it through invoke.
    return R"JS((function () {
  if (window.top !== window || (location.protocol + '//' + location.host) !== )JS" + o + R"JS() return;
  if (!window.webkit || !window.webkit.messageHandlers) return;
  var handler = window.webkit.messageHandlers[)JS" + h + R"JS(];
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var KEY = )JS" + k + R"JS(;
  var callbacks = new Map();
  var next = 1;
  var flushHandler = null;
  // A lone surrogate cannot travel as UTF-8: the call is refused here, with
  // its reason, instead of being lost on the way.
  var LONE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  function wellFormed(s) { return typeof s.isWellFormed === 'function' ? s.isWellFormed() : !LONE.test(s); }
  function message(cmd, args) {
    var name = String(cmd);
    var m = { k: KEY, c: name };
    if (args instanceof ArrayBuffer) { m.b = true; m.p = Array.from(new Uint8Array(args)); }
    else if (ArrayBuffer.isView(args)) { m.b = true; m.p = Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)); }
    else { m.p = args === undefined ? {} : args; }
    var bad = !wellFormed(name);
    var text = JSON.stringify(m, function (key, value) {
      if (!wellFormed(key) || (typeof value === 'string' && !wellFormed(value))) bad = true;
      return value;
    });
    if (bad) throw 'invalid args for command `' + name.replace(/[\uD800-\uDFFF]/g, '\uFFFD') +
      '`: text with a lone surrogate (not well-formed Unicode) cannot be sent';
    return text;
  }
  var ipc = Object.freeze({
    invoke: function (cmd, args) {
      var text;
      try { text = message(cmd, args); } catch (e) { return Promise.reject(typeof e === 'string' ? e : String(e)); }
      return post(text).then(function (reply) {
        var value = JSON.parse(reply.slice(1));
        if (reply.charAt(0) === '0') return value;
        throw value;
      });
    },
    callback: function (fn) { var id = next++; callbacks.set(id, fn); return id; },
    uncallback: function (id) { callbacks.delete(id); },
    onFlush: function (fn) { flushHandler = typeof fn === 'function' ? fn : null; }
  });
  Object.defineProperty(window, '__LYRVAN_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, )JS" + d + R"JS(, {
    value: function (id, ev) { var fn = callbacks.get(id); if (fn) { try { fn(ev); } catch (e) { console.error(e); } } },
    enumerable: false, configurable: false, writable: false
  });
  Object.defineProperty(window, )JS" + f + R"JS(, {
    value: function () {
      var fn = flushHandler;
      if (!fn) return Promise.resolve('saved');
      return Promise.resolve().then(function () { return fn(); }).then(
        function (saved) { return saved === false ? 'unsaved' : 'saved'; },
        function (e) { console.error(e); return 'unsaved'; });
    },
    enumerable: false, configurable: false, writable: false
  });
})();)JS";
}

// The text is a function body, not a whole script: "return await" is valid only when the caller
// runs it inside an async function. The result is the 'saved' or 'unsaved' of the flush function.
std::string flush_request_script(std::string_view flush) {
    return "return await window[" + Json(std::string(flush)).dump() + "]();";
}

// Counts open brackets without building anything, so depth is bounded before the parser sees the
// text. With max 1, "[1]" passes and "[[1]]" fails at its second bracket. Brackets inside strings
// do not count, and whether they pair up is left to the parser.
bool nesting_within(std::string_view text, int max) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

namespace {
const std::string kBadMessage = "invalid command bridge message: ";
}

// The checks run from cheap to costly: size, then nesting, then the parse. The key is only copied
// out here, and a missing one leaves it empty; comparing it is the task of take_bridge_message.
Result<BridgeMessage> read_bridge_message(std::string_view text) {
    if (text.size() > kMaxBridgeMessageBytes) return make_error(kBadMessage + "larger than 64 MiB");
    if (!nesting_within(text, kMaxBridgeNesting))
        return make_error(kBadMessage + "nested deeper than " + std::to_string(kMaxBridgeNesting) + " levels");
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return make_error(kBadMessage + "not valid JSON");
    if (!j.is_object()) return make_error(kBadMessage + "not a JSON object");
    auto c = j.find("c");
    if (c == j.end() || !c->is_string()) return make_error(kBadMessage + "no command name");
    BridgeMessage m;
    m.command = std::move(c->get_ref<std::string&>());
    if (auto k = j.find("k"); k != j.end() && k->is_string()) m.key = std::move(k->get_ref<std::string&>());
    auto p = j.find("p");
    bool bytes = false;
    if (auto b = j.find("b"); b != j.end() && b->is_boolean()) bytes = b->get<bool>();
    if (bytes) {
        Bytes data;
        if (p != j.end() && p->is_array()) {
            data.data.reserve(p->size());
            for (const auto& v : *p) {
                if (!v.is_number_unsigned() || v.get<unsigned>() > 255) return make_error(kBadMessage + "bytes out of range");
                data.data.push_back(static_cast<unsigned char>(v.get<unsigned>()));
            }
        }
        m.payload = std::move(data);
    } else {
        // A call without "p" gets an empty object, the same as the script sends for undefined
        // arguments.
        m.payload = p == j.end() ? Json::object() : std::move(*p);
    }
    return m;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
    auto m = read_bridge_message(text);
    if (!m) return std::nullopt;
    return std::move(m.value());
}

BridgeIntake take_bridge_message(std::string_view text, std::string_view key) {
    BridgeIntake in;
    // The key is tested on the raw text before any parsing: for the key "ab" the text must begin
    // with {"k":"ab", exactly. Extra spaces or another member in front therefore fail too. An
    // empty key matches nothing, so no call is accepted before a key exists.
    const std::string head = "{\"k\":" + Json(std::string(key)).dump() + ",";
    if (key.empty() || text.substr(0, head.size()) != head) {
        in.kind = BridgeIntake::Dropped;
        // Small texts are read to name the command; only the command is
        // named, since the arguments may carry secrets.
        std::optional<BridgeMessage> m;
        // Only a text of at most 4096 bytes is parsed just to word the note; a larger one is
        // described by its size alone.
        if (text.size() <= 4096) m = parse_bridge_message(text);
        if (m) in.note = "dropped a call of `" + printable_command(m->command) + "` without the bridge key";
        else if (text.size() <= 4096) in.note = "dropped a malformed command bridge message";
        else in.note = "dropped a command bridge message of " + std::to_string(text.size()) + " bytes without the bridge key";
        return in;
    }
    auto m = read_bridge_message(text);
    if (!m) {
        // The key matched but the content did not hold up, so the reason is kept in the error,
        // apart from the note used for dropped messages.
        in.kind = BridgeIntake::Refused;
        in.error = m.error();
        return in;
    }
    in.kind = BridgeIntake::Accepted;
    in.message = std::move(m.value());
    return in;
}

// The first character tells the script whether to resolve or reject, and the rest is the JSON
// value: a success with 5 is sent as "05", a failure with the text x as 1"x". Invalid UTF-8 in the
// value is replaced, since dump would otherwise throw.
std::string encode_answer(const Answer& a) {
    return (a.ok ? "0" : "1") + a.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string printable_command(std::string_view name) { return printable_text(name, 80); }

}  // namespace lyrvan::fw
