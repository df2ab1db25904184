#pragma once
// Worker threads for passes that split into independent pieces (every
// unit's search for its foe). A pass is cut into the same pieces whatever
// the number of threads and each piece writes only its own results, so a
// run does not depend on how many threads there are.
#include <cstddef>
#include <functional>
#include <memory>

namespace bf {

class JobPool {
public:
    // 1 (or less): everything runs on the calling thread.
    explicit JobPool(int threads);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    int threads() const { return threads_; }
    // fn(begin, end) over [0, n) in pieces of `grain`, spread over the
    // threads (the caller's included); returns when every piece is done.
    // fn must not throw.
    void forEach(size_t n, size_t grain, const std::function<void(size_t, size_t)>& fn);

    // The machine's cores, at most `cap`, at least 1.
    static int defaultThreads(int cap = 8);

private:
    struct Shared;
    int threads_;
    std::unique_ptr<Shared> shared_;
};

}  // namespace bf
