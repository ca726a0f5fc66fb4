/*
 * Runs a program with its three standard streams on pipes and collects what it writes, all under
 * one deadline. A single poll loop feeds the input and drains both outputs, because waiting on one
 * pipe while the program is blocked on another would stall both sides. Once the outputs close, the
 * exit is awaited for the time left; when the deadline passes, the whole process group is killed
 * and the child reaped.
 */
#include "platform/process/ZkProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

// The two ends of a pipe, closed when the holder goes.
struct Pipe {
    int fd[2] = {-1, -1};
    // Close-on-exec keeps the original ends out of the program. Otherwise it would hold the write
    // end of its own input and never see that input end.
    bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
    void close(int end) {
        if (fd[end] >= 0) ::close(fd[end]);
        // The -1 makes a second close harmless and makes poll skip the entry.
        fd[end] = -1;
    }
    ~Pipe() {
        close(0);
        close(1);
    }
};

long long nowMillis() {
    // The monotonic clock keeps a change of the system time from moving the deadline.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Writes to a child that may have gone already: a broken pipe must not raise
// SIGPIPE in this process, so the signal is blocked for the write and a
// pending one is taken back.
ssize_t writeQuietly(int fd, const char* data, size_t size) {
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EPIPE) {
        const timespec none{};
        // The zero time-out takes only a signal already pending. This must come before the old
        // mask returns, which could deliver it.
        sigtimedwait(&pipeOnly, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    // Follows the shell's convention: a program ended by signal 9 gives 137, while a plain exit
    // with 3 gives 3.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return ZkProcess::kCannotStart;
}

}  // namespace

int ZkProcess::system(const std::vector<std::string>& argv, const std::string& input, std::string& output,
                      std::string* errorOutput, int timeoutMs) {
    output.clear();
    if (errorOutput != nullptr) errorOutput->clear();
    if (argv.empty()) return kCannotStart;
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) return kCannotStart;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a time-out ends whatever the program started.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, so the program gets the default back whatever
    // this process has set.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The program's ends must be closed here: its outputs report their end only when no write end
    // is left open.
    in.close(0);
    out.close(1);
    err.close(1);
    if (spawned != 0) return kCannotStart;

    // Input larger than the pipe must not block the loop; a write takes what fits and inputSent
    // marks where to go on.
    fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
    size_t inputSent = 0;
    if (input.empty()) in.close(1);
    std::string errors;
    // A timeoutMs of 0 or less has run out by the first check below, so the program is killed at
    // once.
    const long long deadline = nowMillis() + (timeoutMs > 0 ? timeoutMs : 0);
    bool timedOut = false;
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        const long long left = deadline - nowMillis();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
        const int ready = poll(fds, 3, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (fds[2].revents != 0) {
            const ssize_t written = (fds[2].revents & POLLOUT)
                                        ? writeQuietly(in.fd[1], input.data() + inputSent, input.size() - inputSent)
                                        : -1;
            if (written > 0) inputSent += static_cast<size_t>(written);
            if (written < 0 && errno == EAGAIN) continue;
            // Closing after the last byte tells the program that its input has ended. A failure
            // that gets here drops the remaining input, while the outputs are still read.
            if (written <= 0 || inputSent == input.size()) in.close(1);
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            // A hang-up leads here as well: bytes left in the pipe are read first, and only a read
            // of 0 or an error closes the end.
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? output : errors).append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                (i == 0 ? out : err).close(0);
            }
        }
    }
    // The program may also outlive its closed outputs: it still gets only the time left.
    int waitStatus = 0;
    while (!timedOut) {
        // WNOHANG returns at once, so the deadline can be checked between tries.
        const pid_t ended = waitpid(pid, &waitStatus, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (nowMillis() >= deadline) timedOut = true;
        else usleep(2000);
    }
    if (timedOut) {
        // The negative pid addresses the group, whose id equals the child's pid because it was
        // spawned with group 0. The wait below then reaps the child.
        kill(-pid, SIGKILL);
        while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
    }
    // Text gathered before a time-out is handed over too, as output was filled directly in the
    // loop.
    if (errorOutput != nullptr) *errorOutput = std::move(errors);
    return timedOut ? kTimedOut : statusOf(waitStatus);
}
