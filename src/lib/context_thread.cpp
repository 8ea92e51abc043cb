/*
 * Runs one function on a POSIX thread with a chosen stack size and blocks until it ends; a failed
 * start comes back as an error.
 */
#include "context_thread.h"

#include <pthread.h>

#include <cstring>

namespace lyrvan {

namespace {
struct Job {
    const char* name;
    std::function<void()> fn;
};

void* thread_main(void* p) {
    auto* job = static_cast<Job*>(p);
    ::pthread_setname_np(::pthread_self(), job->name);
    job->fn();
    return nullptr;
}
}  // namespace

std::string thread_refused_text(const std::string& reason) {
    return "unable to create thread with 8MiB stack: " + reason;
}

Status run_on_thread_with_stack(std::size_t stack_size, const char* name, std::function<void()> fn) {
    pthread_attr_t attr;
    if (int rc = ::pthread_attr_init(&attr); rc != 0) return make_error(std::strerror(rc));
    int rc = ::pthread_attr_setstacksize(&attr, stack_size);
    // Lives in this stack frame and is passed by address: the join below keeps it valid until
    // thread_main has returned.
    Job job{name, std::move(fn)};
    pthread_t thread{};
    // Skipped when the stack size was refused, so that error is the one reported.
    if (rc == 0) rc = ::pthread_create(&thread, &attr, thread_main, &job);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) return make_error(std::strerror(rc));
    ::pthread_join(thread, nullptr);
    return ok_status();
}

}  // namespace lyrvan
