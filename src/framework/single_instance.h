// One running copy per user: the first start listens on a Unix-domain socket
// in a private folder of the user's runtime directory; a later start hands
// its argument list and working directory to it and ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace lyrvan::fw::instance {

struct Handover {
    std::vector<std::string> argv;  // program path first
    std::string cwd;
};

// Length-prefixed binary frame; arguments may hold any bytes.
std::string encode(const Handover& h);

// Reads frames as bytes arrive; at most kMaxFrame bytes per frame.
class FrameReader {
public:
    static constexpr size_t kMaxFrame = 1 << 20;
    enum class State { NeedMore, Done, Bad };
    State feed(std::string_view bytes);
    const Handover& result() const { return result_; }

private:
    std::string buf_;
    Handover result_;
    State state_ = State::NeedMore;
};

// The folder that holds the socket: $XDG_RUNTIME_DIR/<identifier>, or
// /tmp/<identifier>-<uid> without a runtime directory.
std::string socket_dir(std::string_view identifier);

// Creates DIR with mode 0700 when missing; refuses a folder that is a link,
// is owned by another user, or is open to others (a folder of ours with a
// wider mode is narrowed).
Status prepare_dir(const std::string& dir);

enum class Role { Primary, HandedOver, Standalone };
struct Claim {
    Role role = Role::Standalone;
    int listen_fd = -1;   // Primary: the listening socket, non-blocking
    std::string note;     // Standalone: why single-instance handling is off
};

// Becomes the running copy, or hands H to the running one and waits up to
// TIMEOUT_MS for its acknowledgement. Check and bind happen under a lock
// file, so two starts never both listen; a socket nobody listens on is
// replaced.
Claim claim(const std::string& dir, const Handover& h, int timeout_ms);

// The running copy's end: removes its socket from DIR and closes LISTEN_FD,
// under the same lock as `claim`, so a copy starting meanwhile either hands
// over to this one or finds no socket and listens itself; it never loses its
// own socket to this clean-up.
void release(const std::string& dir, int listen_fd);

// The uid of the process at the other end of a connected Unix socket.
std::optional<unsigned> peer_uid(int fd);

// Accepts one waiting connection on the running copy's socket; a peer of
// another uid is closed at once. The connection (non-blocking), or -1.
int accept_peer(int listen_fd);

inline constexpr char kAck = 'A';

}  // namespace lyrvan::fw::instance
