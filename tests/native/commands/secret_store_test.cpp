// The key-value commands against a real Secret Service (gnome-keyring), as
// scripts/with-desktop-session.sh provides it.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/kv_commands.h"

// POSIX leaves this declaration to the program. run() walks the array to build the child's
// environment and does not change it.
extern char** environ;

namespace lyrvan {
namespace {

using Json = nlohmann::ordered_json;

// Runs argv with `input` on standard input and the environment changed by
// `env_edit`; answers standard output.
std::string run(std::vector<std::string> argv, const std::string& input = "",
                std::vector<std::string> unset = {}, std::vector<std::string> set = {}) {
    // Index 0 of a pipe is the read end and 1 the write end: in_pipe carries input to the child,
    // out_pipe its output back.
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return "pipe failed";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    // The child must not keep the write end of its own standard input, or it would wait for an end
    // of input that cannot come.
    posix_spawn_file_actions_addclose(&fa, in_pipe[1]);
    posix_spawn_file_actions_addclose(&fa, out_pipe[0]);

    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // The name is the text before the first '='. An entry without one is compared whole,
        // because substr with npos takes everything.
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto& u : unset) drop |= name == u;
        // A variable about to be set is first dropped from the inherited ones, so the child sees a
        // single definition.
        for (const auto& s : set) drop |= name == s.substr(0, s.find('='));
        if (!drop) env_store.push_back(entry);
    }
    for (const auto& s : set) env_store.push_back(s);
    // envp and args hold pointers into the strings, so they are filled only after env_store has
    // its last entry; a later push_back could move the strings.
    std::vector<char*> envp, args;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid;
    // posix_spawnp looks args[0] up on PATH and returns the error number itself, 0 meaning
    // success.
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(in_pipe[0]);
    // The read loop below ends only when no write end of out_pipe is open, so the parent gives up
    // its copy before reading.
    close(out_pipe[1]);
    if (rc != 0) return "spawn failed";
    // All input goes out before any output is read, so it has to be small enough for the pipe to
    // take. Closing the pipe afterwards marks the end of input, also when there was none.
    if (!input.empty()) (void)!write(in_pipe[1], input.data(), input.size());
    close(in_pipe[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(out_pipe[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(out_pipe[0]);
    int status;
    // Reaps the child. The exit status stays here, so callers judge by the output alone.
    waitpid(pid, &status, 0);
    return out;
}

class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no key is touched outside the
        // prepared session.
        if (!std::getenv("LYRVAN_SESSION_INNER")) {
            GTEST_SKIP() << "needs scripts/with-desktop-session.sh (D-Bus session and gnome-keyring)";
        }
    }
    CredentialStore& store = platform_credential_store();
};

TEST_F(Keyring, RoundTripsAsTheCommandsPromise) {
    const std::string key = "test.roundtrip";
    // Clears anything an interrupted run left behind in the keyring, which outlives the test
    // process.
    ASSERT_EQ(kv_delete(store, key).value(), Json(nullptr));
    EXPECT_EQ(kv_get(store, key).value(), Json(nullptr)) << "missing is null";
    EXPECT_EQ(kv_delete(store, key).value(), Json(nullptr)) << "deleting a missing key succeeds";

    ASSERT_EQ(kv_set(store, key, "first").value(), Json(nullptr));
    ASSERT_EQ(kv_set(store, key, "second").value(), Json(nullptr));
    EXPECT_EQ(kv_get(store, key).value(), Json("second"));
    // Outside tools find it under its target name, once.
    EXPECT_EQ(run({"secret-tool", "lookup", "target", key + ".io.lyrvan.desktop"}), "second");
    // The same item must also be found by its service and user attributes.
    EXPECT_EQ(run({"secret-tool", "lookup", "service", "io.lyrvan.desktop", "user", key}), "second");

    ASSERT_TRUE(kv_set(store, key, "").ok());
    const auto empty = kv_get(store, key);
    ASSERT_TRUE(empty.ok()) << empty.error();
    // An empty string and null are different Json types, so this fails if the store turns "" into
    // a missing key.
    EXPECT_EQ(empty.value(), Json("")) << "an empty value is not a missing one";

    // The explicit length 4 keeps both NULs; without it the string would end after "a".
    const std::string with_nul("a\0b\0", 4);
    ASSERT_TRUE(kv_set(store, key, with_nul).ok());
    EXPECT_EQ(kv_get(store, key).value(), Json(with_nul));

    ASSERT_TRUE(kv_delete(store, key).ok());
    EXPECT_EQ(kv_get(store, key).value(), Json(nullptr));
}

TEST_F(Keyring, LabelNamesTheKeyNeverTheValue) {
    const std::string key = "test.label";
    ASSERT_TRUE(kv_set(store, key, "s3cret-value").ok());
    const std::string listing = run({"secret-tool", "search", "--all", "target", key + ".io.lyrvan.desktop"});
    EXPECT_NE(listing.find("label = " + key + ".io.lyrvan.desktop"), std::string::npos) << listing;
    // secret-tool prints the secret itself as "secret = …"; only that line may hold it.
    std::size_t count = 0;
    // Moving on by one after each hit finds every occurrence. A label or attribute that held the
    // value would raise the count to 2.
    for (std::size_t at = 0; (at = listing.find("s3cret-value", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << listing;
    ASSERT_TRUE(kv_delete(store, key).ok());
}

TEST_F(Keyring, ItemPlantedByAnotherProgram) {
    const std::string key = "test.planted", target = key + ".io.lyrvan.desktop";
    // Not UTF-8: a lone continuation byte and a surrogate's encoding.
    run({"secret-tool", "store", "--label=planted", "target", target}, "ok\x80\xed\xa0\x80");
    const auto got = kv_get(store, key);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "Data is not UTF-8 encoded");

    // A write replaces it: afterwards exactly one item has the target.
    ASSERT_TRUE(kv_set(store, key, "mine").ok());
    EXPECT_EQ(kv_get(store, key).value(), Json("mine"));
    const std::string listing = run({"secret-tool", "search", "--all", "target", target});
    std::size_t items = 0;
    // Each "[/" is counted as the start of one item; a planted item left beside the new one would
    // give 2.
    for (std::size_t at = 0; (at = listing.find("[/", at)) != std::string::npos; ++at) ++items;
    EXPECT_EQ(items, 1u) << listing;
    ASSERT_TRUE(kv_delete(store, key).ok());
}

// D-Bus cannot carry a NUL: such a key is refused rather than stored under
// the record of its prefix.
TEST_F(Keyring, KeyWithNulIsRefused) {
    // 13 is 8 for "test.nul", 1 for the NUL and 4 for "tail".
    const std::string key("test.nul\0tail", 13);
    ASSERT_TRUE(kv_set(store, "test.nul", "prefix").ok());
    // The list is built before the loop starts, so set, get and delete have all run, in that
    // order, by the first check.
    for (const auto& r : {kv_set(store, key, "v"), kv_get(store, key), kv_delete(store, key)}) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Platform secure storage failure: the key contains a NUL character");
    }
    // Had the key been cut at its NUL, the set would have written "v" here and the delete removed
    // the record.
    EXPECT_EQ(kv_get(store, "test.nul").value(), Json("prefix"));
    ASSERT_TRUE(kv_delete(store, "test.nul").ok());
}

TEST_F(Keyring, NoSessionBusIsAnAccessError) {
    // A writable array, since mkdtemp puts the chosen name over the X characters.
    char runtime[] = "/tmp/lyrvan-nobus-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    for (const char* cmd : {"get", "set", "delete"}) {
        // With the bus address gone and the runtime directory new and empty, the probe finds no
        // session bus; DISPLAY goes too because D-Bus can start a bus through X11.
        const std::string out = run({KV_PROBE, cmd, "k", "v"}, "", {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY"},
                                    {std::string("XDG_RUNTIME_DIR=") + runtime});
        // rfind from position 0 can match only at the start, so this is a prefix test that leaves
        // the rest of the message free.
        EXPECT_EQ(out.rfind("error Couldn't access platform secure storage: ", 0), 0u) << cmd << ": " << out;
    }
    rmdir(runtime);
}

}  // namespace
}  // namespace lyrvan
