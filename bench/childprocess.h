// Running a program as a child process, for the benchmarks that time whole
// commands.
#pragma once

#include <string>
#include <vector>

namespace tavimo::bench {

// Runs args (the program, looked up on the PATH, and its arguments) with
// standard output and standard error on /dev/null. Returns the exit status (-1
// when it cannot be started or did not exit) and adds the child's user and
// system time to cpuSeconds.
int RunQuietly(std::vector<std::string>& args, double& cpuSeconds);

// A temporary folder ($TMPDIR, else /tmp) for the files a benchmark writes,
// removed with everything in it when the object goes.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& prefix);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

} // namespace tavimo::bench
