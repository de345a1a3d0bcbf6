// minihost: reading regular files without blocking and the safe whole-file write.
// Standard library and POSIX only.
#include "minihost/host_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens, reads and replaces whole files, handing failures back as text. read_file builds on
// open_regular_file, which checks the file type on the descriptor it has just opened.
// write_file_replacing asks write_target where the links lead, fills a temporary file there and
// renames it over the target. The reason text is built from errno, so it must be made, or errno
// saved, before a later call such as close can change it.
std::string reason(const std::string& path, const char* what) {
    return path + ": " + what + " (" + std::strerror(errno) + ")";
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return nullptr;
}

// The folder part of `path` with its last '/', "" for a name without one.
std::string folder_of(const std::string& path) { return std::filesystem::path(path).remove_filename().string(); }

// Files are created as fopen would create them: 0666 less the umask (which can only be
// read by setting it).
mode_t creation_mode() {
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

int open_regular_file(const std::string& path, size_t* size, std::string* error) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one, before fstat could
    // tell what it is.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = reason(path, "cannot open");
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *error = reason(path, "cannot open");
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        const char* kind = kind_of(st.st_mode);
        *error = path + ": " + (kind ? std::string("is ") + kind + ", not a regular file" : "not a regular file");
        close(fd);
        return -1;
    }
    *size = static_cast<size_t>(st.st_size);
    return fd;
}

std::string too_large_to_read(const std::string& path, size_t bytesNeeded) {
    // Dividing before rounding up cannot overflow, as adding 999999 first could: 1500000 bytes
    // give 1 + 1 = 2 MB.
    const size_t mb = bytesNeeded / 1000000 + (bytesNeeded % 1000000 ? 1 : 0);
    return path + ": too large to read (" + std::to_string(mb) + " MB needed)";
}

bool read_file(const std::string& path, std::string* bytes, std::string* error) {
    size_t size = 0;
    const int fd = open_regular_file(path, &size, error);
    if (fd < 0) return false;
    bytes->clear();
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc&) {
        close(fd);
        *error = too_large_to_read(path, size);
        return false;
    }
    size_t got = 0;
    // One read may return less than was asked for, so the loop goes on from got; a call
    // interrupted by a signal is repeated.
    while (got < size) {
        const ssize_t n = read(fd, bytes->data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = reason(path, "cannot read");
            close(fd);
            return false;
        }
        if (n == 0) break;  // the file shrank while it was read
        got += static_cast<size_t>(n);
    }
    // Drops the zero bytes left at the end when the file turned out shorter than its size said.
    bytes->resize(got);
    close(fd);
    return true;
}

bool write_target(const std::string& path, std::string* target, std::string* error) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A name that lstat cannot find ends the chain too, so a new file or a dangling link gives
        // a usable target.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0) {
            *error = reason(path, "cannot write");
            return false;
        }
        link[n] = '\0';
        // A relative link counts from the folder of the link itself: "out/a.obj" leading to
        // "b.obj" gives "out/b.obj".
        at = link[0] == '/' ? std::string(link) : folder_of(at) + link;
    }
    // No system call failed here, so errno is set by hand for reason to describe.
    errno = ELOOP;
    *error = reason(path, "cannot write");
    return false;
}

std::string write_file_replacing(const std::string& path, const std::string& bytes) {
    std::string target;
    std::string error;
    if (!write_target(path, &target, &error)) return error;
    // In the target's own folder, so that the rename stays within one file system and replaces the
    // old file in one step.
    std::string temp = target + ".partial-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return reason(path, "cannot write");
    // mkstemp creates the file with mode 0600, which the rename would otherwise carry over to the
    // target.
    fchmod(fd, creation_mode());
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    int saved = errno;
    // Some file systems report a failed write at close, so its result counts; an earlier error
    // keeps its own errno.
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        // unlink may have changed errno, and the message must give the first failure.
        errno = saved;
        return reason(path, "cannot write");
    }
    return "";
}
