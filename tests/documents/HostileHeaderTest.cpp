// Files of a few hundred bytes whose headers declare pictures larger than
// the memory the system can give: each is refused as the framework's memory
// exception before anything of that size is reserved, and a picture that
// fits still opens however little of it the file holds.
#include "DocFixture.h"
#include "JpgImage.h"
#include "afxmem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>

// Outside the sanitizers, every request to the allocator is seen here, so
// the test knows the largest reservation a reader made. (Under the
// sanitizers, the test sets the allocator's own limit instead.)
#if MORVANE_COUNT_ALLOCATIONS
namespace {
std::atomic<std::size_t> largestRequest{0};
void noteRequest(std::size_t n)
{
    std::size_t seen = largestRequest.load();
    while (n > seen && !largestRequest.compare_exchange_weak(seen, n)) {}
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n)
{
    noteRequest(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t size)
{
    std::size_t n;
    noteRequest(__builtin_mul_overflow(count, size, &n) ? SIZE_MAX : n);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t n)
{
    noteRequest(n);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t n)
{
    noteRequest(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    noteRequest(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    noteRequest(n);
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace {

constexpr std::size_t kFewMegabytes = 8 << 20;

class TestJpgDoc : public CMorvaneDocJpg {
public:
    void SetPicture(int width, int height)
    {
        const std::vector<std::uint8_t> rows = patternRows(width, height);
        m_pWorkImage = std::make_unique<WorkImage>(width, height, rows.data());
        m_size = CSize(width, height);
    }
};

// A 64 x 64 JPEG made by our writer whose frame header then claims
// width x height; cut to at most keep bytes when keep is not 0.
std::vector<std::uint8_t> jpegClaiming(TempDir& dir, bool progressive, unsigned width, unsigned height,
                                       std::size_t keep = 0)
{
    ScriptedMessageBoxes quiet;
    TestJpgDoc doc;
    doc.SetPicture(64, 64);
    const std::string path = dir.file("made.jpg");
    EXPECT_TRUE(doc.SaveJpeg(path.c_str(), {80, progressive ? TRUE : FALSE}));
    std::vector<std::uint8_t> bytes = readFile(path);
    const std::uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == frame) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    if (keep)
        bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// A 1,080-byte RLE8 bitmap: headers, 256 palette entries, end of bitmap.
std::vector<std::uint8_t> rle8Claiming(std::int32_t width, std::int32_t height)
{
    return bmpHeaders(width, height, 8, 1).repeat(0x40, 1024).u8(0).u8(1);
}

std::uint32_t crc32Of(const std::vector<std::uint8_t>& bytes, std::size_t from)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG signature, the IHDR chunk of an 8-bit RGB picture and no data.
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    bytes.insert(bytes.end(), {8, 2, 0, 0, 0});
    const auto appendCrc = [&bytes](std::size_t from) {
        const std::uint32_t crc = crc32Of(bytes, from);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    appendCrc(12);
    // An empty IDAT chunk, where the library stops reading the header.
    const std::size_t idat = bytes.size() + 4;
    bytes.insert(bytes.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    appendCrc(idat);
    return bytes;
}

struct HostileHeaderTest : DocFixture {
    // The system claims 256 MB of memory and swap, whatever this machine has.
    void SetUp() override
    {
        writeFile(dir.file("meminfo"), Bytes().raw(std::vector<std::uint8_t>(meminfo.begin(), meminfo.end())));
        AfxSetMeminfoPathForTesting(dir.file("meminfo").c_str());
    }
    void TearDown() override { AfxSetMeminfoPathForTesting(nullptr); }

    const std::string meminfo = "MemTotal:  524288 kB\nMemAvailable:  196608 kB\nSwapFree:  65536 kB\n";

    template <typename Doc> void expectRefused(const char* what, const std::vector<std::uint8_t>& file)
    {
        boxes.shown.clear();
#if MORVANE_COUNT_ALLOCATIONS
        largestRequest = 0;
#endif
        const auto start = std::chrono::steady_clock::now();
        const bool opened = open<Doc>(file) != nullptr;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                start);
        EXPECT_FALSE(opened) << what;
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Nicht genügend Arbeitsspeicher."}) << what;
#if MORVANE_COUNT_ALLOCATIONS
        EXPECT_LE(largestRequest.load(), kFewMegabytes) << what << ": the largest reservation";
#endif
        std::cout << what << " (" << file.size() << " bytes): refused in " << took.count() << " ms\n";
    }
};

TEST_F(HostileHeaderTest, RefusedBeforeAnythingIsReserved)
{
    // The three files of the reports.
    expectRefused<CMorvaneDocBmp>("RLE8 60000 x 60000", rle8Claiming(60000, 60000));
    expectRefused<CMorvaneDocBmp>("RLE8 20000 x 20000", rle8Claiming(20000, 20000));
    expectRefused<CMorvaneDocJpg>("truncated JPEG 30000 x 30000", jpegClaiming(dir, false, 30000, 30000, 643));
    // The largest each header can declare.
    expectRefused<CMorvaneDoc>("TARGA 65535 x 65535", tgaHeader(2, 65535, 65535).u32(0));
    expectRefused<CMorvaneDoc>("TARGA RLE 65535 x 65535", tgaHeader(10, 65535, 65535).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 24 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 8 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 8).repeat(0, 1024).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 4 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 4).repeat(0, 64).u32(0));
    expectRefused<CMorvaneDocBmp>("RLE8 largest", rle8Claiming(0x7FFFFFFF, 0x7FFFFFFF));
    expectRefused<CMorvaneDocJpg>("JPEG 65500 x 65500", jpegClaiming(dir, false, 65500, 65500));
    expectRefused<CMorvaneDocJpg>("progressive JPEG 65500 x 65500", jpegClaiming(dir, true, 65500, 65500));
    // The library's own limit of a million pixels each way.
    expectRefused<CMorvaneDocPng>("PNG 1000000 x 1000000", pngClaiming(1000000, 1000000));
}

TEST_F(HostileHeaderTest, APictureThatFitsOpensHoweverLittleTheFileHolds)
{
    auto doc = open<CMorvaneDocBmp>(rle8Claiming(1000, 1000));
    ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(doc->GetImageSize(), CSize(1000, 1000));
    auto jpeg = open<CMorvaneDocJpg>(jpegClaiming(dir, false, 1000, 1000, 643));
    ASSERT_TRUE(jpeg) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(jpeg->GetImageSize(), CSize(1000, 1000));
    auto png = open<CMorvaneDocPng>(pngClaiming(1000, 1000));
    EXPECT_FALSE(png) << "a PNG without picture data is a read error";
    EXPECT_EQ(boxes.texts().back(), "Das Dokument konnte nicht geöffnet werden.");
}

}  // namespace
