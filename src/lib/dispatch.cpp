#include "dispatch.h"

#include <atomic>
#include <memory>
#include <set>

#include "commands/api_fetch.h"
#include "commands/convert_to_pdf.h"
#include "commands/fetch_request.h"
#include "commands/kv_commands.h"
#include "framework/app.h"
#include "framework/command_args.h"
#include "framework/fs_scope.h"
#include "lib/allow_file.h"
#include "lib/platform_info.h"

namespace lyrvan {

namespace {

std::atomic<CredentialStore*> g_store{nullptr};

CredentialStore& store() {
    CredentialStore* s = g_store.load();
    return s ? *s : platform_credential_store();
}

GrantedFiles granted_files(const fw::App& app) {
    return GrantedFiles{[&app](const std::string& c) { return app.user_picked(c); }, app.data_dir(), app.cache_dir()};
}

// The same, holding its own copy of the user's picks.
GrantedFiles granted_files_snapshot(const fw::App& app) {
    auto picks = std::make_shared<const std::set<std::string>>(app.user_picks());
    return GrantedFiles{[picks](const std::string& c) { return picks->count(c) > 0; }, app.data_dir(), app.cache_dir()};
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
        auto st = allow_file(app.fs_scope(), granted_files(app), args[0]);
        if (st) call.ok();
        else call.fail(st.error());
        return true;
    }
    if (name == "platform_info") {
        call.ok(platform_info_to_json(platform_info()));
        return true;
    }
    // The tasks take nothing of the App along: they may still run while it
    // shuts down, which asks them to stop through their token.
    if (name == "api_fetch") {
        fw::App* app = call.app;
        call.app = nullptr;
        app->spawn([call = std::move(call)](std::stop_token stop) mutable {
            auto req = fw::extract_command_value(call.name, "req", call.payload);
            if (!req) return call.fail(req.error());
            auto parsed = parse_fetch_req(*req);
            if (!parsed) return call.fail(fw::invalid_args_text(call.name, "req", parsed.error()));
            respond(call, api_fetch(*parsed, build_host_policy(), stop));
        });
        return true;
    }
    if (name == "convert_to_pdf") {
        fw::App* app = call.app;
        call.app = nullptr;
        // What the user has granted when the call is made.
        app->spawn([call = std::move(call), granted = granted_files_snapshot(*app)](std::stop_token stop) mutable {
            std::string path;
            if (!take(call, &path, "path")) return;
            // The file read is the one checked: decided on its canonical
            // path, which is also what the converter is given.
            auto check = [&granted](const std::string& p) -> Result<std::string> {
                auto canonical = fw::canonical_existing(p);
                if (!canonical) return make_error("no such file: " + p);
                if (!granted.admits(*canonical)) return make_error(not_granted_text(p));
                return *canonical;
            };
            respond(call, convert_to_pdf(path, check, stop));
        });
        return true;
    }
    return false;
}

}  // namespace lyrvan
