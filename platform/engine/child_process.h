#pragma once
// A child process of our own (simulations run beside the game so that
// nothing of the game's process is shared and the frame never waits).
// Its output goes nowhere; it is polled, never waited for, and killed and
// reaped when dropped.
#include <string>
#include <sys/types.h>
#include <vector>

namespace bf {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_), code_(o.code_) { o.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. False (and `error` set) if it cannot start.
    bool start(const std::vector<std::string>& argv, std::string& error);
    // Non-blocking: true once it has ended; then exitCode() holds its code
    // (-1 when it was killed or crashed).
    bool finished();
    int exitCode() const { return code_; }
    bool running() const { return pid_ > 0; }
    void kill();

    // The running program's own path (for starting copies of it).
    static std::string selfPath();

private:
    pid_t pid_ = -1;
    int code_ = -1;
};

}  // namespace bf
