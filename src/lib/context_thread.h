// The thread that builds the application context: a stack of exactly 8 MiB,
// which std::thread cannot ask for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "framework/result.h"

namespace lyrvan {

inline constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;
inline constexpr const char* kContextThreadName = "gen-app-context";

// Runs FN on a new thread with the given stack size and name and waits for
// it. The error is the operating system's reason when the thread cannot start.
Status run_on_thread_with_stack(std::size_t stack_size, const char* name, std::function<void()> fn);

// "unable to create thread with 8MiB stack: " + reason
std::string thread_refused_text(const std::string& reason);

}  // namespace lyrvan
