/*
 * Hands functions to GLib's main loop through a gate that can be shut. post queues under the
 * gate's lock, and run_posted checks the gate again when the source fires, so close stops both new
 * and queued work.
 */
#include "main_thread.h"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace lyrvan::fw {

namespace {

struct Posted {
    std::shared_ptr<MainThreadGate> gate;
    std::function<void()> fn;
};

gboolean run_posted(gpointer data) {
    auto* p = static_cast<Posted*>(data);
    // close runs on this same thread, so the gate cannot shut between this check and fn. The lock
    // is free again, so fn may post.
    if (!p->gate->is_open()) return G_SOURCE_REMOVE;
    try {
        p->fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error in a main-thread task: %s\n", e.what());
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

bool MainThreadGate::is_open() const {
    std::lock_guard lock(mu_);
    return open_;
}

bool MainThreadGate::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    if (!open_) return false;
    // The source holds the gate, so a source that outlives the application
    // still finds it closed.
    auto* p = new Posted{shared_from_this(), std::move(fn)};
    // GLib calls the deleter when the source goes, whether or not fn ran.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, p, [](gpointer d) { delete static_cast<Posted*>(d); });
    return true;
}

void MainThreadGate::close() {
    std::lock_guard lock(mu_);
    open_ = false;
}

}  // namespace lyrvan::fw
