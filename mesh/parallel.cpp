// std::thread implementation of the reader's thread team. Work is handed out by index
// from one counter, so a member that starts late or not at all (no thread to be had)
// only leaves more for the others. Between jobs a member, and the caller waiting for
// the members, first wait actively for a short while: on a virtual machine a thread
// that went to sleep can take milliseconds to run again, longer than a whole job.
#include "mesh/parallel.h"

#include <sched.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace {

constexpr std::chrono::microseconds kActiveWait{2000};

// Waits actively until done() or the time is up; true when done.
template <class Done>
bool wait_actively(Done&& done) {
    const auto until = std::chrono::steady_clock::now() + kActiveWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// The cores this process may run on (a process pinned with taskset, or confined by its
// container, gets fewer than the machine has: more threads than that only wait).
int hardware_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

struct ThreadTeam::Job {
    const std::function<void(int)>* task = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::vector<std::exception_ptr> errors;

    void work() {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                (*task)(i);
            } catch (...) {
                errors[static_cast<size_t>(i)] = std::current_exception();
            }
            finished.fetch_add(1, std::memory_order_release);
        }
    }
};

ThreadTeam::ThreadTeam(int size) : size_(size < 1 ? 1 : size), threads_(static_cast<size_t>(size_)) {
    start_children(0);
}

ThreadTeam::~ThreadTeam() {
    finish();
    join_children(0);
}

void ThreadTeam::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
}

void ThreadTeam::start_children(int index) {
    for (int child = 2 * index + 1; child <= 2 * index + 2 && child < size_; ++child) {
        try {
            threads_[static_cast<size_t>(child)] = std::thread([this, child] { member(child); });
        } catch (const std::system_error&) {
            // No thread to be had: that part of the tree stays away.
        }
    }
}

void ThreadTeam::join_children(int index) {
    for (int child = 2 * index + 1; child <= 2 * index + 2 && child < size_; ++child) {
        std::thread& t = threads_[static_cast<size_t>(child)];
        if (t.joinable()) t.join();
    }
}

void ThreadTeam::member(int index) {
    start_children(index);
    unsigned long seen = 0;
    for (;;) {
        wait_actively([&] { return ending_ || generation_ != seen; });
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
            if (ending_) break;
            seen = generation_;
            job = job_;  // null when the job was done before this member woke
            if (job) ++busy_;
        }
        if (!job) continue;
        job->work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
        idle_.notify_all();
    }
    join_children(index);
}

void ThreadTeam::run(int n, const std::function<void(int)>& task) {
    if (n <= 0) return;
    Job job;
    job.task = &task;
    job.count = n;
    job.errors.resize(static_cast<size_t>(n));
    const bool shared = size_ > 1 && n > 1;
    if (shared) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
    }
    job.work();
    if (shared) {
        auto done = [&] { return busy_ == 0 && job.finished.load(std::memory_order_acquire) == n; };
        wait_actively(done);
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, done);
        job_ = nullptr;
    }
    for (const std::exception_ptr& e : job.errors)
        if (e) std::rethrow_exception(e);
}
