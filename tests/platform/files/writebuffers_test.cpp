// The write buffers of a file and the io thread that writes them: calls run
// in order with no more waiting than the queue holds, and a write that
// fails anywhere in the ring of buffers surfaces on the writing thread
// with the new file dropped and the old target kept.

#include "platform/files/files.h"
#include "platform/files/iothread.h"
#include "platform/files/sizes.h"

#include "mounts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using platform::kBufferSize;
using platform::kWriteBuffers;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

struct QueueCase {
    const char* name;
    std::size_t queue;
    int calls;
};

class IoQueue : public testing::TestWithParam<QueueCase> {};

// The writer fills the buffer of the call `queue` calls back as soon as
// Start returns: that call must have returned by then.
TEST_P(IoQueue, CallsRunInOrderAndStartLeavesNoMoreThanTheQueuePending)
{
    const QueueCase c = GetParam();
    std::vector<int> order;
    std::atomic<int> returned{0};
    {
        platform::IoThread io(c.queue);
        for (int i = 0; i < c.calls; ++i) {
            io.Start([&order, &returned, i] {
                // Slower than the caller, so that the queue fills.
                for (int k = 0; k < 200; ++k)
                    std::this_thread::yield();
                order.push_back(i);
                returned.fetch_add(1, std::memory_order_release);
            });
            const int pending = i + 1 - returned.load(std::memory_order_acquire);
            ASSERT_LE(pending, static_cast<int>(c.queue)) << "after call " << i;
        }
        io.Wait();
        EXPECT_EQ(returned.load(), c.calls);
        ASSERT_EQ(order.size(), static_cast<std::size_t>(c.calls));
        for (int i = 0; i < c.calls; ++i)
            EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        // Going round again after Wait.
        io.Start([&order] { order.push_back(-1); });
    } // the destructor lets the call started last return
    EXPECT_EQ(order.back(), -1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IoQueue,
                         testing::Values(QueueCase{"One", 1, 9}, QueueCase{"Two", 2, 9},
                                         QueueCase{"TheWritersQueue", kWriteBuffers - 1,
                                                   5 * static_cast<int>(kWriteBuffers)},
                                         QueueCase{"LongerThanTheCalls", 16, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32

// Where in the ring the disk becomes full: the room the file system has for
// the new file, in buffers.
struct FullCase {
    const char* name;
    std::size_t buffers;
};

class RingFull : public testing::TestWithParam<std::tuple<FullCase, bool>> {
protected:
    void SetUp() override { platform::UseUnnamedFiles(std::get<1>(GetParam())); }
    void TearDown() override
    {
        platform::CloseAll();
        platform::UseUnnamedFiles(true);
        EXPECT_EQ(platform::OpenHandleCount(), 0);
    }
    TempDir dir;
    testfiles::Mount mount;
};

TEST_P(RingFull, AFailedWriteSurfacesAndTheOldTargetStays)
{
    const FullCase c = std::get<0>(GetParam());
    const fs::path small = dir / "klein";
    std::string why;
    const std::string size = "size=" + std::to_string(c.buffers * kBufferSize + 64 * 1024);
    if (!mount.Tmpfs(small, size.c_str(), why))
        GTEST_SKIP() << why;
    WriteFile(dir / "quelle", "q");
    platform::OpenBinaryRead(dir / "quelle", 9);
    const fs::path target = small / "ziel.csv";
    WriteFile(target, "alt\r\n");

    platform::OpenReplacement(target, 1, 9);
    const std::vector<std::uint8_t> piece(kBufferSize / 8, 0x41);
    int number = 0;
    try {
        // More than the room, and the ring round more than twice.
        for (std::size_t i = 0; i < 8 * (c.buffers + 3 * kWriteBuffers); ++i)
            platform::WriteBytes(1, piece);
        platform::CommitReplacement(1, target);
    } catch (const platform::Error& e) {
        number = e.Number();
    }
    EXPECT_EQ(number, platform::errDiskFull);
    platform::Abandon(1);
    EXPECT_EQ(ReadFile(target), "alt\r\n");
    EXPECT_EQ(testfiles::Listing(small), testfiles::ListingOf({"ziel.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, RingFull,
    testing::Combine(testing::Values(FullCase{"InTheFirstBuffer", 0},
                                     FullCase{"InsideTheQueue", kWriteBuffers - 2},
                                     FullCase{"InTheLastBufferOfTheRing", kWriteBuffers - 1},
                                     FullCase{"AfterTheRingWentRound", kWriteBuffers + 1}),
                     testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_Unnamed" : "_Named");
    });

#endif

} // namespace
