// std::thread implementation of the fork-join helper.
#include "mesh/parallel.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

void run_parallel(int n, const std::function<void(int)>& task) {
    if (n <= 0) return;
    if (n == 1) {
        task(0);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(n));
    auto guarded = [&](int i) {
        try {
            task(i);
        } catch (...) {
            errors[static_cast<size_t>(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(n - 1));
    int started = 1;
    try {
        for (; started < n; ++started) threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
        // No more threads to be had: the caller does the rest itself.
    }
    guarded(0);
    for (int i = started; i < n; ++i) guarded(i);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}
