// Opening an address through the launcher, and what the caller is told: a
// launcher that is missing or fails is an error, not a silent success.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "framework/shell_open.h"

namespace {

using lyrvan::Status;

// A folder that stands in for PATH, holding an `xdg-open` with the given body (none when empty).
struct Launcher {
    std::string dir;
    std::string saved_path;
    explicit Launcher(const std::string& body) {
        gchar* d = g_dir_make_tmp("lyrvan-open-XXXXXX", nullptr);
        dir = d;
        g_free(d);
        if (!body.empty()) {
            const std::string file = dir + "/xdg-open";
            std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
            g_chmod(file.c_str(), 0755);
        }
        const char* p = std::getenv("PATH");
        saved_path = p ? p : "";
        // The launcher is looked up on PATH; the shell it runs in is found by its absolute path.
        setenv("PATH", dir.c_str(), 1);
    }
    ~Launcher() {
        setenv("PATH", saved_path.c_str(), 1);
        const std::string file = dir + "/xdg-open";
        g_remove(file.c_str());
        g_rmdir(dir.c_str());
    }
};

Status open_and_wait(const std::string& address, unsigned grace_ms = 3000) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<Status> got;
    lyrvan::fw::open_with_default_app_reporting(address, [&](Status st) {
        got = std::move(st);
        g_main_loop_quit(loop);
    }, grace_ms);
    if (!got) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return *got;
}

struct Case {
    const char* name;
    const char* launcher;  // body of the fake xdg-open; empty: none on PATH
    const char* error;     // expected error text, or nullptr for success
};

TEST(ShellOpen, TellsHowTheLauncherEnded) {
    const Case cases[] = {
        {"a launcher that opened it", "exit 0", nullptr},
        {"no browser or handler set up", "exit 3",
         "could not open the address: no program to open it is set up (xdg-open ended with status 3)"},
        {"a handler that failed", "exit 4",
         "could not open the address: the program that opens it failed (xdg-open ended with status 4)"},
        {"any other failure", "exit 1", "could not open the address: the launcher failed (xdg-open ended with status 1)"},
        {"a launcher still waiting for the browser it started", "exec /bin/sleep 5", nullptr},
    };
    for (const auto& c : cases) {
        Launcher launcher(c.launcher);
        // A launcher that ends on its own is answered by its exit, however
        // slow a loaded machine starts it; only the one that keeps running
        // waits out a short grace.
        const unsigned grace_ms = c.error || std::string(c.launcher) == "exit 0" ? 30000 : 300;
        Status st = open_and_wait("https://example.com/sign-in?x=1", grace_ms);
        if (c.error) {
            ASSERT_FALSE(st) << c.name;
            EXPECT_EQ(st.error(), c.error) << c.name;
        } else {
            EXPECT_TRUE(st) << c.name << ": " << (st ? "" : st.error());
        }
    }
}

TEST(ShellOpen, AMissingLauncherIsAnError) {
    Launcher none("");
    Status st = open_and_wait("https://example.com/");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().rfind("could not open the address: the launcher xdg-open could not be started (", 0), 0u)
        << st.error();
}

TEST(ShellOpen, RefusesOtherAddressesWithoutStartingAnything) {
    Launcher launcher("touch \"$(dirname \"$0\")/ran\"; exit 0");
    Status st = open_and_wait("file:///etc/passwd");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), lyrvan::fw::refused_address_text("file:///etc/passwd"));
    EXPECT_FALSE(g_file_test((launcher.dir + "/ran").c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace
