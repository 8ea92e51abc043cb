// Worker threads that never outlive what they work for: each one is told
// through its stop token when the application shuts down, and the shutdown
// waits for them to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace lyrvan::fw {

class WorkerGroup {
public:
    using Task = std::function<void(std::stop_token)>;

    WorkerGroup();
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Runs TASK on a thread of its own. After stop() has been asked, nothing
    // new starts: TASK is dropped unrun (false).
    bool spawn(Task task);

    // Asks every running task to stop and waits at most LIMIT for all of
    // them to end, threads joined; true when they all did. Those that did
    // not are detached.
    bool stop(std::chrono::milliseconds limit);

    int running() const;

private:
    // Shared with the threads, which may still be unwinding (releasing the
    // lock) when stop() returns.
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done;  // guarded by State::mu
    };
    struct State {
        std::mutex mu;
        std::condition_variable ended;
        int running = 0;
        std::stop_source source;
        std::list<Entry> threads;
    };
    void join_finished(std::unique_lock<std::mutex>& lock);
    std::shared_ptr<State> state_;
};

}  // namespace lyrvan::fw
