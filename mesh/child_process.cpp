// posix_spawnp implementation of mesh/child_process.h: the input in an anonymous file,
// the output through a pipe read to its end, the errors in an anonymous file (read once
// the program has exited, so that neither stream can fill and stall it).
#include "mesh/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// An anonymous file holding `bytes`, read from its start; -1 when it cannot be made.
int memory_file(const char* name, const std::string& bytes) {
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

std::string read_all(int fd) {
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

}  // namespace

ProgramRun run_child(const std::vector<std::string>& args, const std::string& input) {
    ProgramRun run;
    const int in = memory_file("program-input", input), err = memory_file("program-errors", "");
    int out[2] = {-1, -1};
    if (args.empty() || in < 0 || err < 0 || pipe2(out, O_CLOEXEC) != 0) {
        run.noPipes = true;
        run.startError = args.empty() ? EINVAL : errno;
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
        run.startError = spawned;
        return run;
    }
    run.started = true;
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
