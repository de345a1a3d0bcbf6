// Programs run to their end for the tests and the sample tools: a shell command line
// (run_command), or a program with its arguments passed as they are, no shell between
// (run_program), for arguments and input that come from outside.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

struct CommandRun {
    int status = -1;     // the exit status; -1 when it did not start or did not exit
    std::string output;  // standard output and standard error together, or standard output alone
    std::string errors;  // run_program: standard error, kept apart from the output
};

inline CommandRun run_command(const std::string& command, bool standardOutputOnly = false) {
    CommandRun run;
    FILE* pipe = popen((command + (standardOutputOnly ? " 2>/dev/null" : " 2>&1")).c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

namespace run_command_detail {

// An anonymous file holding `bytes`, read from its start; -1 when it cannot be made.
inline int memory_file(const char* name, const std::string& bytes) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

inline std::string read_all(int fd) {
    std::string out;
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace run_command_detail

// args[0] is found on the PATH; `input` is the program's standard input. A program that
// cannot be started gives status 127 and the reason in `errors`.
inline CommandRun run_program(const std::vector<std::string>& args, const std::string& input = "") {
    using namespace run_command_detail;
    CommandRun run;
    const int in = memory_file("run-program-input", input), err = memory_file("run-program-errors", "");
    int out[2] = {-1, -1};
    if (args.empty() || in < 0 || err < 0 || pipe2(out, O_CLOEXEC) != 0) {
        run.errors = std::string("cannot start a program: ") + std::strerror(errno);
        for (int fd : {in, err, out[0], out[1]})
            if (fd >= 0) close(fd);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err);
        run.status = 127;
        run.errors = args[0] + " cannot be run: " + std::strerror(spawned);
        return run;
    }
    run.output = read_all(out[0]);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    lseek(err, 0, SEEK_SET);
    run.errors = read_all(err);
    close(err);
    return run;
}
