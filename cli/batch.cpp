// The batch command. Workers are processes forked after the speech model is loaded (it is
// shared until a worker writes to it); each takes the next line from a counter in shared
// memory and reports one line of text per manifest line through a pipe, short enough to be
// written whole. A failed line never stops the others.
#include "cli/batch.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/avatar_commands.h"
#include "cli/cli_common.h"
#include "cli/exit_codes.h"
#include "cli/phonemes.h"
#include "mesh/file_io.h"
#include "tools/autokey_text.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] manifest

// The fields of one CSV record starting at `pos`; a quoted field may hold commas, quotes
// written twice and line breaks. Advances `pos` and `lineNo` past the record.
std::vector<std::string> csv_record(const std::string& text, size_t* pos, int* lineNo) {
    // Starting with one empty field means that an empty line yields exactly one empty field, by
    // which read_manifest knows a blank line.
    std::vector<std::string> fields(1);
    bool quoted = false;
    size_t i = *pos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, two quotes stand for one and the second is skipped: "a ""b""" gives a
            // "b". A single quote ends the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++*lineNo;
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++i;
            break;
        } else if (c != '\r') {
            // A carriage return outside quotes is dropped, so files with CRLF line ends read the
            // same; inside quotes it is kept.
            fields.back() += c;
        }
    }
    // Counts the line that ends the record, also when the file ends without a line break.
    ++*lineNo;
    *pos = i;
    return fields;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    // A text of blanks alone has no first character to start from and becomes empty. For "  a b "
    // the first is at 2 and the last at 4, so 3 characters are kept.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

// The whole manifest is checked before any line is keyed: the first bad line refuses all of it,
// with its line number in *error. *out may then already hold the lines before it.
bool read_manifest(const std::string& path, std::vector<ManifestLine>* out, std::string* error) {
    out->clear();
    const FileData file = read_whole_file(path.c_str());
    if (!file.status) {
        *error = file.status.message;
        return false;
    }
    // CSV text holds no zero bytes; a file saved as UTF-16 does and is refused here instead of
    // failing on its header.
    if (file.bytes.find('\0') != std::string::npos) {
        *error = path + " is no CSV text";
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    // Relative paths count from the manifest's folder, not from the current one: "../a.wav" in
    // /work/en/list.csv becomes /work/a.wav. An empty path stays empty, so the check for a missing
    // audio or out still works.
    auto resolve = [&](const std::string& p) {
        if (p.empty() || fs::path(p).is_absolute()) return p;
        return (folder / p).lexically_normal().string();
    };
    // A UTF-8 byte order mark is skipped; left in, it would become part of the first column's name
    // and that column would not be found.
    size_t pos = file.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lineNo = 1;
    const std::vector<std::string> header = csv_record(file.bytes, &pos, &lineNo);
    std::map<std::string, size_t> column;
    // Columns are found by name, so their order is free and unknown ones do no harm. Of two with
    // the same name the later counts.
    for (size_t i = 0; i < header.size(); ++i) column[trim(header[i])] = i;
    for (const char* needed : {"audio", "text", "language", "out"})
        if (!column.count(needed)) {
            *error = path + " line 1: the header names no \"" + std::string(needed) +
                     "\" column (audio, text, language, out; optional model, fps)";
            return false;
        }
    while (pos < file.bytes.size()) {
        // Taken before the record is read, because csv_record moves lineNo past it.
        const int row = lineNo;
        const std::vector<std::string> f = csv_record(file.bytes, &pos, &lineNo);
        // Blank lines are skipped, but ",,," has four fields and is refused below for lacking its
        // audio.
        if (f.size() == 1 && trim(f[0]).empty()) continue;
        auto field = [&](const char* name) {
            const auto it = column.find(name);
            // A column the header lacks and a record too short to reach it both read as empty.
            return it != column.end() && it->second < f.size() ? trim(f[it->second]) : std::string();
        };
        ManifestLine line;
        line.row = row;
        line.audio = resolve(field("audio"));
        line.text = resolve(field("text"));
        line.language = field("language");
        line.out = resolve(field("out"));
        line.model = field("model").empty() ? std::string() : resolve(field("model"));
        line.fps = field("fps");
        const std::string where = path + " line " + std::to_string(row) + ": ";
        if (line.audio.empty() || line.out.empty()) {
            *error = where + "a line needs its audio and its out";
            return false;
        }
        if (!line.language.empty() && !is_language_code(line.language)) {
            *error = where + quoted_code(line.language) + " is no language code";
            return false;
        }
        // This call is a check alone: the text is stored, and line_rate turns it into a number
        // when the line is keyed.
        if (float fps = 0.0f; !line.fps.empty() && !scene_rate_of(line.fps, &fps)) {
            *error = where + "fps is 24, 25 or 30, not \"" + line.fps.substr(0, 20) + "\"";
            return false;
        }
        out->push_back(line);
    }
    return true;
}

// Reads "I/N". For "2/8" the slash is at 1, giving index 2 and count 8.
bool parse_shard(const std::string& text, int* index, int* count) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
    // Digits are required everywhere but at the first slash, so signs, blanks and a second slash
    // are refused.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != slash && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // At most six digits a side keeps std::stoi within the range of int, so it can't throw.
    if (slash > 6 || text.size() - slash - 1 > 6) return false;
    *index = std::stoi(text.substr(0, slash));
    *count = std::stoi(text.substr(slash + 1));
    // The index counts from 0: of three shards "0/3" to "2/3" are valid, while "3/3" and "0/0" are
    // not.
    return *count > 0 && *index < *count;
}

namespace {

// [SECTION] resuming

bool newer_than(const std::string& out, const std::string& input) {
    // Decides for --resume whether an output can be kept. A missing output says no, and so does an
    // input that can't be found: the line is then run and its error reported. An empty path, a
    // line without text, does not stand in the way.
    struct stat o {}, i {};
    if (stat(out.c_str(), &o) != 0) return false;
    if (input.empty()) return true;
    if (stat(input.c_str(), &i) != 0) return false;
    // Equal times do not count as newer, so in doubt the line is keyed again. The nanoseconds
    // decide within the same second.
    return o.st_mtim.tv_sec > i.st_mtim.tv_sec ||
           (o.st_mtim.tv_sec == i.st_mtim.tv_sec && o.st_mtim.tv_nsec > i.st_mtim.tv_nsec);
}

// The temporary files a stopped write of `out` left beside it ("OUT.partial-XXXXXX").
int remove_partial_files(const std::string& out) {
    const fs::path p(out);
    // An output given as a bare file name has no parent path; its folder is the current one.
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const std::string prefix = p.filename().string() + ".partial-";
    std::error_code ec;
    int removed = 0;
    // Errors go to ec instead of being thrown: a folder that can't be listed ends the loop, and
    // the run goes on.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Exactly six characters must follow the prefix, and it must be a regular file:
        // "a.glb.partial-x1Y2z3" is removed, "a.glb.partial-old" stays.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 && it->is_regular_file())
            removed += fs::remove(it->path(), ec) ? 1 : 0;
    }
    return removed;
}

// [SECTION] one line

struct LineResult {
    bool done = false;           // a worker reported it
    bool skipped = false;        // up to date, left as it was (--resume)
    int exit = 0;
    std::string method, language, error;
    size_t keys = 0;
    double seconds = 0.0;
};

// Fields of a result record: tabs and line breaks in the texts become blanks.
std::string field_text(std::string s, size_t most) {
    // The tab separates the fields of a record and the line break ends it, so neither may occur
    // within a text. The cut to a given length keeps the record short enough for one write to the
    // pipe.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s.size() > most ? s.substr(0, most) : s;
}

// A line's frame rate: its fps column (checked when the manifest was read), 30 when empty.
float line_rate(const ManifestLine& line) {
    float fps = 30.0f;
    scene_rate_of(line.fps, &fps);
    return fps;
}

// How a line that was keyed was keyed, for the report: another language without a text
// is a rough draft.
std::string method_text(const ManifestLine& line, int exit, const std::string& language, AutokeyMethod method) {
    // A failed line reports no method, whatever its outcome holds.
    if (exit != 0) return "";
    return language != "en" && line.text.empty() ? "rough draft" : autokey_method_short_name(method);
}

// A line whose output is an avatar (a .glb, the model column naming the avatar): lipsync's
// job on that avatar.
LineResult key_avatar_line(const ManifestLine& line) {
    LineResult r;
    const auto start = std::chrono::steady_clock::now();
    // Refused before anything is loaded, so the line costs no time and its seconds stay 0.
    if (line.model.empty()) {
        r.exit = kExitBadInput;
        r.error = "the model column names no avatar for " + line.out;
        return r;
    }
    // The manifest has no columns for the phoneme map, the target map, the cues or the scene;
    // these stay empty, and no cues or scene are written.
    LipsyncJob job;
    job.model = line.model;
    job.audio = line.audio;
    job.text = line.text;
    job.language = line.language;
    job.out = line.out;
    job.fps = line_rate(line);
    const LipsyncOutcome o = lipsync_line(job);
    r.exit = o.exit;
    r.error = o.error;
    r.language = o.language;
    r.method = method_text(line, o.exit, o.language, o.method);
    r.keys = o.keys;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

LineResult key_manifest_line(const ManifestLine& line) {
    // A .glb output without a model goes there too, to be refused with a reason that names the
    // column.
    if (!line.model.empty() || fs::path(line.out).extension() == ".glb") return key_avatar_line(line);
    LineResult r;
    const auto start = std::chrono::steady_clock::now();
    PhonemesJob job;
    job.audio = line.audio;
    job.text = line.text;
    job.language = line.language;
    job.out = line.out;
    job.fps = line_rate(line);
    const PhonemesOutcome o = key_dialogue_line(job);
    r.exit = o.exit;
    r.error = o.error;
    r.language = o.language;
    r.keys = o.keys;
    r.method = method_text(line, o.exit, o.language, o.method);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// [SECTION] workers

std::string encode(size_t index, const LineResult& r) {
    // The order is index, exit, method, language, keys, seconds, error, and decode reads it by
    // position: change both together. The texts take at most 40 + 40 + 1500 bytes and the numbers
    // and separators well under 200 more, so a record stays below the 4096 bytes of PIPE_BUF on
    // Linux.
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.3f", r.seconds);
    return std::to_string(index) + "\t" + std::to_string(r.exit) + "\t" + field_text(r.method, 40) + "\t" +
           field_text(r.language, 40) + "\t" + std::to_string(r.keys) + "\t" + secs + "\t" +
           field_text(r.error, 1500) + "\n";
}

bool decode(const std::string& record, size_t* index, LineResult* r) {
    std::vector<std::string> f;
    std::istringstream in(record);
    for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
    if (f.size() < 6) return false;
    // std::getline yields no field after a closing tab, so a record with an empty error splits
    // into six fields; the seventh is added back.
    if (f.size() == 6) f.emplace_back();
    *index = std::stoul(f[0]);
    r->done = true;
    r->exit = std::stoi(f[1]);
    r->method = f[2];
    r->language = f[3];
    r->keys = std::stoul(f[4]);
    r->seconds = std::strtod(f[5].c_str(), nullptr);
    r->error = f[6];
    return true;
}

[[noreturn]] void worker(const std::vector<ManifestLine>& lines, const std::vector<size_t>& todo,
                         std::atomic<uint32_t>* next, int resultFd) {
    // Notes of single lines are for the report, not for the terminal of a whole run.
    if (FILE* devnull = std::freopen("/dev/null", "w", stderr)) (void)devnull;
    for (;;) {
        const uint32_t k = next->fetch_add(1);
        if (k >= todo.size()) break;
        const std::string record = encode(todo[k], key_manifest_line(lines[todo[k]]));
        // A record below PIPE_BUF is written whole, never mixed with another worker's.
        for (size_t done = 0; done < record.size();) {
            // An interrupted write is tried again and a partial one continued. When the pipe fails
            // the worker ends, and run_workers marks the lines without a result.
            const ssize_t n = write(resultFd, record.data() + done, record.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(kExitWriteFailed);
            done += static_cast<size_t>(n);
        }
    }
    // _exit leaves out the exit handlers and stream buffers inherited from the parent, which are
    // the parent's to run and flush.
    _exit(0);
}

std::string duration_text(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes "1m00s" and not "60s". 125 gives "2m05s";
    // 3725 gives "1h02m", its seconds dropped.
    const long s = std::lround(seconds);
    char buf[32];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(buf, sizeof buf, "%ldm%02lds", s / 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%lds", s);
    return buf;
}

// Runs the lines `todo` in `jobs` workers; fills results.
void run_workers(const std::vector<ManifestLine>& lines, const std::vector<size_t>& todo, int jobs,
                 std::vector<LineResult>* results) {
    // The counter must lie in shared memory: in ordinary memory each worker would count in its own
    // copy after the fork and key every line.
    auto* next = static_cast<std::atomic<uint32_t>*>(
        mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int fds[2];
    if (next == MAP_FAILED || pipe(fds) != 0) {
        // Each line still gets a result, so the summary and the report name the reason.
        for (size_t k : todo) (*results)[k] = {true, false, kExitWriteFailed, "", "", "cannot start the workers", 0, 0};
        return;
    }
    new (next) std::atomic<uint32_t>(0);
    // Output still buffered at the fork would be copied into each worker and could be printed
    // again from there.
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int w = 0; w < jobs; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The worker does not read reports. worker() does not return, so the child never goes
            // on with this loop.
            close(fds[0]);
            worker(lines, todo, next, fds[1]);
        }
        // A failed fork is passed over and the other workers share the lines. If none starts, the
        // reading below ends at once and the lines are marked as failed.
        if (pid > 0) pids.push_back(pid);
    }
    // The parent must give up its own writing end: read reports the end of the pipe when no
    // process holds that end open, and would otherwise wait forever.
    close(fds[1]);
    const auto start = std::chrono::steady_clock::now();
    size_t reported = 0, failed = 0;
    std::string pending;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        // A read may end in the middle of a record or bring several; what follows the last line
        // break waits in pending for the next read.
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            size_t index = 0;
            LineResult r;
            // An index outside the results is dropped, not written.
            if (decode(pending.substr(0, nl), &index, &r) && index < results->size()) {
                (*results)[index] = r;
                ++reported;
                failed += r.exit != 0;
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The mean time per reported line times the lines left: 4 of 10 lines after 20 s
                // give 20 / 4 * 6 = 30 s. reported is at least 1 here, so the division is sound.
                const double eta = elapsed / static_cast<double>(reported) * static_cast<double>(todo.size() - reported);
                std::fprintf(stderr, "batch: %zu of %zu lines done, %zu failed, ETA %s\n", reported, todo.size(), failed,
                             duration_text(eta).c_str());
            }
            pending.erase(0, nl + 1);
        }
    }
    close(fds[0]);
    for (pid_t pid : pids) {
        int status = 0;
        // The exit status is not looked at: a worker that died shows by its line lacking a result.
        // Waiting for the workers also lets run_batch ask for their peak memory.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    munmap(next, sizeof(std::atomic<uint32_t>));
    // A line whose worker died on it has no result.
    for (size_t k : todo)
        if (!(*results)[k].done) (*results)[k] = {true, false, kExitWriteFailed, "", "", "the worker keying it stopped", 0, 0};
}

// [SECTION] report

std::string csv_field(const std::string& s) {
    // Quotes are added where a comma, quote or line break needs them: a "b", c becomes "a ""b"",
    // c", which csv_record reads back unchanged.
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

FileStatus write_report(const std::string& path, const std::vector<ManifestLine>& lines,
                        const std::vector<size_t>& selected, const std::vector<LineResult>& results) {
    std::string text = "line,audio,out,status,method,language,keys,seconds,error\n";
    // One row for each line of this shard, in the manifest's order, with the manifest's own line
    // number. Lines left as they were keep the keys and seconds columns empty, so they are not
    // mistaken for lines with 0 keys.
    for (size_t k : selected) {
        const LineResult& r = results[k];
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.2f", r.seconds);
        const std::string status = r.skipped ? "up to date" : r.exit == 0 ? "done" : "failed";
        text += std::to_string(lines[k].row) + "," + csv_field(lines[k].audio) + "," + csv_field(lines[k].out) + "," +
                status + "," + csv_field(r.method) + "," + csv_field(r.language) + "," +
                (r.skipped ? std::string() : std::to_string(r.keys)) + "," + (r.skipped ? std::string() : secs) + "," +
                csv_field(r.error) + "\n";
    }
    return write_file_atomically(path, {text});
}

}  // namespace

int run_batch(const CliCommand& c, CommandOptions& opt) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it doesn't know the number; one worker is then used.
    int jobs = static_cast<int>(std::max(1L, cores));
    if (opt.count("--jobs")) {
        const std::string& j = opt["--jobs"];
        // std::stoi comes last, after the tests for digits and length, so it can't throw. Valid
        // are 1 to 9999; "0" is refused.
        if (j.empty() || j.size() > 4 || j.find_first_not_of("0123456789") != std::string::npos || std::stoi(j) < 1)
            return usage_error(c, "--jobs wants a number of workers from 1, not \"" + j.substr(0, 20) + "\"");
        jobs = std::stoi(j);
    }
    int shard = 0, shards = 1;
    if (opt.count("--shard") && !parse_shard(opt["--shard"], &shard, &shards))
        return usage_error(c, "--shard wants I/N with 0 <= I < N, not \"" + opt["--shard"].substr(0, 20) + "\"");

    std::vector<ManifestLine> lines;
    std::string error;
    if (!read_manifest(opt["--manifest"], &lines, &error)) {
        std::fprintf(stderr, "parlimo-cli: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::vector<size_t> selected, todo;
    // Every shards-th line from the shard's own index: shard 1 of 3 on 8 lines takes indexes 1, 4
    // and 7. Shards run on several machines thus share a manifest without overlap; a shard beyond
    // the last line gets none.
    for (size_t k = static_cast<size_t>(shard); k < lines.size(); k += static_cast<size_t>(shards)) selected.push_back(k);
    // One result for each manifest line, not just the selected ones, so the same index serves
    // lines and results.
    std::vector<LineResult> results(lines.size());
    const bool resume = opt.count("--resume") > 0;
    int partials = 0;
    for (size_t k : selected) {
        if (resume) {
            // Done before a worker exists, so the temporary files of this run can't be among those
            // removed.
            partials += remove_partial_files(lines[k].out);
            if (newer_than(lines[k].out, lines[k].audio) && newer_than(lines[k].out, lines[k].text)) {
                results[k].done = results[k].skipped = true;
                continue;
            }
        }
        todo.push_back(k);
    }
    if (resume)
        std::fprintf(stderr, "batch: resuming: %zu of %zu lines up to date, %d temporary files removed\n",
                     selected.size() - todo.size(), selected.size(), partials);

    if (!todo.empty()) {
        // Loaded before the workers are forked, the model is read once for all of them.
        if (FileStatus s = autokey_load_model(); !s) {
            std::fprintf(stderr, "parlimo-cli: %s\n", s.message.c_str());
            return kExitBadInput;
        }
        // No more workers than lines: 3 lines with 16 jobs start 3.
        run_workers(lines, todo, std::min<int>(jobs, static_cast<int>(todo.size())), &results);
    }

    size_t failed = 0;
    std::map<std::string, int> languages;
    for (size_t k : todo) {
        if (results[k].exit != 0) {
            ++failed;
            std::fprintf(stderr, "parlimo-cli: %s line %d: %s\n", opt["--manifest"].c_str(), lines[k].row,
                         results[k].error.c_str());
        } else {
            ++languages[results[k].language];
        }
    }
    // A failed line makes the whole run end with this status, whatever the line's own exit was;
    // the run still reaches its report.
    int rc = failed > 0 ? kExitWriteFailed : 0;
    if (opt.count("--report")) {
        if (FileStatus s = write_report(opt["--report"], lines, selected, results); !s) {
            std::fprintf(stderr, "parlimo-cli: %s\n", s.message.c_str());
            rc = kExitWriteFailed;
        }
    }
    std::string langs;
    // The map is ordered by code, so the list reads like "de 2, en 5".
    for (const auto& [code, n] : languages) langs += (langs.empty() ? "" : ", ") + code + " " + std::to_string(n);
    // The largest worker's peak resident memory (the kernel keeps the largest of the
    // children waited for).
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    // Keyed, failed and up to date add up to the selected lines. Linux gives ru_maxrss in
    // kilobytes, hence the division by 1024.
    std::fprintf(stderr, "batch: %zu lines: %zu keyed, %zu failed, %zu up to date; languages: %s; peak memory per worker %ld MB\n",
                 selected.size(), todo.size() - failed, failed, selected.size() - todo.size(),
                 langs.empty() ? "none" : langs.c_str(), children.ru_maxrss / 1024);
    return rc;
}
