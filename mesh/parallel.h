// A small team of threads for the readers, over std::thread: started for one read and
// joined when the read ends, so that nothing outlives a call (a library that links the
// core may be unloaded between two of them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads the hardware runs at once for this process (its CPU affinity), at least 1.
int hardware_threads();

class ThreadTeam {
public:
    // `size` members, the calling thread being the first. The others start in a tree
    // (each starts two more), so that starting the team takes a few thread starts.
    explicit ThreadTeam(int size);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int size() const { return size_; }

    // Calls task(i) for every i in [0, n) on whichever members are free, the caller
    // among them, and returns when all calls have returned. The first exception by
    // index is thrown again here once every call has ended.
    void run(int n, const std::function<void(int)>& task);

    // No more jobs: the members leave now, and the destructor only waits for them.
    void finish();

private:
    struct Job;
    void member(int index);
    void start_children(int index);
    void join_children(int index);

    int size_;
    std::vector<std::thread> threads_;  // [i] started and joined by member (i - 1) / 2
    std::mutex mutex_;
    std::condition_variable wake_;      // a job was posted, or the team is ending
    std::condition_variable idle_;      // a member left a job
    Job* job_ = nullptr;                // the job being run, under mutex_
    // Changed under mutex_, read without it while waiting actively.
    std::atomic<unsigned long> generation_{0};  // jobs posted so far
    std::atomic<int> busy_{0};                  // members inside a job
    std::atomic<bool> ending_{false};
};
