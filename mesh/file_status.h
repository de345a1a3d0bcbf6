// Result of a reader or writer: the editor keeps its quiet status-line behaviour,
// while the batch tool and the tests can say exactly what went wrong and where.
#pragma once

#include <string>
#include <utility>

struct FileStatus {
    bool ok = true;
    std::string message;  // empty when ok; otherwise names the file and the reason

    static FileStatus success() { return {}; }
    static FileStatus failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};
