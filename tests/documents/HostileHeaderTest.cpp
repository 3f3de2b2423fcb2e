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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <zlib.h>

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

// A PNG file, chunk by chunk.
struct PngFile {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    PngFile& u32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    PngFile& chunk(const char* type, const std::vector<std::uint8_t>& data)
    {
        u32(static_cast<std::uint32_t>(data.size()));
        const std::size_t from = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return u32(crc32Of(bytes, from));
    }
    // The header of an 8-bit RGB picture.
    PngFile& header(std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> data;
        for (std::uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                data.push_back(static_cast<std::uint8_t>(v >> shift));
        data.insert(data.end(), {8, 2, 0, 0, 0});
        return chunk("IHDR", data);
    }
};

// The rows of an 8-bit RGB picture as the picture data holds them before
// compression: each row's filter byte (none), then its samples.
std::vector<std::uint8_t> pngRows(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (std::uint32_t i = 0; i < 3 * width; ++i)
            rows.push_back(static_cast<std::uint8_t>(i * 7 + y * 3));
    }
    return rows;
}

// A whole width x height picture, with extra chunks before its data.
std::vector<std::uint8_t> pngPicture(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& extra = {})
{
    const std::vector<std::uint8_t> rows = pngRows(width, height);
    std::vector<std::uint8_t> packed(compressBound(rows.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, rows.data(), rows.size());
    packed.resize(packedSize);
    PngFile file;
    file.header(width, height);
    for (const auto& [type, data] : extra)
        file.chunk(type, data);
    return file.chunk("IDAT", packed).chunk("IEND", {}).bytes;
}

// A PNG signature, the IHDR chunk of an 8-bit RGB picture and no data.
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height)
{
    // An empty IDAT chunk, where the library stops reading the header.
    return PngFile().header(width, height).chunk("IDAT", {}).bytes;
}

// A 100 x 100 picture with a chunk of the type and that many megabytes
// before its data, written in pieces, as the test itself may not reserve
// that much at once.
void writePngWithChunk(const std::string& path, const char* type, std::uint32_t megabytes)
{
    const std::vector<std::uint8_t> picture = pngPicture(100, 100);
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](const std::vector<std::uint8_t>& bytes) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const auto be32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    std::vector<std::uint8_t> piece(1 << 20, 'x');
    put({picture.begin(), picture.begin() + 33});  // signature and header
    put(be32(megabytes * static_cast<std::uint32_t>(piece.size())));
    put({type, type + 4});
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    for (std::uint32_t i = 0; i < megabytes; ++i) {
        piece[3] = i == 0 ? 0 : 'x';  // the end of a keyword
        crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
        put(piece);
    }
    put(be32(static_cast<std::uint32_t>(crc)));
    put({picture.begin() + 33, picture.end()});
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

    // Opens the file, which must reserve no more than a few megabytes at
    // once; the document, or null with the messages in boxes.
    template <typename Doc> std::unique_ptr<Doc> openCheaply(const char* what, const std::vector<std::uint8_t>& file)
    {
        writeFile(dir.file("in.dat"), file);
        return openCheaply<Doc>(what, dir.file("in.dat"));
    }

    template <typename Doc> std::unique_ptr<Doc> openCheaply(const char* what, const std::string& path)
    {
        boxes.shown.clear();
#if MORVANE_COUNT_ALLOCATIONS
        largestRequest = 0;
#endif
        const auto start = std::chrono::steady_clock::now();
        auto doc = std::make_unique<Doc>();
        if (!doc->OnOpenDocument(path.c_str()))
            doc.reset();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                start);
#if MORVANE_COUNT_ALLOCATIONS
        EXPECT_LE(largestRequest.load(), kFewMegabytes) << what << ": the largest reservation";
#endif
        std::cout << what << " (" << std::filesystem::file_size(path) << " bytes): " << (doc ? "opened" : "refused")
                  << " in " << took.count() << " ms\n";
        return doc;
    }

    template <typename Doc>
    void expectRefused(const char* what, const std::vector<std::uint8_t>& file,
                       const std::vector<std::string>& messages = {"Nicht genügend Arbeitsspeicher."})
    {
        EXPECT_FALSE(openCheaply<Doc>(what, file)) << what;
        EXPECT_EQ(boxes.texts(), messages) << what;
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
    expectRefused<CMorvaneDocPng>("PNG 1000000 x 1000000", pngClaiming(1000000, 1000000));
    expectRefused<CMorvaneDocPng>("PNG largest", pngClaiming(0x7FFFFFFF, 0x7FFFFFFF));
}

// Text, compressed text, international text and suggested palettes are not
// used: whatever length they declare costs no memory, and those of real
// megabytes are read past.
TEST_F(HostileHeaderTest, ChunksThePictureDoesNotUseCostNothing)
{
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT"}) {
        SCOPED_TRACE(type);
        // 140 bytes whose second chunk declares 2^31 - 1 bytes of data.
        PngFile bomb;
        bomb.header(100, 100).u32(0x7FFFFFFF).bytes.insert(bomb.bytes.end(), type, type + 4);
        bomb.bytes.resize(140, 'x');
        expectRefused<CMorvaneDocPng>(type, bomb.bytes, refused("Beim Lesen der Datei ist ein Fehler aufgetreten"));

        const std::string path = dir.file("big.png");
        writePngWithChunk(path, type, 9);
        const auto doc = openCheaply<CMorvaneDocPng>(type, path);
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(doc->GetImageSize(), CSize(100, 100));
        EXPECT_TRUE(boxes.shown.empty());
    }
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
    // Wider than the library allows unless told otherwise.
    png = open<CMorvaneDocPng>(pngPicture(2000000, 1));
    ASSERT_TRUE(png) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(png->GetImageSize(), CSize(2000000, 1));
}

}  // namespace
