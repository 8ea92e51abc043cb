// Answers a bridge call through the web view's script-message reply, from any
// thread: the reply itself is always made on the main thread, through the
// application's gate, so an answer that comes after the application has gone
// is dropped instead of reaching freed state.
#pragma once

#include "command.h"
#include "main_thread.h"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace lyrvan::fw {

class ScriptReplyResponder : public Responder {
public:
    ScriptReplyResponder(GatePtr gate, WebKitScriptMessageReply* reply, JSCContext* context);
    // A call that was never answered is answered with an error now, so the
    // page's promise always settles.
    ~ScriptReplyResponder() override;
    void send(Answer answer) override;

private:
    GatePtr gate_;
    WebKitScriptMessageReply* reply_;  // one reference, released on the main thread
    JSCContext* context_;
};

// "the command ended without an answer"
std::string unanswered_text();

}  // namespace lyrvan::fw
