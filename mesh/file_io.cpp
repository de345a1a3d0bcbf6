// POSIX implementation of the whole-file read and the temporary-file-and-rename write.
#include "mesh/file_io.h"
#include "mesh/state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <climits>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// Reads files whole into memory and replaces files through a temporary sibling, turning errno into
// a message that names the path. Because later system calls can overwrite errno, each failure is
// recorded before cleanup or restored after it. The creation mode is cached here for the whole
// process, with 0 meaning not yet read.
unsigned g_file_creation_mode = 0;

namespace {

std::string reason(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Files are created as fopen would create them: 0666 less the process umask. The umask
// can only be read by setting it, so it is read once, at the first write.
mode_t creation_mode() {
    if (g_file_creation_mode == 0) {
        const mode_t mask = umask(022);
        umask(mask);
        // A umask of 022 gives 0644.
        g_file_creation_mode = 0666 & ~mask;
    }
    return static_cast<mode_t>(g_file_creation_mode);
}

bool write_all(int fd, std::initializer_list<std::string_view> parts) {
    std::vector<iovec> iov;
    for (std::string_view p : parts)
        if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
    size_t first = 0;
    while (first < iov.size()) {
        // At most 64 parts go into one call, and the outer loop sends the rest.
        ssize_t n = writev(fd, iov.data() + first, static_cast<int>(std::min<size_t>(iov.size() - first, size_t{64})));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write can end inside a part: with parts of 10 and 20 bytes and 15 written, the
        // first is skipped and the second resumes at byte 5 with 15 left.
        size_t done = static_cast<size_t>(n);
        while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
        if (first < iov.size()) {
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    return true;
}

}  // namespace

std::string too_large_to_read(const std::string& path, double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, ": too large to read (%.0f MB needed)", std::ceil(bytes / (1024.0 * 1024.0)));
    return path + text;
}

namespace {

const char* kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// A file's size in tenths of a megabyte, rounded up, so that one byte over a limit of
// whole megabytes never reads as the limit itself.
std::string megabytes_up(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", std::ceil(bytes / 104857.6) / 10.0);
    return text;
}

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1048576.0);
    return text;
}

}  // namespace

FileStatus open_regular_file(const char* path, size_t maxBytes, const char* kind, int* fd, size_t* size) {
    *fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) return FileStatus::failure(reason("cannot open", path));
    struct stat st {};
    std::string refusal;
    if (fstat(*fd, &st) != 0) refusal = reason("cannot read", path);
    else if (!S_ISREG(st.st_mode)) refusal = std::string(path) + " is not a regular file (" + kind_of_file(st.st_mode) + ")";
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        refusal = std::string(path) + " is " + megabytes_up(static_cast<double>(st.st_size)) + ", more than a " + kind +
                  " can be (" + megabytes(static_cast<double>(maxBytes)) + ")";
    if (!refusal.empty()) {
        close(*fd);
        *fd = -1;
        return FileStatus::failure(refusal);
    }
    const int flags = fcntl(*fd, F_GETFL);
    if (flags >= 0) fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = static_cast<size_t>(st.st_size);
    return FileStatus::success();
}

FileData read_whole_file(const char* path, size_t maxBytes, const char* kind) {
    FileData out;
    int fd = -1;
    size_t size = 0;
    out.status = open_regular_file(path, maxBytes, kind, &fd, &size);
    if (!out.status) return out;
    try {
        if (size > 0) out.bytes.reserve(size);
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.status = FileStatus::failure(reason("cannot read", path));
                out.bytes.clear();
                break;
            }
            if (n == 0) break;
            // A file that grows while it is read is still held to its kind's size.
            if (out.bytes.size() + static_cast<size_t>(n) > maxBytes) {
                out.status = FileStatus::failure(std::string(path) + " grew past what a " + kind + " can be (" +
                                                 megabytes(static_cast<double>(maxBytes)) + ") while it was read");
                out.bytes.clear();
                break;
            }
            out.bytes.append(buffer, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        out.bytes = std::string();
        out.status = FileStatus::failure(too_large_to_read(path, static_cast<double>(size)));
    }
    close(fd);
    return out;
}

namespace {

// A save through a symbolic link goes to the file the link names: the temporary file is
// made beside that file and renamed over it, so the link stays a link. Links of links
// are followed; a relative target is taken from the link's own folder.
bool resolve_links(const std::string& path, std::string* target) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(p.c_str(), link.data(), link.size());
        if (n < 0) return false;
        link.resize(static_cast<size_t>(n));
        if (std::filesystem::path(link).is_relative()) link = std::filesystem::path(p).remove_filename().string() + link;
        p = link;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

FileStatus write_file_atomically_in_pieces(const std::string& named, const std::function<std::string_view()>& next) {
    std::string path;
    if (!resolve_links(named, &path)) return FileStatus::failure(reason("cannot write", named));
    std::string temp = path + ".partial-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return FileStatus::failure(reason("cannot write", named));
    fchmod(fd, creation_mode());
    bool ok = true;
    for (std::string_view piece = next(); ok && !piece.empty(); piece = next()) ok = write_all(fd, {piece});
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = savedErrno;
        return FileStatus::failure(reason("cannot write", named));
    }
    return FileStatus::success();
}

FileStatus write_file_atomically(const std::string& named, std::initializer_list<std::string_view> parts) {
    // An empty part would end the pieces early: those are left out.
    auto part = parts.begin();
    return write_file_atomically_in_pieces(named, [&]() -> std::string_view {
        while (part != parts.end() && part->empty()) ++part;
        return part == parts.end() ? std::string_view{} : *part++;
    });
}
