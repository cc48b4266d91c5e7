// The block plan and the thread rule of the segmented downloader.
#include <gtest/gtest.h>

#include "updater/download/segment_downloader.h"

namespace {

// One file length and the plan expected for it; the two sizes go unchecked when blocks is 0.
struct PlanCase {
    uint32_t length;
    bool rangeCapable;
    size_t blocks;
    uint32_t firstSize;
    uint32_t lastSize;
};

TEST(DownloadBlockPlan, BlocksTileTheFileAsPlanned)
{
    // 16385 bytes still make a single block, while 100000 bytes make six of 16666 and a seventh
    // for the 4 bytes left after 6 * 16666 = 99996.
    const PlanCase cases[] = {
        {0, true, 0, 0, 0},
        {10000, true, 1, 10000, 10000},
        {16384, true, 1, 16384, 16384},
        {16385, true, 1, 16385, 16385},
        {100000, true, 7, 16666, 4},
        {100000, false, 1, 100000, 100000},
        {2097152 + 5, true, 129, 16384, 5},
        {64u << 20, true, 128, 524288, 524288},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.rangeCapable ? " ranged" : " whole"));
        const std::vector<DL_BLOCK> plan = DlPlanBlocks(c.length, c.rangeCapable);
        ASSERT_EQ(plan.size(), c.blocks);
        if (plan.empty())
            continue;
        EXPECT_EQ(plan.front().size, c.firstSize);
        EXPECT_EQ(plan.back().size, c.lastSize);
        // Each block must begin where the one before it ended, so matching pointers and a final
        // sum equal to the length rule out gaps and overlaps.
        uint64_t end = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].index, i);
            EXPECT_EQ(plan[i].pointer, end);
            EXPECT_EQ(plan[i].downloaded, 0u);
            EXPECT_EQ(plan[i].state, static_cast<uint32_t>(DL_BLOCK_PENDING));
            end += plan[i].size;
        }
        EXPECT_EQ(end, c.length);
    }
}

TEST(DownloadBlockPlan, ThreadCountFollowsTheRequestAndTheBlocks)
{
    // A request of 0 gives up to 4 threads, 11 is cut to 10, and there are no more threads than
    // blocks: 10 asked for 1 block gives 1.
    const struct {
        uint32_t requested, blocks, threads;
    } cases[] = {
        {0, 7, 4}, {0, 2, 2}, {10, 1, 1}, {11, 200, 10}, {3, 200, 3}, {10, 0, 0}, {1, 129, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DlThreadCount(c.requested, c.blocks), c.threads)
            << c.requested << " asked, " << c.blocks << " blocks";
}

}  // namespace
