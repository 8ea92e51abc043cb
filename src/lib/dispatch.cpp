#include "dispatch.h"

#include <atomic>

#include "commands/api_fetch.h"
#include "commands/convert_to_pdf.h"
#include "commands/fetch_request.h"
#include "commands/kv_commands.h"
#include "framework/app.h"
#include "framework/command_args.h"
#include "lib/allow_file.h"
#include "lib/platform_info.h"

namespace lyrvan {

namespace {

std::atomic<CredentialStore*> g_store{nullptr};

CredentialStore& store() {
    CredentialStore* s = g_store.load();
    return s ? *s : platform_credential_store();
}

void respond(fw::CommandCall& call, const Result<nlohmann::ordered_json>& r) {
    if (r.ok()) call.ok(r.value());
    else call.fail(r.error());
}

// Takes the arguments in order; the first failing one is the answer.
template <class... Keys>
bool take(fw::CommandCall& call, std::string* out, Keys... keys) {
    const char* names[] = {keys...};
    for (size_t i = 0; i < sizeof...(keys); ++i) {
        auto v = fw::extract_command_arg(call.name, names[i], call.payload);
        if (!v) {
            call.fail(v.error());
            return false;
        }
        out[i] = std::move(v.value());
    }
    return true;
}

}  // namespace

void use_credential_store(CredentialStore* s) { g_store.store(s); }

bool dispatch_command(fw::CommandCall& call) {
    const std::string& name = call.name;
    std::string args[2];
    if (name == "kv_get") {
        if (take(call, args, "key")) respond(call, kv_get(store(), args[0]));
        return true;
    }
    if (name == "kv_set") {
        if (take(call, args, "key", "value")) respond(call, kv_set(store(), args[0], args[1]));
        return true;
    }
    if (name == "kv_delete") {
        if (take(call, args, "key")) respond(call, kv_delete(store(), args[0]));
        return true;
    }
    if (name == "allow_file") {
        // The application handle is the bridge's; an "app" member of the
        // payload is ignored.
        fw::App& app = *call.app;
        if (!take(call, args, "path")) return true;
        auto st = allow_file(
            FileGrantContext{app.fs_scope(), [&app](const std::string& c) { return app.user_picked(c); },
                             app.data_dir(), app.cache_dir()},
            args[0]);
        if (st) call.ok();
        else call.fail(st.error());
        return true;
    }
    if (name == "platform_info") {
        call.ok(platform_info_to_json(platform_info()));
        return true;
    }
    if (name == "api_fetch") {
        fw::App* app = call.app;
        app->spawn([call = std::move(call)]() mutable {
            auto req = fw::extract_command_value(call.name, "req", call.payload);
            if (!req) return call.fail(req.error());
            auto parsed = parse_fetch_req(*req);
            if (!parsed) return call.fail(fw::invalid_args_text(call.name, "req", parsed.error()));
            respond(call, api_fetch(*parsed));
        });
        return true;
    }
    if (name == "convert_to_pdf") {
        fw::App* app = call.app;
        app->spawn([call = std::move(call)]() mutable {
            std::string path;
            if (!take(call, &path, "path")) return;
            respond(call, convert_to_pdf(path));
        });
        return true;
    }
    return false;
}

}  // namespace lyrvan
