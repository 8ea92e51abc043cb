#include "shell_open.h"

#include <glib.h>

#include "gobject_ptr.h"
#include "link_policy.h"

namespace lyrvan::fw {

std::string refused_address_text(const std::string& address) {
    return "refused to open `" + address + "`: only http, https, mailto and tel addresses are opened";
}

Status open_with_default_app(const std::string& address) {
    // The launcher gets the address as the check read it, never the text as
    // sent: blanks or controls that the parser skips (a leading space reads
    // as a file path to xdg-open, a line break as a second address) are gone.
    auto text = external_address_text(address);
    if (!text) return make_error(refused_address_text(address));
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(text->c_str()), nullptr};
    GError* raw = nullptr;
    gboolean ok = g_spawn_async(nullptr, argv, nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                         G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, &raw);
    GErrorPtr err(raw);
    if (!ok) return make_error(std::string("failed to open the address: ") + (err ? err->message : "unknown error"));
    return ok_status();
}

}  // namespace lyrvan::fw
