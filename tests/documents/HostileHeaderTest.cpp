// Files of a few hundred bytes whose headers declare pictures larger than
// the memory the system can give: each is refused as the framework's memory
// exception before anything of that size is reserved, and a picture that
// fits still opens however little of it the file holds.
#include "BmpImage.h"
#include "DocFixture.h"
#include "EditorText.h"
#include "JpgImage.h"
#include "PictureMetadata.h"
#include "PngImage.h"
#include "afxmem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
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
void free(void* p)
{
    __libc_free(p);
}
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

[[maybe_unused]] constexpr std::size_t kFewMegabytes = 8 << 20;  // checked where allocations are counted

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
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> bytes{kSignature.begin(), kSignature.end()};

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
    // The header of an 8-bit RGB picture, or RGBA with alpha.
    PngFile& header(std::uint32_t width, std::uint32_t height, bool interlaced = false, bool alpha = false)
    {
        std::vector<std::uint8_t> data;
        for (std::uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                data.push_back(static_cast<std::uint8_t>(v >> shift));
        data.insert(data.end(),
                    {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, static_cast<std::uint8_t>(interlaced)});
        return chunk("IHDR", data);
    }
};

// Sample c of pixel (x, y), top row 0, as good as random, so that the
// picture's data does not compress.
std::uint8_t sampleAt(std::uint32_t x, std::uint32_t y, std::uint32_t c)
{
    std::uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (c * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<std::uint8_t>(h >> 15);
}

// The rows of an 8-bit RGB picture as its data holds them before
// compression: each row's filter byte (none), then its samples; with
// interlacing, the rows of each of the seven passes in turn. With alpha,
// every pixel is opaque.
std::vector<std::uint8_t> pngRows(std::uint32_t width, std::uint32_t height, bool interlaced = false,
                                  bool alpha = false)
{
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<std::uint8_t> rows;
    for (const Pass& p : passes) {
        if (p.x0 >= width)
            continue;
        for (std::uint32_t y = p.y0; y < height; y += p.dy) {
            rows.push_back(0);
            for (std::uint32_t x = p.x0; x < width; x += p.dx) {
                for (std::uint32_t c = 0; c < 3; ++c)
                    rows.push_back(sampleAt(x, y, c));
                if (alpha)
                    rows.push_back(255);
            }
        }
    }
    return rows;
}

// What the picture of pngRows is once opened: blue, green, red, bottom row
// first.
std::vector<std::uint8_t> openedRows(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = height; y-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 3; c-- > 0;)
                rows.push_back(sampleAt(x, y, c));
    return rows;
}

using PngChunks = std::vector<std::pair<const char*, std::vector<std::uint8_t>>>;

// A whole width x height picture, with extra chunks before its data and
// after it.
std::vector<std::uint8_t> pngPicture(std::uint32_t width, std::uint32_t height, const PngChunks& extra = {},
                                     const PngChunks& after = {})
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
    file.chunk("IDAT", packed);
    for (const auto& [type, data] : after)
        file.chunk(type, data);
    return file.chunk("IEND", {}).bytes;
}

// A PNG signature, the IHDR chunk of an 8-bit RGB picture and no data.
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height)
{
    // An empty IDAT chunk, where the library stops reading the header.
    return PngFile().header(width, height).chunk("IDAT", {}).bytes;
}

// Writes a PNG file piece by piece: the test may not hold a chunk of many
// megabytes at once.
class PngFileWriter {
public:
    explicit PngFileWriter(const std::string& path) : m_out(path, std::ios::binary) {}

    void raw(const std::vector<std::uint8_t>& bytes)
    {
        m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A chunk whose data follows through data and hole, then end.
    void begin(const char* type, std::uint64_t length)
    {
        raw(be32(static_cast<std::uint32_t>(length)));
        raw({type, type + 4});
        m_crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    }
    void data(const std::vector<std::uint8_t>& bytes)
    {
        m_crc = crc32(m_crc, bytes.data(), static_cast<uInt>(bytes.size()));
        raw(bytes);
    }
    // Zeros the file holds without their being written; the checksum does
    // not count them.
    void hole(std::uint64_t count) { m_out.seekp(static_cast<std::streamoff>(count), std::ios::cur); }
    void end() { raw(be32(static_cast<std::uint32_t>(m_crc))); }

    static std::vector<std::uint8_t> be32(std::uint32_t v)
    {
        return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }

private:
    std::ofstream m_out;
    uLong m_crc = 0;
};

// A 100 x 100 picture with a chunk of the type and that many megabytes
// before its data.
void writePngWithChunk(const std::string& path, const char* type, std::uint32_t megabytes)
{
    const std::vector<std::uint8_t> picture = pngPicture(100, 100);
    PngFileWriter out(path);
    out.raw({picture.begin(), picture.begin() + 33});  // signature and header
    out.begin(type, std::uint64_t(megabytes) << 20);
    std::vector<std::uint8_t> piece(1 << 20, 'x');
    for (std::uint32_t i = 0; i < megabytes; ++i) {
        piece[3] = i == 0 ? 0 : 'x';  // the end of a keyword
        out.data(piece);
    }
    out.end();
    out.raw({picture.begin() + 33, picture.end()});
}

// The rows of pngRows compressed; the stream ended, or left open at a byte
// boundary for more blocks with Z_SYNC_FLUSH.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& rows, int flush)
{
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::vector<std::uint8_t> out(deflateBound(&z, rows.size()) + 64);
    z.next_in = const_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What the JPEG reader reads at most after the last row.
constexpr std::uint64_t kTailBound = std::uint64_t{1} << 20;

// Bytes this process has read from files so far.
std::uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

struct HostileHeaderTest : DocFixture {
    // The system claims 256 MB of memory and swap, whatever this machine has.
    const MeminfoForTesting meminfo{dir.file("meminfo"),
                                    "MemTotal:  524288 kB\nMemAvailable:  196608 kB\nSwapFree:  65536 kB\n"};

    // Opens the file, which must reserve no more than a few megabytes at
    // once; the document, or null with the messages in boxes.
    template <typename Doc>
    std::unique_ptr<Doc> openCheaply(const char* what, const std::vector<std::uint8_t>& file)
    {
        writeFile(dir.file("in.dat"), file);
        return openCheaply<Doc>(what, dir.file("in.dat"));
    }

    template <typename Doc>
    std::unique_ptr<Doc> openCheaply(const char* what, const std::string& path)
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
    expectRefused<CMorvaneDoc>("TARGA 32 bits top-down", tgaHeader(2, 65535, 65535, 32, 0, 0, 0, 0, 0x28).u32(0));
    expectRefused<CMorvaneDoc>("TARGA grey RLE", tgaHeader(11, 65535, 65535, 8).u32(0));
    expectRefused<CMorvaneDoc>("TARGA colour map of 65535 entries",
                               tgaHeader(9, 65535, 65535, 16, 0, 1, 65535, 32).repeat(0, 4 * 65535).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 24 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 24 bits, 2^31 rows from the top", bmpHeaders(0x7FFFFFFF, INT32_MIN, 24).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 8 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 8).repeat(0, 1024).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 4 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 4).repeat(0, 64).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 1 bit", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 1).repeat(0, 8).u32(0));
    expectRefused<CMorvaneDocBmp>("BMP 16 bits", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 16).u32(0));
    expectRefused<CMorvaneDocBmp>(
        "BMP 32 bits with an alpha mask",
        bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 32, 6, 70).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000).u32(0));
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

// Ways to go on after the last row: more blocks of the same compressed
// data, more data chunks, or a gigabyte more in the last one.
enum class Surplus { emptyBlocks, dataChunks, gigabyte };

// A picture of the rows whose data goes on after them, with 4 MB or 1 GB
// more.
void writeSurplusPng(const std::string& path, std::uint32_t width, std::uint32_t height, bool interlaced,
                     Surplus surplus)
{
    const std::vector<std::uint8_t> rows = pngRows(width, height, interlaced);
    PngFileWriter out(path);
    out.raw(PngFile().header(width, height, interlaced).bytes);
    constexpr std::uint32_t kMegabytes = 4;
    if (surplus == Surplus::emptyBlocks) {
        const std::vector<std::uint8_t> open = deflated(rows, Z_SYNC_FLUSH);
        std::vector<std::uint8_t> blocks;
        for (int i = 0; i < 200000; ++i)
            blocks.insert(blocks.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});  // stored, empty, not the last
        std::vector<std::uint8_t> last = {0x01, 0x00, 0x00, 0xFF, 0xFF};
        const uLong sum = adler32(adler32(0, nullptr, 0), rows.data(), static_cast<uInt>(rows.size()));
        const std::vector<std::uint8_t> sumBytes = PngFileWriter::be32(static_cast<std::uint32_t>(sum));
        last.insert(last.end(), sumBytes.begin(), sumBytes.end());
        out.begin("IDAT", open.size() + kMegabytes * blocks.size() + last.size());
        out.data(open);
        for (std::uint32_t i = 0; i < kMegabytes; ++i)
            out.data(blocks);
        out.data(last);
        out.end();
    } else {
        const std::vector<std::uint8_t> whole = deflated(rows, Z_FINISH);
        const bool gigabyte = surplus == Surplus::gigabyte;
        out.begin("IDAT", whole.size() + (gigabyte ? 1u << 30 : 0));
        out.data(whole);
        if (gigabyte)
            out.hole(1u << 30);
        out.end();  // with a gigabyte, a checksum without its zeros: reading never gets that far
        const std::vector<std::uint8_t> junk(1 << 20, 'x');
        for (std::uint32_t i = 0; !gigabyte && i < kMegabytes; ++i) {
            out.begin("IDAT", junk.size());
            out.data(junk);
            out.end();
        }
    }
    const std::vector<std::uint8_t> end = PngFile().chunk("IEND", {}).bytes;
    out.raw({end.begin() + 8, end.end()});
}

// A picture whose data goes on after its last row opens as soon as that row
// is complete, with what follows unread, whichever pass of an interlaced
// picture holds the last row.
TEST_F(HostileHeaderTest, WhatFollowsTheLastRowIsNotRead)
{
    struct Case {
        std::uint32_t width, height;
        bool interlaced;
        Surplus surplus;
    } cases[] = {
        {100, 100, false, Surplus::emptyBlocks}, {100, 100, false, Surplus::dataChunks},
        {100, 100, false, Surplus::gigabyte},    {1, 1, true, Surplus::emptyBlocks},
        {2, 1, true, Surplus::emptyBlocks},      {1, 2, true, Surplus::emptyBlocks},
        {3, 5, true, Surplus::emptyBlocks},      {5, 3, true, Surplus::emptyBlocks},
        {9, 9, true, Surplus::emptyBlocks},      {200, 150, true, Surplus::emptyBlocks},
        {200, 150, true, Surplus::gigabyte},     {300, 100, false, Surplus::emptyBlocks},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 (c.interlaced ? " interlaced" : "") + ", surplus " +
                                 std::to_string(static_cast<int>(c.surplus));
        SCOPED_TRACE(what);
        const std::string path = dir.file("surplus.png");
        writeSurplusPng(path, c.width, c.height, c.interlaced, c.surplus);
        const std::uint64_t before = bytesRead();
        const auto doc = openCheaply<CMorvaneDocPng>(what.c_str(), path);
        const std::uint64_t read = bytesRead() - before;
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(packedRows(*doc), openedRows(c.width, c.height));
        EXPECT_LT(read, 1u << 20) << "bytes read";
        std::filesystem::remove(path);
    }
}

// A JPEG padded before its end marker: a short padding is read through as
// before (the picture opens with the damage warning); a gigabyte is not read
// at all once the last row is decoded.
TEST_F(HostileHeaderTest, AJpegsLongTailAfterItsLastRowIsNotRead)
{
    writeFile(dir.file("a.tga"), tgaHeader(2, 200, 150).raw(patternRows(200, 150)));
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(dir.file("a.tga").c_str()));
    CMorvaneDocJpg jpeg;
    jpeg.TakePictureFrom(tga);
    const std::string plain = dir.file("plain.jpg");
    ASSERT_TRUE(jpeg.SaveJpeg(plain.c_str(), {90, FALSE}));
    const std::unique_ptr<CMorvaneDocJpg> expected = openCheaply<CMorvaneDocJpg>("plain", plain);
    ASSERT_TRUE(expected);
    const std::vector<std::uint8_t> bytes = readFile(plain);
    ASSERT_EQ(bytes.size() >= 2 ? bytes[bytes.size() - 2] : 0, 0xFF);

    for (const std::uint64_t padding : {std::uint64_t{100} << 10, std::uint64_t{1} << 30}) {
        SCOPED_TRACE(std::to_string(padding) + " bytes before the end marker");
        const std::string path = dir.file("padded.jpg");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 2));
            out.seekp(static_cast<std::streamoff>(padding), std::ios::cur);  // a hole of zeros
            out.write("\xFF\xD9", 2);
        }
        const std::uint64_t before = bytesRead();
        const auto doc = openCheaply<CMorvaneDocJpg>("padded", path);
        const std::uint64_t read = bytesRead() - before;
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), packedRows(*expected));
        if (padding < kTailBound) {
            EXPECT_GT(read, padding) << "bytes read";
            EXPECT_EQ(doc->GetLoadWarning(), EditorText::JpegDamaged);
        } else {
            EXPECT_LT(read, 2 * kTailBound) << "bytes read";
        }
        std::filesystem::remove(path);
    }
}

// A big picture that would fit, in a file far too short for its blocks: it
// is damaged, and refused as such before its picture is reserved, where
// reading it cost the whole picture (27 MB) for the 64 x 64 it holds.
TEST_F(HostileHeaderTest, ABigJpegInAFileTooShortForItsBlocksIsRefusedAsDamaged)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        boxes.shown.clear();
        const auto start = std::chrono::steady_clock::now();
        auto doc = open<CMorvaneDocJpg>(jpegClaiming(dir, progressive, 3000, 3000));
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                start);
        EXPECT_FALSE(doc);
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Beim Lesen der Datei ist ein Fehler aufgetreten",
                                                           "Das Dokument konnte nicht geöffnet werden."}));
        std::cout << (progressive ? "progressive" : "baseline") << " 3000 x 3000: refused in " << took.count()
                  << " µs\n";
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
    // Wider than the library allows unless told otherwise (a million pixels).
    png = open<CMorvaneDocPng>(pngPicture(1100000, 1));
    ASSERT_TRUE(png) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(png->GetImageSize(), CSize(1100000, 1));
}

// A 64 x 64 JPEG with these segments (marker, data) after its start,
// written piece by piece: under the sanitizers the test may hold no more
// than the readers.
std::string jpegWithSegments(TempDir& dir, const std::vector<std::pair<int, std::vector<std::uint8_t>>>& segments)
{
    const std::vector<std::uint8_t> bytes = jpegClaiming(dir, false, 64, 64);
    const std::string path = dir.file("segments.jpg");
    std::ofstream out(path, std::ios::binary);
    const auto write = [&out](const std::uint8_t* data, std::size_t size) {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    };
    write(bytes.data(), 2);
    for (const auto& [marker, data] : segments) {
        const std::size_t length = data.size() + 2;
        const std::uint8_t head[4] = {0xFF, static_cast<std::uint8_t>(marker), static_cast<std::uint8_t>(length >> 8),
                                      static_cast<std::uint8_t>(length)};
        write(head, sizeof head);
        write(data.data(), data.size());
    }
    write(bytes.data() + 2, bytes.size() - 2);
    return path;
}

std::vector<std::uint8_t> withSignature(std::string_view signature, std::vector<std::uint8_t> data)
{
    data.insert(data.begin(), signature.begin(), signature.end());
    return data;
}

// A little-endian EXIF whose IFD0 holds one Orientation entry, its IFD0
// offset given.
std::vector<std::uint8_t> exifWithOrientation(std::uint16_t orientation, std::uint32_t ifd0 = 8)
{
    return {'I',
            'I',
            42,
            0,
            std::uint8_t(ifd0),
            std::uint8_t(ifd0 >> 8),
            std::uint8_t(ifd0 >> 16),
            std::uint8_t(ifd0 >> 24),
            1,
            0,
            0x12,
            0x01,
            3,
            0,
            1,
            0,
            0,
            0,
            std::uint8_t(orientation),
            std::uint8_t(orientation >> 8),
            0,
            0,
            0,
            0,
            0,
            0};
}

// A 40 x 30 BMP with a version 5 header whose colour space and profile place
// are given, then the bytes after its rows.
std::vector<std::uint8_t> bmpWithProfile(std::uint32_t colourSpace, std::uint32_t profileData,
                                         std::uint32_t profileSize, const std::vector<std::uint8_t>& after)
{
    Bytes b = bmpHeaders(40, 30, 24, 0, 138, 0, 124);
    b.u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0).u32(colourSpace);
    for (int i = 0; i < 12; ++i)
        b.u32(0);
    b.u32(4).u32(profileData).u32(profileSize).u32(0);
    b.raw(patternRows(40, 30)).raw(after);
    return b.get();
}

// Metadata that lies about itself: an Orientation out of range, an EXIF
// that points outside itself, 16 MB of XMP, profiles that are broken or
// incomplete. Each picture opens as stored, cheaply.
TEST_F(HostileHeaderTest, MetadataThatDoesNotHoldTogetherOpensAsStored)
{
    using namespace std::string_view_literals;
    constexpr int kApp1 = 0xE1, kApp2 = 0xE2;
    const std::vector<std::uint8_t> noise = [] {
        std::vector<std::uint8_t> bytes(60000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
        return bytes;
    }();
    std::vector<std::pair<int, std::vector<std::uint8_t>>> hugeXmp{
        {kApp1, withSignature("http://ns.adobe.com/xap/1.0/\0"sv, std::vector<std::uint8_t>(60000, ' '))}};
    for (int i = 0; i < 280; ++i)
        hugeXmp.push_back({kApp1, withSignature("http://ns.adobe.com/xmp/extension/\0"sv, noise)});
    std::vector<std::uint8_t> iccPiece = withSignature("ICC_PROFILE\0"sv, noise);
    iccPiece.insert(iccPiece.begin() + 12, {1, 1});
    std::vector<std::uint8_t> firstOfThree = iccPiece;
    firstOfThree[13] = 3;

    struct JpegCase {
        const char* what;
        std::vector<std::pair<int, std::vector<std::uint8_t>>> segments;
    };
    const JpegCase jpegs[] = {
        {"Orientation 0", {{kApp1, withSignature("Exif\0\0"sv, exifWithOrientation(0))}}},
        {"Orientation 99", {{kApp1, withSignature("Exif\0\0"sv, exifWithOrientation(99))}}},
        {"IFD0 outside the EXIF", {{kApp1, withSignature("Exif\0\0"sv, exifWithOrientation(6, 0xFFFFFFF0))}}},
        {"16 MB of XMP", hugeXmp},
        {"a profile of noise", {{kApp2, iccPiece}}},
        {"one piece of three", {{kApp2, firstOfThree}}},
    };
    for (const JpegCase& c : jpegs) {
        SCOPED_TRACE(c.what);
        const auto doc = openCheaply<CMorvaneDocJpg>(c.what, jpegWithSegments(dir, c.segments));
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(doc->GetImageSize(), CSize(64, 64));
    }

    struct PngCase {
        const char* what;
        PngChunks chunks;
        PngChunks after;
    };
    const PngCase pngs[] = {
        {"eXIf Orientation 99", {{"eXIf", exifWithOrientation(99)}}, {}},
        {"eXIf outside itself", {{"eXIf", exifWithOrientation(3, 4000)}}, {}},
        {"a profile of noise", {{"iCCP", withSignature("ICC profile\0\0"sv, noise)}}, {}},
        {"eXIf Orientation 0 after the data", {}, {{"eXIf", exifWithOrientation(0)}}},
        {"eXIf outside itself after the data", {}, {{"eXIf", exifWithOrientation(6, 0xFFFFFFF0)}}},
        {"a second eXIf after the data", {{"eXIf", exifWithOrientation(1)}}, {{"eXIf", exifWithOrientation(6)}}},
        {"a profile of noise after the data", {}, {{"iCCP", withSignature("ICC profile\0\0"sv, noise)}}},
        {"more data after the data", {}, {{"IDAT", noise}}},
    };
    for (const PngCase& c : pngs) {
        SCOPED_TRACE(c.what);
        const auto doc = openCheaply<CMorvaneDocPng>(c.what, pngPicture(40, 30, c.chunks, c.after));
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(packedRows(*doc), openedRows(40, 30));
    }
    // After the data: a file that ends inside a chunk, and chunks of text
    // beyond what a reader keeps.
    std::vector<std::uint8_t> cut = pngPicture(40, 30, {}, {{"tEXt", withSignature("Comment\0"sv, noise)}});
    cut.resize(cut.size() - 30000);
    writeFile(dir.file("cut.png"), cut);
    {
        // 20 MB of small text chunks after the data, more than a reader
        // keeps, written piece by piece (the sanitizers' allocator refuses
        // the test a buffer that large).
        const std::vector<std::uint8_t> picture = pngPicture(40, 30);
        PngFileWriter out(dir.file("endless.png"));
        out.raw({picture.begin(), picture.end() - 12});
        const std::vector<std::uint8_t> text = withSignature("Comment\0"sv, std::vector<std::uint8_t>(4000, 'x'));
        for (int i = 0; i < 5000; ++i) {
            out.begin("tEXt", text.size());
            out.data(text);
            out.end();
        }
        out.raw({picture.end() - 12, picture.end()});
    }
    for (const auto& [what, name] :
         {std::pair{"cut off after the data", "cut.png"}, std::pair{"20 MB of text after the data", "endless.png"}}) {
        SCOPED_TRACE(what);
        const auto doc = openCheaply<CMorvaneDocPng>(what, dir.file(name));
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(packedRows(*doc), openedRows(40, 30));
        std::uint64_t kept = 0;
        for (const auto& chunk : doc->GetMetadata().pngChunks)
            kept += chunk.data.size();
        EXPECT_LE(kept, kMetadataBudget);
    }
    // Version 5 BMP headers: a profile far outside the file, larger than a
    // reader keeps, cut off, inside the rows, of noise, or in another file,
    // which is never looked for. Profiles after the rows start at 124 + 3600.
    constexpr std::uint32_t kEmbedded = 0x4D424544, kLinked = 0x4C494E4B, kAfterRows = 124 + 3600;
    const std::string linkedName = "/etc/passwd";
    const struct BmpCase {
        const char* what;
        std::vector<std::uint8_t> file;
        bool kept;
    } bmps[] = {
        {"a profile far outside the file", bmpWithProfile(kEmbedded, 0xFFFFFFF0, 1000, noise), false},
        {"a profile of 4 GB", bmpWithProfile(kEmbedded, kAfterRows, 0xFFFFFFFF, noise), false},
        {"a profile cut off", bmpWithProfile(kEmbedded, kAfterRows, 4 << 20, noise), false},
        {"a profile inside the rows", bmpWithProfile(kEmbedded, 200, 1000, noise), false},
        {"a profile of noise", bmpWithProfile(kEmbedded, kAfterRows + 8, 1000, noise), true},
        {"a linked profile", bmpWithProfile(kLinked, kAfterRows, 12, {linkedName.begin(), linkedName.end()}), false},
    };
    for (const BmpCase& c : bmps) {
        SCOPED_TRACE(c.what);
        const auto doc = openCheaply<CMorvaneDocBmp>(c.what, c.file);
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(doc->GetImageSize(), CSize(40, 30));
        EXPECT_EQ(doc->GetMetadata().iccProfile.size(), c.kept ? 1000u : 0u);
        EXPECT_EQ(doc->GetDisplayColour(), nullptr);
    }
    // 16 MB of XMP in one chunk, before the picture's data.
    const std::vector<std::uint8_t> plain = pngPicture(40, 30);
    const std::string path = dir.file("xmp.png");
    {
        PngFileWriter out(path);
        out.raw({plain.begin(), plain.begin() + 33});  // signature and header
        const std::vector<std::uint8_t> keyword = withSignature("XML:com.adobe.xmp\0\0\0\0\0"sv, {});
        const std::vector<std::uint8_t> spaces(1 << 20, ' ');
        out.begin("iTXt", keyword.size() + 16 * spaces.size());
        out.data(keyword);
        for (int i = 0; i < 16; ++i)
            out.data(spaces);
        out.end();
        out.raw({plain.begin() + 33, plain.end()});
    }
    const auto doc = openCheaply<CMorvaneDocPng>("16 MB of XMP", path);
    ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(packedRows(*doc), openedRows(40, 30));
}

// Under the sanitizers no reservation may reach a picture's size.
#if MORVANE_COUNT_ALLOCATIONS
// A field of /proc/self/status in bytes.
std::uint64_t statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    std::uint64_t kilobytes = 0;
    while (status >> word)
        if (word == key + ":" && status >> kilobytes)
            return kilobytes << 10;
    return 0;
}

// What reading the file and turning it into 24-bit rows made this process
// hold at most beside what it held before, in the sizes of the 24-bit
// picture and its extra plane (alpha, low bytes), which costs its own size.
template <typename Picture>
double residentCostOfReading(const std::string& path, Picture& image)
{
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const std::uint64_t before = statusBytes("VmRSS");
    image.Load(ar);
    image.ConvertTo24();
    const std::uint64_t peak = statusBytes("VmHWM");
    return static_cast<double>(peak - std::min(peak, before)) /
           ((3.0 + image.GetPlaneLayout().Bytes()) * static_cast<double>(image.GetWidth()) *
            static_cast<double>(image.GetHeight()));
}

// An RLE8 picture whose rows are runs of 255 pixels, the indices counting up
// from the row's number, through a palette whose entries all differ.
std::vector<std::uint8_t> rle8Picture(std::uint32_t width, std::uint32_t height)
{
    Bytes b = bmpHeaders(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 8, 1);
    for (unsigned i = 0; i < 256; ++i)
        b.u8(i).u8(255 - i).u8(i ^ 0x5A).u8(0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; x += 255)
            b.u8(std::min<std::uint32_t>(255, width - x)).u8((x / 255 + y) & 0xFF);
        b.u8(0).u8(0);
    }
    return b.u8(0).u8(1);
}

// Legal pictures of a hundred megabytes: what the readers hold beside the
// picture while it is read and made 24-bit is a row or two, where the rows
// of an interlaced PNG with alpha were held whole (2.3 times the picture)
// and a palette picture in both depths (1.3 times).
struct LegalGiantTest : DocFixture {};

TEST_F(LegalGiantTest, CostsLittleMoreThanItsPicture)
{
    constexpr double kAtMost = 1.1;
    {
        constexpr std::uint32_t width = 6000, height = 6000;
        writeFile(dir.file("giant.bmp"), rle8Picture(width, height));
        BmpImage image;
        const double cost = residentCostOfReading(dir.file("giant.bmp"), image);
        std::cout << "RLE8 " << width << " x " << height << ": " << cost << " times its picture\n";
        EXPECT_LE(cost, kAtMost);
        ASSERT_EQ(image.GetBitsPerPixel(), 24);
        bool asWritten = true;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned i = (x / 255 + y) & 0xFF;
                const std::uint8_t* pixel = image.GetBits() + 3 * (std::uint64_t{y} * width + x);
                asWritten &= pixel[0] == i && pixel[1] == 255 - i && pixel[2] == (i ^ 0x5A);
            }
        EXPECT_TRUE(asWritten);
    }
    {
        constexpr std::uint32_t width = 4000, height = 3000;
        {
            // Stored, not compressed: the samples are noise anyway.
            const std::vector<std::uint8_t> rows = pngRows(width, height, true, true);
            std::vector<std::uint8_t> stored(compressBound(rows.size()));
            uLongf storedSize = stored.size();
            compress2(stored.data(), &storedSize, rows.data(), rows.size(), Z_NO_COMPRESSION);
            stored.resize(storedSize);
            writeFile(dir.file("giant.png"),
                      PngFile().header(width, height, true, true).chunk("IDAT", stored).chunk("IEND", {}).bytes);
        }
        PngImage image;
        const double cost = residentCostOfReading(dir.file("giant.png"), image);
        std::cout << "Adam7 RGBA " << width << " x " << height << ": " << cost << " times its picture\n";
        EXPECT_LE(cost, kAtMost);
        const std::vector<std::uint8_t> expected = openedRows(width, height);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.GetBits()));
    }
}
#endif

}  // namespace
