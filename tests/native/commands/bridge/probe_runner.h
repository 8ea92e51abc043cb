// Starts the command probe program (probe_main.cpp) with a fresh set of XDG
// folders, so no other running copy of the program is found, and answers
// what it wrote to standard error (its page's console lines among it).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace lyrvan::testing {

// The status stays -1 when the program could not be started, so check it with WIFEXITED before
// reading an exit code.
struct ProbeRun {
    std::string out;  // standard error
    int status = -1;  // as waitpid reports it
};

// Each entry of extra is a whole NAME=value string, added after the inherited environment. The
// call blocks until the program has ended.
inline ProbeRun run_probe_full(const std::string& exe, const std::vector<std::string>& extra) {
    char templ[] = "/tmp/lyrvan-probe-XXXXXX";
    const std::filesystem::path root = mkdtemp(templ);
    for (const char* d : {"home", "data", "cache", "config", "runtime"}) std::filesystem::create_directories(root / d);
    // The XDG base directory specification requires the runtime folder to be accessible to its
    // owner alone.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited values are dropped first, so the names set below do not appear twice.
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_")) env.push_back(entry);
    }
    for (const auto& [name, dir] : std::vector<std::pair<std::string, std::string>>{
             {"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
             {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"}}) {
        env.push_back(name + "=" + (root / dir).native());
    }
    for (const auto& e : extra) env.push_back(e);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change until the spawn is done.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int err[2];
    if (pipe(err) != 0) return {"pipe failed", -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    std::string program = exe;
    char* argv[] = {program.data(), nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's copy of the write end must go before reading, or read would never report the
    // end of the output.
    close(err[1]);
    ProbeRun run;
    if (rc == 0) {
        char buf[4096];
        // Reading comes before waitpid because a program that fills the pipe would block and never
        // exit.
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<std::size_t>(n));
        waitpid(pid, &run.status, 0);
    }
    close(err[0]);
    std::filesystem::remove_all(root);
    return run;
}

inline std::string run_probe(const std::string& exe, const std::vector<std::string>& extra) {
    return run_probe_full(exe, extra).out;
}

}  // namespace lyrvan::testing
