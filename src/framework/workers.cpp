#include "workers.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lyrvan::fw {

WorkerGroup::WorkerGroup() : state_(std::make_shared<State>()) {}

WorkerGroup::~WorkerGroup() {
    if (!state_->source.stop_requested()) stop(std::chrono::seconds(5));
}

void WorkerGroup::join_finished(std::unique_lock<std::mutex>& lock) {
    std::vector<std::thread> finished;
    for (auto it = state_->threads.begin(); it != state_->threads.end();) {
        if (*it->done) {
            finished.push_back(std::move(it->thread));
            it = state_->threads.erase(it);
        } else {
            ++it;
        }
    }
    // A finished task's thread is only unwinding (its thread-local state
    // going); joining it is short, and done without the lock.
    lock.unlock();
    for (auto& t : finished) t.join();
    lock.lock();
}

bool WorkerGroup::spawn(Task task) {
    std::unique_lock lock(state_->mu);
    if (state_->source.stop_requested()) return false;
    join_finished(lock);
    auto done = std::make_shared<bool>(false);
    ++state_->running;
    try {
        std::thread t([state = state_, task = std::move(task), token = state_->source.get_token(), done]() mutable {
            try {
                task(token);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "error in a worker task: %s\n", e.what());
            }
            // What the task owned (a call and its answer channel) goes
            // before the shutdown is told that this worker has ended.
            task = nullptr;
            std::lock_guard l(state->mu);
            *done = true;
            --state->running;
            state->ended.notify_all();
        });
        state_->threads.push_back(Entry{std::move(t), done});
    } catch (const std::system_error&) {
        --state_->running;
        return false;
    }
    return true;
}

bool WorkerGroup::stop(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mu);
    state_->source.request_stop();
    const bool all = state_->ended.wait_for(lock, limit, [&] { return state_->running == 0; });
    join_finished(lock);
    if (all) return true;
    // Those still running are left to end on their own; they hold what they
    // need (the shared state), nothing of the owner.
    for (auto& e : state_->threads) e.thread.detach();
    state_->threads.clear();
    return false;
}

int WorkerGroup::running() const {
    std::lock_guard lock(state_->mu);
    return state_->running;
}

}  // namespace lyrvan::fw
