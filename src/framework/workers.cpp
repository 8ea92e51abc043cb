#include "workers.h"

#include <cstdio>
#include <exception>
#include <thread>

namespace lyrvan::fw {

WorkerGroup::WorkerGroup() : state_(std::make_shared<State>()) {}

WorkerGroup::~WorkerGroup() { stop(std::chrono::seconds(5)); }

bool WorkerGroup::spawn(Task task) {
    std::stop_token token;
    {
        std::lock_guard lock(state_->mu);
        if (state_->source.stop_requested()) return false;
        ++state_->running;
        token = state_->source.get_token();
    }
    try {
        std::thread([state = state_, task = std::move(task), token]() mutable {
            try {
                task(token);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "error in a worker task: %s\n", e.what());
            }
            // What the task owned (a call and its answer channel) goes
            // before the shutdown is told that this worker has ended.
            task = nullptr;
            std::lock_guard lock(state->mu);
            --state->running;
            state->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(state_->mu);
        --state_->running;
        return false;
    }
    return true;
}

bool WorkerGroup::stop(std::chrono::milliseconds limit) {
    state_->source.request_stop();
    std::unique_lock lock(state_->mu);
    return state_->ended.wait_for(lock, limit, [&] { return state_->running == 0; });
}

int WorkerGroup::running() const {
    std::lock_guard lock(state_->mu);
    return state_->running;
}

}  // namespace lyrvan::fw
