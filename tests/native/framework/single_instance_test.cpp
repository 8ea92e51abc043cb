// Second-instance hand-over over the Unix-domain socket.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "framework/single_instance.h"

using namespace lyrvan::fw::instance;
namespace fs = std::filesystem;

namespace {

// Plays both sides of the hand-over on one machine: claim makes the first caller the listener, a
// later claim connects and sends its arguments as a frame, and serve_one stands in for the running
// copy that reads and answers. A claim that finds a listener waits for the answer or its timeout,
// so the answering side runs on a thread, and in the other-user test the client runs in a forked
// child. Each test works below a fresh temporary folder and gives up its listening descriptors
// itself.
struct TempDir {
    fs::path root;
    TempDir() {
        char tmpl[] = "/tmp/lyrvan-si-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal.
        root = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(root); }
    // This folder lies one level below the temporary root and does not exist yet, which leaves its
    // creation and its mode to claim.
    std::string dir() const { return (root / "io.lyrvan.desktop").string(); }
};

// Accepts one connection on the primary's socket, reads the frame and
// acknowledges it when the peer is of our uid, as the running copy does.
Handover serve_one(int listen_fd, bool* refused = nullptr) {
    pollfd p{listen_fd, POLLIN, 0};
    // The 5 s limit reports a client that never comes as a failed expectation.
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
    int c = accept_peer(listen_fd);
    Handover h;
    // A negative descriptor means there is no connection to serve. The caller gets an empty
    // Handover, and `refused` if it asked for it.
    if (c < 0) {
        if (refused) *refused = true;
        return h;
    }
    // With O_NONBLOCK cleared, recv waits for the next piece; otherwise it could fail for lack of
    // data and end the loop before the frame is complete.
    int flags = ::fcntl(c, F_GETFL);
    ::fcntl(c, F_SETFL, flags & ~O_NONBLOCK);
    FrameReader r;
    char buf[256];
    // Feeding an empty piece adds nothing and just returns the reader's current state.
    while (r.feed({}) == FrameReader::State::NeedMore) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // Zero means the peer closed and a negative count means an error. Either way the frame
        // stays incomplete, and no acknowledgement is sent.
        if (n <= 0) break;
        r.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    if (r.feed({}) == FrameReader::State::Done) {
        h = r.result();
        char ack = kAck;
        ::send(c, &ack, 1, MSG_NOSIGNAL);
    }
    ::close(c);
    return h;
}

}  // namespace

TEST(FrameReader, RoundTripsAnyBytesInPiecesAndRefusesBadFrames) {
    // The third argument holds a NUL and a byte that is not valid UTF-8, and the fourth is empty,
    // so the frame can rely neither on terminators nor on text encoding.
    Handover h{{"/usr/bin/lyrvan-desktop", "lyrvan://auth/callback?code=c&state=s", std::string("a\0\xff", 3), ""}, "/home/u"};
    std::string frame = encode(h);
    FrameReader r;
    // One byte per call forces the reader to keep partly received numbers and strings between
    // calls.
    for (char c : frame) r.feed(std::string_view(&c, 1));
    ASSERT_EQ(r.feed({}), FrameReader::State::Done);
    EXPECT_EQ(r.result().argv, h.argv);
    EXPECT_EQ(r.result().cwd, h.cwd);

    FrameReader big;
    // The announced size alone is enough for a refusal; none of the body has arrived.
    EXPECT_EQ(big.feed(std::string("\xff\xff\xff\x7f", 4)), FrameReader::State::Bad);
    FrameReader trailing;
    EXPECT_EQ(trailing.feed(frame + "x"), FrameReader::State::Bad);
    FrameReader lying;  // claims more arguments than the frame holds
    EXPECT_EQ(lying.feed(std::string("\x04\0\0\0\x09\0\0\0", 8)), FrameReader::State::Bad);
}

TEST(Claim, FirstListensSecondHandsOverAndWaitsForTheAnswer) {
    TempDir t;
    Claim first = claim(t.dir(), {{"/p"}, "/"}, 1000);
    ASSERT_EQ(first.role, Role::Primary) << first.note;
    struct stat st {};
    ASSERT_EQ(::stat(t.dir().c_str(), &st), 0);
    // Only the owner may enter the folder that holds the socket.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Handover got;
    std::thread server([&] { got = serve_one(first.listen_fd); });
    Claim second = claim(t.dir(), {{"/p", "lyrvan://auth/callback?code=c"}, "/work"}, 5000);
    // The thread writes `got`, so it must have ended before the values are read below.
    server.join();
    EXPECT_EQ(second.role, Role::HandedOver) << second.note;
    EXPECT_EQ(got.argv, (std::vector<std::string>{"/p", "lyrvan://auth/callback?code=c"}));
    EXPECT_EQ(got.cwd, "/work");

    // A copy that accepts but never answers: the next start goes on alone.
    std::thread mute([&] {
        pollfd p{first.listen_fd, POLLIN, 0};
        ::poll(&p, 1, 5000);
        int c = ::accept(first.listen_fd, nullptr, nullptr);
        // Holding the connection for 400 ms, twice the 200 ms the third claim allows, makes that
        // claim end by its timeout and not by a closed connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ::close(c);
    });
    Claim third = claim(t.dir(), {{"/p"}, "/"}, 200);
    mute.join();
    EXPECT_EQ(third.role, Role::Standalone);
    ::close(first.listen_fd);
}

TEST(Claim, TheRunningCopyLeavesNoSocketAndTheNextStartIsTheFirst) {
    TempDir t;
    Claim a = claim(t.dir(), {{"/p"}, "/"}, 1000);
    ASSERT_EQ(a.role, Role::Primary);
    release(t.dir(), a.listen_fd);
    EXPECT_FALSE(fs::exists(t.dir() + "/instance.sock"));
    Claim b = claim(t.dir(), {{"/p"}, "/"}, 200);
    EXPECT_EQ(b.role, Role::Primary) << b.note;
    // A copy that ends while another already holds the folder never takes that copy's socket.
    release(t.dir(), -1);
    // The -1 says that the caller holds no listening socket, so release must leave the file that
    // belongs to `b`.
    EXPECT_TRUE(fs::exists(t.dir() + "/instance.sock"));
    release(t.dir(), b.listen_fd);
}

TEST(Claim, StaleSocketIsReplacedAndAWideFolderNarrowed) {
    TempDir t;
    Claim a = claim(t.dir(), {{"/p"}, "/"}, 1000);
    ASSERT_EQ(a.role, Role::Primary);
    ::close(a.listen_fd);  // the running copy ended without cleaning up
    // Closing a Unix-domain socket does not remove its file, so the name remains with nobody
    // listening behind it.
    ASSERT_TRUE(fs::exists(t.dir() + "/instance.sock"));
    ::chmod(t.dir().c_str(), 0755);
    Claim b = claim(t.dir(), {{"/p"}, "/"}, 1000);
    EXPECT_EQ(b.role, Role::Primary) << b.note;
    struct stat st {};
    ::stat(t.dir().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::close(b.listen_fd);

    // A folder that is a link is never used.
    TempDir u;
    // The target is an ordinary existing folder, which leaves the link as the reason for
    // Standalone.
    fs::create_directory(u.root / "elsewhere");
    fs::create_directory_symlink(u.root / "elsewhere", u.dir());
    EXPECT_EQ(claim(u.dir(), {{"/p"}, "/"}, 100).role, Role::Standalone);
}

TEST(Claim, ConnectionFromAnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    TempDir t;
    Claim a = claim(t.dir(), {{"/p"}, "/"}, 1000);
    ASSERT_EQ(a.role, Role::Primary);
    // Open the folder so another uid can reach the socket at all; the peer
    // check must still refuse it.
    ::chmod(t.root.c_str(), 0755);
    ::chmod(t.dir().c_str(), 0755);
    ::chmod((t.dir() + "/instance.sock").c_str(), 0777);
    // The child leaves through _exit on every path, so it never runs the TempDir destructor, which
    // would delete the folder under the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because once the user id is dropped the process may no longer
        // change its group ids.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string p = t.dir() + "/instance.sock";
        // The extra byte copies the terminating NUL. The path is short enough for sun_path.
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
        std::string f = encode({{"/p", "lyrvan://evil"}, "/"});
        ::send(s, f.data(), f.size(), MSG_NOSIGNAL);
        char ack = 0;
        ::_exit(::recv(s, &ack, 1, 0) == 1 ? 1 : 0);
    }
    bool refused = false;
    Handover h = serve_one(a.listen_fd, &refused);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(h.argv.empty());
    // The child ends with 0 only if it connected and received nothing. It uses 1 for an answer, 3
    // for a failed change of user and 4 for a failed connect, so a child that never reached the
    // socket does not pass as refused.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's copy got an answer";
    ::close(a.listen_fd);
}
