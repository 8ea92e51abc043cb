// Posting work to the main thread from any thread, for as long as the
// application lives. Whoever may outlive the application (a worker, an
// answer on its way) holds the gate, not the application: once the gate is
// closed, posted work is dropped instead of reaching freed state.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace lyrvan::fw {

class MainThreadGate : public std::enable_shared_from_this<MainThreadGate> {
public:
    // The calling thread is the main thread. Made with std::make_shared.
    MainThreadGate() : main_(std::this_thread::get_id()) {}

    bool on_main_thread() const { return std::this_thread::get_id() == main_; }
    bool is_open() const;

    // Runs FN on the main thread's loop (later, also when called there);
    // false, and FN dropped unrun, once the gate is closed. Work already
    // queued when the gate closes does not run either.
    bool post(std::function<void()> fn);

    // Main thread only.
    void close();

private:
    std::thread::id main_;
    mutable std::mutex mu_;
    bool open_ = true;
};

using GatePtr = std::shared_ptr<MainThreadGate>;

}  // namespace lyrvan::fw
