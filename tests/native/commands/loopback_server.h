// A small HTTP/1.1 server on 127.0.0.1 for the request-proxy tests. It records
// every request exactly as received (request line, header lines in order and
// spelling, body) and answers from a handler; one thread per connection, so
// slow answers overlap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lyrvan::testing {

struct RecordedRequest {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    std::string body;

    // Values of every header line with this name, compared without case.
    std::vector<std::string> values(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<RecordedRequest> requests() const;
    int max_in_flight() const { return max_in_flight_; }

private:
    void serve(int fd);

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<RecordedRequest> requests_;
    std::atomic<int> in_flight_{0};
    std::atomic<int> max_in_flight_{0};
};

}  // namespace lyrvan::testing
