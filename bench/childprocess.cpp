/*
 * Starts a program with posix_spawnp, waits for it with wait4 and turns the result into an exit
 * status and a sum of CPU seconds. The folder class makes its directory on construction and runs
 * rm -rf on it through the same routine at the end. No shell comes between, so spaces in an
 * argument need no quoting.
 */
#include "childprocess.h"

#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace tavimo::bench {

int RunQuietly(std::vector<std::string>& args, double& cpuSeconds) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Added, not assigned, so a caller's loop totals its runs.
        cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

OutputFolder::OutputFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp fills in the X's in place, so dir_ is copied only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    dir_ = pattern;
}

OutputFolder::~OutputFolder() {
    std::vector<std::string> args{"rm", "-rf", dir_};
    double cpu = 0;
    RunQuietly(args, cpu);
}

} // namespace tavimo::bench
