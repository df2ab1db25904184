/*
 * Starts a program with posix_spawn, polls it without blocking and kills it on demand. A positive
 * pid_ means a child that has not been reaped yet. Whichever path reaps it sets pid_ back to -1,
 * so a number the system may since have given to another process is not signalled or waited for.
 */
#include "platform/engine/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bf {

ChildProcess::~ChildProcess() { kill(); }

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        // The child held so far would be lost without this. Clearing the source's pid_ below keeps
        // its destructor from killing the child just taken over.
        kill();
        pid_ = o.pid_;
        code_ = o.code_;
        o.pid_ = -1;
    }
    return *this;
}

bool ChildProcess::start(const std::vector<std::string>& argv, std::string& error) {
    // An earlier child ends here even if the new start then fails.
    kill();
    if (argv.empty()) {
        error = "no program";
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The list must end in a null pointer. The others point into argv's strings, which have to
    // live until the spawn returns.
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The error comes back as the result, not in errno. PATH is not searched, so args[0] must be a
    // path.
    int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    code_ = -1;
    return true;
}

bool ChildProcess::finished() {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    // A child ended by a signal has no exit code and gets -1. If waitpid itself fails, the -1 set
    // by start() remains and the child counts as ended.
    if (r == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return true;
}

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Waits for the killed child so that no zombie is left, and tries again when a signal
    // interrupts the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    code_ = -1;
}

std::string ChildProcess::selfPath() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length; failure
    // gives an empty string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace bf
