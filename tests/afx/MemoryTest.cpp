// Picture buffer sizes and the check of what the system can give: the
// figures of /proc/meminfo, pledges for memory touched later, and the
// process' address-space and data limits; the page size big buffers ask for.
#include "RestoreAtExit.h"
#include "TempDir.h"
#include "afxexcept.h"
#include "afxmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

bool refused(const std::function<void()>& f)
{
    try {
        f();
    } catch (CMemoryException* e) {
        e->Delete();
        return true;
    }
    return false;
}

TEST(MemoryTest, PictureLayoutsIn64Bits)
{
    struct Case {
        std::uint64_t width, height;
        unsigned bits, align;
        std::uint64_t rowBytes;
    } cases[] = {
        {3, 5, 24, 4, 12},
        {4, 5, 24, 4, 12},
        {1, 1, 24, 4, 4},
        {3, 2, 24, 1, 9},
        {3, 2, 4, 1, 2},
        {9, 2, 1, 1, 2},
        {7, 3, 8, 1, 7},
        {0, 9, 24, 4, 0},
        // Beyond 32 bits, exactly.
        {65535, 65535, 24, 4, 196608},
        {0x7FFFFFFF, 1, 24, 4, 0x180000000ull},
    };
    for (const Case& c : cases) {
        const AfxPictureSize size = AfxPictureBytes(c.width, c.height, c.bits, c.align, false);
        EXPECT_EQ(size.rowBytes, c.rowBytes) << c.width << " x " << c.height << " at " << c.bits;
        EXPECT_EQ(size.bytes, c.rowBytes * c.height) << c.width << " x " << c.height << " at " << c.bits;
    }
    // Sizes that no address can hold are the memory exception, not a wrap.
    EXPECT_TRUE(refused([] { AfxPictureBytes(UINT64_MAX / 2, 1, 24, 4, false); }));
    EXPECT_TRUE(refused([] { AfxPictureBytes(0x7FFFFFFF, 0x7FFFFFFF, 24, 4, false); }));
    EXPECT_TRUE(refused([] { AfxPictureBytes(std::uint64_t(1) << 40, std::uint64_t(1) << 30, 24, 4, false); }));
}

struct FakeSystem : ::testing::Test {
    TempDir dir;
    void claim(std::uint64_t availableKiB, std::uint64_t swapKiB)
    {
        const std::string text = "MemTotal: 99999999 kB\nMemFree: 1 kB\nMemAvailable: " + std::to_string(availableKiB) +
                                 " kB\nSwapTotal: 99999999 kB\nSwapFree: " + std::to_string(swapKiB) + " kB\n";
        writeFile(dir.file("meminfo"), std::vector<std::uint8_t>(text.begin(), text.end()));
        AfxSetMeminfoPathForTesting(dir.file("meminfo").c_str());
    }
    void TearDown() override { AfxSetMeminfoPathForTesting(nullptr); }
};

TEST_F(FakeSystem, AvailableMemoryAndSwapBoundWhatIsGiven)
{
    // 64 MB available and 36 MB of swap; the free pages alone (MemFree:
    // 1 kB) are not what counts.
    claim(64 * 1024, 36 * 1024);
    EXPECT_EQ(AfxAvailableMemory(), 100 * kMiB);
    EXPECT_FALSE(refused([] { AfxCheckMemory(100 * kMiB); }));
    EXPECT_TRUE(refused([] { AfxCheckMemory(100 * kMiB + 1); }));
    EXPECT_TRUE(refused([] { AfxPictureBytes(8000, 8000, 24, 4); }));
    EXPECT_FALSE(refused([] { AfxPictureBytes(2000, 2000, 24, 4); }));
    claim(0, 0);
    EXPECT_FALSE(refused([] { AfxCheckMemory(kMiB / 2); })) << "small buffers are left to the allocator";
    EXPECT_TRUE(refused([] { AfxCheckMemory(2 * kMiB); }));
}

TEST_F(FakeSystem, APledgeCountsAsTakenUntilReleased)
{
    claim(100 * 1024, 0);
    {
        AfxMemoryPledge pledge;
        pledge.Hold(80 * kMiB);
        EXPECT_EQ(AfxAvailableMemory(), 20 * kMiB);
        EXPECT_TRUE(refused([] { AfxCheckMemory(30 * kMiB); }));
        pledge.Hold(10 * kMiB);  // in place of the 80
        EXPECT_EQ(AfxAvailableMemory(), 90 * kMiB);
        AfxMemoryPledge more;
        more.Hold(200 * kMiB);
        EXPECT_EQ(AfxAvailableMemory(), 0u) << "never below nothing";
    }
    EXPECT_EQ(AfxAvailableMemory(), 100 * kMiB);
}

TEST_F(FakeSystem, WithoutTheFiguresNothingIsRefusedOnThem)
{
    writeFile(dir.file("meminfo"), {'x', '\n'});
    AfxSetMeminfoPathForTesting(dir.file("meminfo").c_str());
    EXPECT_FALSE(refused([] { AfxCheckMemory(std::uint64_t(1) << 40); }));
}

// The address-space and data limits of the process bound what it may be
// given, whatever the system has. Set in a child, which they would cripple.
TEST(MemoryTest, TheProcessLimitsBoundWhatIsGiven)
{
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        const pid_t child = ::fork();
        if (child == 0) {
            // 64 MB more than the process has now.
            unsigned long long pages = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
            FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &pages, &resident, &shared, &text, &lib,
                                      &data) != 6)
                ::_exit(2);
            std::fclose(statm);
            const std::uint64_t used = (resource == RLIMIT_AS ? pages : data) * ::sysconf(_SC_PAGESIZE);
            const rlimit limit{used + 64 * kMiB, RLIM_INFINITY};
            if (::setrlimit(resource, &limit) != 0)
                ::_exit(3);
            const std::uint64_t room = AfxAvailableMemory();
            const bool ok = room <= 64 * kMiB && room >= 32 * kMiB && refused([] { AfxCheckMemory(100 * kMiB); }) &&
                            !refused([] { AfxCheckMemory(16 * kMiB); });
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << (resource == RLIMIT_AS ? "address-space limit" : "data limit");
    }
}

// The kernel's flags of the mapping that holds p, from /proc/self/smaps
// ("hg": asked for huge pages, "nh": asked for small ones).
std::string mappingFlags(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if (inside)
                return line.substr(8) + " ";
            continue;
        }
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-')
            inside = begin <= address && address < end;
    }
    return {};
}

TEST(MemoryTest, BigBuffersAskForThePageSizeTheProgramChose)
{
    const bool before = AfxHugePictureBuffers();
    const RestoreAtExit restore([before] { AfxSetHugePictureBuffers(before); });
    for (const bool huge : {true, false}) {
        AfxSetHugePictureBuffers(huge);
        ByteBuffer filled = AfxAllocBytes(16 * kMiB);
        ByteBuffer zeroed = AfxAllocZeroed(16 * kMiB);
        for (const std::uint8_t* p : {filled.get() + 8 * kMiB, zeroed.get() + 8 * kMiB}) {
            const std::string flags = mappingFlags(p);
            ASSERT_FALSE(flags.empty()) << "no mapping found";
            EXPECT_EQ(flags.find(" hg ") != std::string::npos, huge) << flags;
            EXPECT_EQ(flags.find(" nh ") != std::string::npos, !huge) << flags;
        }
    }
    EXPECT_TRUE(before) << "huge pages are the default";
}

// The prefetch readies every page of a big buffer while its owner writes
// into it, and changes nothing: what the owner wrote stays, the rest stays
// zero.
TEST(MemoryTest, PagePrefetchReadiesThePagesWithoutTouchingWhatTheyHold)
{
    constexpr std::uint64_t bytes = 96 * kMiB;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    ByteBuffer buffer = AfxAllocZeroed(bytes);
    const auto resident = [&] {
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.get()) & ~(page - 1);
        const std::uint64_t length = reinterpret_cast<std::uintptr_t>(buffer.get()) + bytes - begin;
        std::vector<unsigned char> pages((length + page - 1) / page);
        if (::mincore(reinterpret_cast<void*>(begin), length, pages.data()) != 0)
            return std::uint64_t{0};
        std::uint64_t count = 0;
        for (const unsigned char p : pages)
            count += p & 1;
        return count * page;
    };
    AfxPagePrefetch prefetch;
    prefetch.Start(buffer.get(), bytes);
    for (std::uint64_t i = 0; i < bytes / 2; i += 1000)
        buffer[i] = static_cast<std::uint8_t>(1 + i % 251);
    for (int i = 0; i < 400 && resident() < bytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    prefetch.Stop();
    EXPECT_GE(resident(), bytes);
    // One check of the whole range, naming the first byte that is not what
    // was written there (or zero).
    std::uint64_t firstBad = bytes;
    for (std::uint64_t i = 0; i < bytes && firstBad == bytes; ++i) {
        const std::uint8_t expected = i < bytes / 2 && i % 1000 == 0 ? static_cast<std::uint8_t>(1 + i % 251) : 0;
        if (buffer[i] != expected)
            firstBad = i;
    }
    EXPECT_EQ(firstBad, bytes) << "byte " << firstBad << " holds " << int{buffer[std::min(firstBad, bytes - 1)]};
}

}  // namespace
