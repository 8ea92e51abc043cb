#include "responder.h"

#include <webkit2/webkit2.h>

#include "bridge_script.h"

namespace lyrvan::fw {

namespace {
void release_on_main(App& app, WebKitScriptMessageReply* reply, JSCContext* context) {
    if (!reply && !context) return;
    auto drop = [reply, context] {
        if (reply) webkit_script_message_reply_unref(reply);
        if (context) g_object_unref(context);
    };
    if (app.on_main_thread()) drop();
    else app.post(drop);
}
}  // namespace

ScriptReplyResponder::ScriptReplyResponder(App& app, WebKitScriptMessageReply* reply, JSCContext* context)
    : app_(app), reply_(reply), context_(context) {
    webkit_script_message_reply_ref(reply_);
    if (context_) g_object_ref(context_);
}

ScriptReplyResponder::~ScriptReplyResponder() { release_on_main(app_, reply_, context_); }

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
    if (app_.on_main_thread()) deliver();
    else app_.post(std::move(deliver));
}

}  // namespace lyrvan::fw
