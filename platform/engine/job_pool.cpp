#include "platform/engine/job_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace bf {

namespace {
// One forEach. The caller does pieces too and waits only for pieces that a
// worker has taken: a worker the system has not woken yet costs nothing.
struct Job {
    const std::function<void(size_t, size_t)>* fn;
    size_t n, grain;
    std::atomic<size_t> next{0};
    int inside = 0;  // workers in work(); guarded by the pool's mutex

    void work() {
        for (;;) {
            size_t begin = next.fetch_add(grain);
            if (begin >= n) return;
            (*fn)(begin, std::min(n, begin + grain));
        }
    }
};
}  // namespace

struct JobPool::Shared {
    std::mutex mutex;
    std::condition_variable wake, left;
    std::vector<std::thread> workers;
    bool stopping = false;
    Job* job = nullptr;       // the current one, while it still has pieces to hand out
    uint64_t generation = 0;  // one per forEach

    void loop() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            Job* j = job;
            if (!j) continue;  // woke too late: that pass is over
            ++j->inside;
            lock.unlock();
            j->work();
            lock.lock();
            if (--j->inside == 0) left.notify_all();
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
    Job job{&fn, n, grain};
    {
        std::lock_guard lock(s.mutex);
        s.job = &job;
        ++s.generation;
    }
    s.wake.notify_all();
    job.work();
    // Every piece is handed out: no worker may join now; wait for those inside.
    std::unique_lock lock(s.mutex);
    s.job = nullptr;
    s.left.wait(lock, [&] { return job.inside == 0; });
}

int JobPool::defaultThreads(int cap) {
    unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hw == 0 ? 1 : hw), 1, std::max(1, cap));
}

}  // namespace bf
