#include "responder.h"

#include <webkit2/webkit2.h>

#include "bridge_script.h"

namespace lyrvan::fw {

std::string unanswered_text() { return "the command ended without an answer"; }

ScriptReplyResponder::ScriptReplyResponder(GatePtr gate, WebKitScriptMessageReply* reply, JSCContext* context)
    : gate_(std::move(gate)), reply_(reply), context_(context) {
    webkit_script_message_reply_ref(reply_);
    if (context_) g_object_ref(context_);
}

ScriptReplyResponder::~ScriptReplyResponder() {
    if (reply_) send(Answer::failure(unanswered_text()));
}

void ScriptReplyResponder::send(Answer answer) {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = std::exchange(context_, nullptr);
    if (!reply) return;
    std::string text = encode_answer(answer);
    auto deliver = [reply, context, text = std::move(text)] {
        JSCContext* ctx = context ? context : jsc_context_new();
        JSCValue* v = jsc_value_new_string(ctx, text.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        if (!context) g_object_unref(ctx);
        webkit_script_message_reply_unref(reply);
        if (context) g_object_unref(context);
    };
    // Off the main thread, or once the gate has closed (the application is
    // going), the references are left to the process's end: WebKit objects
    // are touched on the main thread only, and only while they live.
    if (gate_->on_main_thread() && gate_->is_open()) deliver();
    else gate_->post(std::move(deliver));
}

}  // namespace lyrvan::fw
