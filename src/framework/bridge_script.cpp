#include "bridge_script.h"

#include <sys/random.h>

#include <cstdio>

namespace lyrvan::fw {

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

std::string bridge_script(std::string_view key, std::string_view deliver, std::string_view origin) {
    const std::string k = Json(std::string(key)).dump();
    const std::string d = Json(std::string(deliver)).dump();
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
  function message(cmd, args) {
    var m = { k: KEY, c: String(cmd) };
    if (args instanceof ArrayBuffer) { m.b = true; m.p = Array.from(new Uint8Array(args)); }
    else if (ArrayBuffer.isView(args)) { m.b = true; m.p = Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)); }
    else { m.p = args === undefined ? {} : args; }
    return JSON.stringify(m);
  }
  var ipc = Object.freeze({
    invoke: function (cmd, args) {
      var text;
      try { text = message(cmd, args); } catch (e) { return Promise.reject(String(e)); }
      return post(text).then(function (reply) {
        var value = JSON.parse(reply.slice(1));
        if (reply.charAt(0) === '0') return value;
        throw value;
      });
    },
    callback: function (fn) { var id = next++; callbacks.set(id, fn); return id; },
    uncallback: function (id) { callbacks.delete(id); }
  });
  Object.defineProperty(window, '__LYRVAN_IPC__', { value: ipc, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, )JS" + d + R"JS(, {
    value: function (id, ev) { var fn = callbacks.get(id); if (fn) { try { fn(ev); } catch (e) { console.error(e); } } },
    enumerable: false, configurable: false, writable: false
  });
})();)JS";
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto c = j.find("c");
    if (c == j.end() || !c->is_string()) return std::nullopt;
    BridgeMessage m;
    m.command = c->get<std::string>();
    if (auto k = j.find("k"); k != j.end() && k->is_string()) m.key = k->get<std::string>();
    auto p = j.find("p");
    bool bytes = false;
    if (auto b = j.find("b"); b != j.end() && b->is_boolean()) bytes = b->get<bool>();
    if (bytes) {
        Bytes data;
        if (p != j.end() && p->is_array()) {
            for (const auto& v : *p) {
                if (!v.is_number_unsigned() || v.get<unsigned>() > 255) return std::nullopt;
                data.data.push_back(static_cast<unsigned char>(v.get<unsigned>()));
            }
        }
        m.payload = std::move(data);
    } else {
        m.payload = p == j.end() ? Json::object() : *p;
    }
    return m;
}

std::string encode_answer(const Answer& a) {
    return (a.ok ? "0" : "1") + a.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string printable_command(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (out.size() >= 80) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace lyrvan::fw
