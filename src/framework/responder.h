// Answers a bridge call through the web view's script-message reply, from any
// thread: the reply itself is always made on the main thread.
#pragma once

#include "app.h"
#include "command.h"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace lyrvan::fw {

class ScriptReplyResponder : public Responder {
public:
    ScriptReplyResponder(App& app, WebKitScriptMessageReply* reply, JSCContext* context);
    ~ScriptReplyResponder() override;
    void send(Answer answer) override;

private:
    App& app_;
    WebKitScriptMessageReply* reply_;  // one reference, released on the main thread
    JSCContext* context_;
};

}  // namespace lyrvan::fw
