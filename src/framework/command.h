// One call through the command bridge as handlers see it, and the channel
// that answers it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace lyrvan::fw {

using Json = nlohmann::ordered_json;

// The page sends a JSON value, or raw bytes (an ArrayBuffer or typed array).
struct Bytes {
    std::vector<unsigned char> data;
};
using Payload = std::variant<Json, Bytes>;

// A command's answer: a JSON value, or an error text that the page's promise
// rejects with.
struct Answer {
    bool ok = true;
    Json value;  // the result, or a JSON string holding the error text

    static Answer success(Json v) { return Answer{true, std::move(v)}; }
    static Answer failure(std::string text) { return Answer{false, Json(std::move(text))}; }
};

// Answers a call exactly once. `send` may be called from any thread; the
// answer is handed to the page on the main thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void send(Answer answer) = 0;
};

class App;

// One permission grant that admitted a plug-in call, with the scope values of
// the grant (JSON objects such as {"path": "$APPDATA/**"}).
struct CallScope {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

struct CommandCall {
    std::string name;
    Payload payload = Json::object();
    std::string window_label;
    std::string webview_label;
    bool local = true;  // served from the program's own embedded page
    App* app = nullptr;
    std::shared_ptr<Responder> responder;
    CallScope scope;  // scopes of the grants that admitted the call

    void answer(Answer a) {
        if (responder) {
            auto r = std::move(responder);
            r->send(std::move(a));
        }
    }
    void ok(Json v = nullptr) { answer(Answer::success(std::move(v))); }
    void fail(std::string text) { answer(Answer::failure(std::move(text))); }
};

// The application's own command handler: returns false when it does not know
// the command (the bridge then answers "Command <name> not found").
using CommandHandler = std::function<bool(CommandCall&)>;

}  // namespace lyrvan::fw
