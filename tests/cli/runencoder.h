// Runs the built tavimo-encode binary (or another program) in a child process:
// the helpers that the batch encoder's tests share.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#ifndef TAVIMO_ENCODE_PATH
#error "TAVIMO_ENCODE_PATH must name the tavimo-encode binary"
#endif

// POSIX leaves this declaration to the program; RunProgram passes it on so that the child inherits
// the caller's environment.
extern char** environ;

namespace tavimo_test {

struct RunResult {
    // Stays -1 when posix_spawn reports an error, so no child exit code (0 to 255) can be mistaken
    // for it.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline const std::string& ScratchDir() {
    // Made once per process, on first use, and shared by every later call.
    static const std::string dir = [] {
        std::string pattern = ::testing::TempDir() + "tavimo-cli-XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, hence the writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return dir;
}

// Runs program (a path) with args, feeding input on standard input.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            std::string_view input = {}) {
    // The names are fixed, so each run overwrites the last one's files and runs must not overlap.
    // Using files instead of pipes means a child with much output cannot block on a full pipe.
    const std::string in = ScratchDir() + "/stdin", out = ScratchDir() + "/stdout",
                      err = ScratchDir() + "/stderr";
    WriteFile(in, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // Filled only once argvStrings is complete, since growing that vector could move the strings
    // and leave these pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        // A child killed by a signal gets 128 plus its number, as in a shell: SIGKILL (9) gives
        // 137.
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

// Runs tavimo-encode with args, feeding input on standard input.
inline RunResult RunEncoder(const std::vector<std::string>& args, std::string_view input = {}) {
    return RunProgram(TAVIMO_ENCODE_PATH, args, input);
}

} // namespace tavimo_test
