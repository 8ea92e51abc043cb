/*
 * Settles, under a file lock, whether this process listens on the user's socket or sends its
 * arguments to a process that already does. `claim` checks the folder, takes the lock and tries to
 * connect: a connection leads to one encoded frame out and one acknowledgement byte back, while a
 * refused or missing socket leads to bind and listen. On the listening side `accept_peer` takes a
 * connection and `FrameReader` turns its bytes back into arguments and working directory. `claim`
 * and `release` share the lock file, so the socket file is replaced or removed only by its holder.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lyrvan::fw::instance {

namespace {

// Lowest byte first, whatever the machine's own order: 258 goes out as 02 01 00 00.
void put_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The first test keeps the subtraction from wrapping below zero. `at` and `v` change only on
// success.
bool get_u32(std::string_view s, size_t& at, std::uint32_t& v) {
    if (at > s.size() || s.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    at += 4;
    return true;
}

// After a failure `at` may already stand behind the length, so the caller has to give up on the
// whole frame.
bool get_str(std::string_view s, size_t& at, std::string& out) {
    std::uint32_t n;
    if (!get_u32(s, at, n) || s.size() - at < n) return false;
    out.assign(s.substr(at, n));
    at += n;
    return true;
}

// Closes its descriptor at the end of the scope, which also drops a lock held through it; early
// returns in `claim` rely on this. Copying is off because two owners would close the same number
// twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { if (fd >= 0) ::close(fd); }
    int release() { int f = fd; fd = -1; return f; }
};

// send may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// vanished reader into an error return; without it SIGPIPE would end this process.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// The body is the argument count, each argument behind its length, then the working directory
// behind its length. One argument "a" and the directory "/" give 4 + 5 + 5 = 14 body bytes, 18
// with the leading length.
std::string encode(const Handover& h) {
    std::string body;
    put_u32(body, static_cast<std::uint32_t>(h.argv.size()));
    for (const auto& a : h.argv) {
        put_u32(body, static_cast<std::uint32_t>(a.size()));
        body += a;
    }
    put_u32(body, static_cast<std::uint32_t>(h.cwd.size()));
    body += h.cwd;
    std::string frame;
    put_u32(frame, static_cast<std::uint32_t>(body.size()));
    return frame + body;
}

// Done and Bad are final: later bytes are ignored, so each connection needs a reader of its own.
FrameReader::State FrameReader::feed(std::string_view bytes) {
    if (state_ != State::NeedMore) return state_;
    buf_.append(bytes);
    if (buf_.size() < 4) return state_;
    size_t at = 0;
    std::uint32_t len;
    get_u32(buf_, at, len);
    // Judged as soon as the length is there, so an oversized frame is refused without waiting for
    // its body.
    if (len > kMaxFrame) return state_ = State::Bad;
    if (buf_.size() - 4 < len) return state_;
    // A connection carries a single frame; bytes behind it make the whole input Bad.
    if (buf_.size() - 4 > len) return state_ = State::Bad;
    std::string_view body(buf_.data() + 4, len);
    size_t p = 0;
    std::uint32_t n;
    // Each argument needs at least its 4 length bytes, so a body of 14 bytes can hold 3 at most. A
    // larger count is refused before the loop starts.
    if (!get_u32(body, p, n) || n > len / 4) return state_ = State::Bad;
    Handover h;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string a;
        if (!get_str(body, p, a)) return state_ = State::Bad;
        h.argv.push_back(std::move(a));
    }
    if (!get_str(body, p, h.cwd) || p != body.size()) return state_ = State::Bad;
    result_ = std::move(h);
    return state_ = State::Done;
}

std::string socket_dir(std::string_view identifier) {
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    if (rt && rt[0] == '/') return std::string(rt) + "/" + std::string(identifier);
    return "/tmp/" + std::string(identifier) + "-" + std::to_string(::getuid());
}

Status prepare_dir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return make_error("cannot create " + dir + ": " + std::strerror(errno));
    // lstat does not follow a link, so a link to a folder fails the folder test below. An existing
    // folder goes through the same checks as a new one.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return make_error("cannot inspect " + dir + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return make_error(dir + " is not a folder");
    if (st.st_uid != ::getuid()) return make_error(dir + " belongs to another user");
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return make_error("cannot restrict " + dir + ": " + std::strerror(errno));
    return ok_status();
}

std::optional<unsigned> peer_uid(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return static_cast<unsigned>(cred.uid);
}

// -1 covers both an empty queue and a refused peer. The flags are given again because accept4 does
// not take them over from the listening socket.
int accept_peer(int listen_fd) {
    int c = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) return -1;
    auto uid = peer_uid(c);
    if (!uid || *uid != ::getuid()) {
        ::close(c);
        return -1;
    }
    return c;
}

// The result starts as Standalone, so each early return only has to fill in the note.
Claim claim(const std::string& dir, const Handover& h, int timeout_ms) {
    Claim c;
    if (auto st = prepare_dir(dir); !st) {
        c.note = st.error();
        return c;
    }
    const std::string sock_path = dir + "/instance.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit too, hence >= and not >.
    if (sock_path.size() >= sizeof addr.sun_path) {
        c.note = "socket path too long: " + sock_path;
        return c;
    }
    std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);

    // Waits without limit for another holder; `timeout_ms` covers only the wait for the
    // acknowledgement.
    Fd lock(::open((dir + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0) {
        c.note = "cannot lock " + dir + ": " + std::strerror(errno);
        return c;
    }

    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd < 0) {
        c.note = std::string("socket: ") + std::strerror(errno);
        return c;
    }
    // Somebody listens, so the socket file stays. The lock goes before the exchange, so other
    // starts need not wait for this answer.
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        ::flock(lock.fd, LOCK_UN);
        auto uid = peer_uid(s.fd);
        if (!uid || *uid != ::getuid()) {
            c.note = "the running copy's socket belongs to another user";
            return c;
        }
        if (!write_all(s.fd, encode(h))) {
            c.note = "the running copy did not take the arguments";
            return c;
        }
        pollfd p{s.fd, POLLIN, 0};
        int r;
        do r = ::poll(&p, 1, timeout_ms); while (r < 0 && errno == EINTR);
        char ack = 0;
        // A peer that closes without answering also makes poll return 1; recv then gives 0 and the
        // hand-over counts as failed.
        if (r == 1 && ::recv(s.fd, &ack, 1, 0) == 1 && ack == kAck) {
            c.role = Role::HandedOver;
            return c;
        }
        c.note = "the running copy did not answer";
        return c;
    }
    // Only these two errors show that nobody listens. After another one the socket may still be in
    // use, so it is not removed.
    if (errno != ECONNREFUSED && errno != ENOENT) {
        c.note = std::string("connect: ") + std::strerror(errno);
        return c;
    }
    // Nobody listens: the socket, if any, is left over from a copy that ended.
    ::unlink(sock_path.c_str());
    Fd l(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (l.fd < 0 || ::bind(l.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(l.fd, 16) != 0) {
        c.note = std::string("cannot listen on ") + sock_path + ": " + std::strerror(errno);
        return c;
    }
    ::chmod(sock_path.c_str(), 0600);
    ::flock(lock.fd, LOCK_UN);
    // The lock was held until listen succeeded, so the next start finds a socket it can connect
    // to. The descriptor now belongs to the caller.
    c.role = Role::Primary;
    c.listen_fd = l.release();
    return c;
}

void release(const std::string& dir, int listen_fd) {
    if (listen_fd < 0) return;
    // Without the lock the socket file is left in place; the next `claim` gets a refused
    // connection from it and replaces it.
    Fd lock(::open((dir + "/instance.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    const bool locked = lock.fd >= 0 && ::flock(lock.fd, LOCK_EX) == 0;
    // Our socket is still bound while we hold the lock, so the path is ours.
    if (locked) ::unlink((dir + "/instance.sock").c_str());
    ::close(listen_fd);
    if (locked) ::flock(lock.fd, LOCK_UN);
}

}  // namespace lyrvan::fw::instance
