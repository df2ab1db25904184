#include "platform/engine/job_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace bf {

struct JobPool::Shared {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    bool stopping = false;
    uint64_t generation = 0;  // one per forEach
    // The current pass.
    const std::function<void(size_t, size_t)>* fn = nullptr;
    size_t n = 0, grain = 1;
    std::atomic<size_t> next{0};
    int busy = 0;  // workers still in the current pass

    void work() {
        for (;;) {
            size_t begin = next.fetch_add(grain);
            if (begin >= n) return;
            (*fn)(begin, std::min(n, begin + grain));
        }
    }

    void loop() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            lock.unlock();
            work();
            lock.lock();
            if (--busy == 0) done.notify_one();
        }
    }
};

JobPool::JobPool(int threads) : threads_(std::max(1, threads)), shared_(std::make_unique<Shared>()) {
    for (int i = 1; i < threads_; ++i) shared_->workers.emplace_back([s = shared_.get()] { s->loop(); });
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    for (auto& t : shared_->workers) t.join();
}

void JobPool::forEach(size_t n, size_t grain, const std::function<void(size_t, size_t)>& fn) {
    if (n == 0) return;
    grain = std::max<size_t>(grain, 1);
    if (threads_ == 1 || n <= grain) {
        for (size_t b = 0; b < n; b += grain) fn(b, std::min(n, b + grain));
        return;
    }
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.fn = &fn;
        s.n = n;
        s.grain = grain;
        s.next = 0;
        s.busy = static_cast<int>(s.workers.size());
        ++s.generation;
    }
    s.wake.notify_all();
    s.work();
    std::unique_lock lock(s.mutex);
    s.done.wait(lock, [&] { return s.busy == 0; });
    s.fn = nullptr;
}

int JobPool::defaultThreads(int cap) {
    unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hw == 0 ? 1 : hw), 1, std::max(1, cap));
}

}  // namespace bf
