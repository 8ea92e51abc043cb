// Owning holders for GLib and GObject references, so that no early return
// leaks or double-frees one.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace lyrvan::fw {

// Holds at most one reference and gives it up on destruction. It can be moved but not copied, so a
// second owner has to go through ref.
template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopt) : p_(adopt) {}  // takes over one reference
    // For a borrowed pointer: takes a new reference, so the caller's own stays untouched. Null
    // gives an empty holder.
    static GObjectPtr ref(T* p) {
        if (p) g_object_ref(p);
        return GObjectPtr(p);
    }
    GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& o) noexcept {
        // On self-assignment, reset would drop the very reference that is to be kept.
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    void reset() {
        if (p_) g_object_unref(p_);
        p_ = nullptr;
    }
    T* get() const { return p_; }
    // Passes the reference to the caller, who must then unref it.
    T* release() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// For memory that GLib allocated, which has to go back through g_free and not delete.
struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace lyrvan::fw
