// POSIX implementation of the whole-file read and the temporary-file-and-rename write.
#include "mesh/file_io.h"
#include "mesh/state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <climits>
#include <algorithm>
#include <vector>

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
        ssize_t n = writev(fd, iov.data() + first, static_cast<int>(std::min<size_t>(iov.size() - first, size_t{64})));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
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

FileData read_whole_file(const char* path) {
    FileData out;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.status = FileStatus::failure(reason("cannot open", path));
        return out;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        out.status = FileStatus::failure(reason("cannot read", path));
        return out;
    }
    if (st.st_size > 0) out.bytes.reserve(static_cast<size_t>(st.st_size));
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
        out.bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

FileStatus write_file_atomically(const std::string& path, std::initializer_list<std::string_view> parts) {
    std::string temp = path + ".partial-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return FileStatus::failure(reason("cannot write", path));
    fchmod(fd, creation_mode());
    bool ok = write_all(fd, parts);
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
        return FileStatus::failure(reason("cannot write", path));
    }
    return FileStatus::success();
}

FileStatus write_file_atomically_in_pieces(const std::string& path, const std::function<std::string_view()>& next) {
    std::string temp = path + ".partial-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return FileStatus::failure(reason("cannot write", path));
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
        return FileStatus::failure(reason("cannot write", path));
    }
    return FileStatus::success();
}
