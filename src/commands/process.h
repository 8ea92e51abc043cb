// Running an outside program by name (looked up on PATH) with an argument
// vector, never through a shell, and waiting for its end.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "commands/cancelled.h"
#include "framework/result.h"

namespace lyrvan {

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = -1;
    bool success() const { return exited && code == 0; }
};

enum class ChildStreams {
    inherit,  // the child shares this program's standard streams
    discard,  // no standard input; output and errors dropped
};

// Fails with the system's message when the program cannot be started. The
// child runs in a process group of its own; when STOP is asked for while it
// runs, the whole group is killed and the run fails with kCancelledText.
Result<ExitStatus> run_program(const std::string& program, const std::vector<std::string>& args, ChildStreams streams,
                               std::stop_token stop = {});

}  // namespace lyrvan
