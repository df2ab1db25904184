// The job pool runs every piece exactly once, whatever the thread count.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/engine/job_pool.h"

namespace bf {
namespace {

TEST(JobPool, EveryIndexOnceForAnyThreadCountAndAgainAfterwards) {
    for (int threads : {1, 2, 7}) {
        JobPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        // One pool serves the five sizes in turn, so work left over from one forEach would show up
        // in a later one.
        for (size_t n : {0u, 1u, 5u, 1000u, 4099u}) {
            std::vector<std::atomic<int>> hits(n);
            pool.forEach(n, 64, [&](size_t begin, size_t end) {
                ASSERT_LE(end, n);
                // Empty ranges fail too, so with n = 0 the callback may not be called at all.
                ASSERT_LT(begin, end);
                for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
            });
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " threads, n " << n << ", i " << i;
        }
    }
    EXPECT_EQ(JobPool(0).threads(), 1);
}

}  // namespace
}  // namespace bf
