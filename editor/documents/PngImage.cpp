#include "PngImage.h"

#include "EditorText.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <zlib.h>

IMPLEMENT_DYNAMIC(PngException, ImageException)

const char* PngException::MessageOf(int cause)
{
    switch (cause) {
    case readFailed: return EditorText::ReadFailed;
    case writeFailed: return EditorText::WriteFailed;
    default: return nullptr;
    }
}

int PngException::ReportError(UINT nType, UINT nMessageID)
{
    return ReportMessage(MessageOf(cause), nType, nMessageID);
}

// libpng reports fatal errors by jumping back to png_jmpbuf; its own words
// (English, on standard error) are kept from the user, who is told with the
// format's message. As in the JPEG code, every function that holds a jump
// point keeps only trivially destructible objects in its frame and touches no
// local after setjmp, so the jump skips no destructor. No C++ exception
// crosses the library either: the archive callbacks catch the archive's
// exception, keep it, and end the library's work with png_error.

namespace {

// The archive as libpng's data source or sink, with the exception the archive
// threw, if any, to be thrown again once the library is out of the way.
//
// Once the picture's last row is decoded, reading stops: what the file holds
// after it (more compressed data, more data chunks, the end chunk) is not
// read, but for the few bytes where a picture's data ends, so that its last
// checksum is still checked. The stop is a png_error with stopped set. The
// chunks after the data (text, eXIf) are then read within the metadata
// budget, where the picture's data ended as it should.
struct PngStream {
    CArchive* archive;
    CException* pending;
    std::uint64_t rowsLeft;         // rows the library has yet to decode, every pass counted
    std::size_t trailingAllowance;  // bytes to read once rowsLeft is 0
    bool stopped;                   // reading ended at a complete picture
    bool afterData = false;         // reading the chunks after the picture's data
};

constexpr std::uint64_t kRowsUnknown = UINT64_MAX;
constexpr std::size_t kTrailingBytes = 4 << 10;

extern "C" void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are about chunks the reader does not use or data it reads past;
// the picture itself is whole.
extern "C" void PngWarning(png_structp, png_const_charp) {}

// libpng's read or write object with its information record, made at once
// and destroyed however the read or write ends. It lives in Read or Write,
// whose frames hold no jump point.
class PngObjects {
public:
    explicit PngObjects(bool reading) : m_reading(reading)
    {
        png = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning)
                      : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!info) {
            destroy();
            AfxThrowMemoryException();
        }
    }
    ~PngObjects() { destroy(); }
    PngObjects(const PngObjects&) = delete;
    PngObjects& operator=(const PngObjects&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    void destroy()
    {
        if (m_reading)
            png_destroy_read_struct(&png, &info, nullptr);
        else
            png_destroy_write_struct(&png, &info);
    }

    bool m_reading;
};

// The chunks the picture's metadata is made of, as the library meets them
// before and after the picture data, within the budget.
struct KeptChunks {
    std::vector<PictureMetadata::Chunk> chunks;
    std::uint64_t bytes = 0;

    // Never throws: it runs inside the library.
    void Add(const png_byte* name, std::span<const std::uint8_t> data) noexcept
    {
        static constexpr const char* kKept[] = {"eXIf", "iCCP", "iTXt", "tEXt", "zTXt", "sRGB", "gAMA", "cHRM", "cICP"};
        PictureMetadata::Chunk chunk{{char(name[0]), char(name[1]), char(name[2]), char(name[3])}, {}};
        if (std::none_of(std::begin(kKept), std::end(kKept), [&](const char* k) { return chunk.Is(k); }) ||
            bytes + data.size() > kMetadataBudget)
            return;
        try {
            chunk.data.assign(data.begin(), data.end());
            chunks.push_back(std::move(chunk));
            bytes += data.size();
        } catch (const std::bad_alloc&) {}
    }
};

extern "C" int PngKeepChunk(png_structp png, png_unknown_chunkp chunk)
{
    static_cast<KeptChunks*>(png_get_user_chunk_ptr(png))->Add(chunk->name, {chunk->data, chunk->size});
    return 1;  // handled: the library keeps nothing of it
}

constexpr std::string_view kXmpKeyword{"XML:com.adobe.xmp\0", 18};

// The zlib stream that follows a profile's name and method byte, inflated
// to at most limit bytes; empty when it is broken or larger.
std::vector<std::uint8_t> inflated(std::span<const std::uint8_t> data, std::uint64_t limit)
{
    std::vector<std::uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    std::uint8_t piece[16384];
    while (result == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof piece - z.avail_out;
        if ((result != Z_OK && result != Z_STREAM_END) || out.size() + produced > limit ||
            (result == Z_OK && produced == 0 && z.avail_in == 0)) {
            result = Z_DATA_ERROR;
            break;
        }
        out.insert(out.end(), piece, piece + produced);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        out.clear();
    return out;
}

// The kept chunks as the picture's metadata: the EXIF, profile and XMP that
// move between formats out of theirs, the rest as it came. The compressed
// profile and the XMP chunk stay too, so that a PNG gets them back as they
// were.
// Taken chunks leave kept, so that those after the picture data can follow.
void takeMetadata(KeptChunks& kept, PictureMetadata& m)
{
    const std::vector<PictureMetadata::Chunk> taken = std::move(kept.chunks);
    kept.chunks.clear();
    for (PictureMetadata::Chunk chunk : taken) {
        const std::span<const std::uint8_t> data = chunk.data;
        if (chunk.Is("eXIf")) {
            if (m.exif.empty())
                m.exif = std::move(chunk.data);
            continue;
        }
        if (chunk.Is("iCCP") && m.iccProfile.empty()) {
            // A name of 1 to 79 bytes, its end, method 0, the zlib stream.
            const auto end = std::find(data.begin(), data.end(), 0);
            if (end != data.end() && data.end() - end > 2 && end[1] == 0)
                m.iccProfile = inflated({end + 2, data.end()}, kMetadataItemLimit);
        } else if (chunk.Is("iTXt") && m.xmp.empty() && data.size() > kXmpKeyword.size() + 2 &&
                   std::memcmp(data.data(), kXmpKeyword.data(), kXmpKeyword.size()) == 0) {
            // Compressed or not, a method byte, a language and a translated
            // keyword (each ended by 0), the text.
            const bool compressed = data[kXmpKeyword.size()] != 0;
            auto text = data.begin() + static_cast<std::ptrdiff_t>(kXmpKeyword.size() + 2);
            for (int i = 0; i < 2; ++i) {
                text = std::find(text, data.end(), 0);
                if (text != data.end())
                    ++text;
            }
            if (compressed)
                m.xmp = inflated({text, data.end()}, kMetadataItemLimit);
            else
                m.xmp.assign(text, data.end());
        }
        m.pngChunks.push_back(std::move(chunk));
    }
}

// A chunk made anew from a signature (or keyword) and data.
PictureMetadata::Chunk makeChunk(const char* type, std::string_view head, std::span<const std::uint8_t> data)
{
    PictureMetadata::Chunk chunk{{type[0], type[1], type[2], type[3]}, {}};
    chunk.data.assign(head.begin(), head.end());
    chunk.data.insert(chunk.data.end(), data.begin(), data.end());
    return chunk;
}

// What a PNG writes of the metadata: the colour chunks before the palette,
// the rest after it, each in the order it came.
struct ChunksToWrite {
    std::vector<PictureMetadata::Chunk> beforePalette;
    std::vector<PictureMetadata::Chunk> afterPalette;
};

// A profile goes only with pixels of its kind: grey with grey.
ChunksToWrite chunksToWrite(const PictureMetadata& m, bool grey)
{
    ChunksToWrite out;
    const bool profileFits = ProfileFits(m.iccProfile, grey);
    bool hasProfile = false, hasXmp = false;
    for (const PictureMetadata::Chunk& chunk : m.pngChunks) {
        if (chunk.Is("iCCP") && !profileFits)
            continue;
        const bool colour = chunk.Is("iCCP") || chunk.Is("sRGB") || chunk.Is("gAMA") || chunk.Is("cHRM") ||
                            chunk.Is("cICP");
        hasProfile = hasProfile || chunk.Is("iCCP");
        hasXmp = hasXmp || (chunk.Is("iTXt") && chunk.data.size() >= kXmpKeyword.size() &&
                            std::memcmp(chunk.data.data(), kXmpKeyword.data(), kXmpKeyword.size()) == 0);
        (colour ? out.beforePalette : out.afterPalette).push_back(chunk);
    }
    if (!hasProfile && profileFits && !m.iccProfile.empty() && m.iccProfile.size() <= kMetadataItemLimit) {
        uLongf size = compressBound(static_cast<uLong>(m.iccProfile.size()));
        std::vector<std::uint8_t> packed(size);
        if (compress2(packed.data(), &size, m.iccProfile.data(), static_cast<uLong>(m.iccProfile.size()), 9) == Z_OK) {
            packed.resize(size);
            out.beforePalette.insert(out.beforePalette.begin(),
                                     makeChunk("iCCP", std::string_view("ICC profile\0\0", 13), packed));
        }
    }
    if (!m.exif.empty())
        out.afterPalette.insert(out.afterPalette.begin(), makeChunk("eXIf", {}, m.exif));
    if (!hasXmp && !m.xmp.empty()) {
        // Uncompressed, no language, no translated keyword.
        static constexpr std::string_view kHead{"XML:com.adobe.xmp\0\0\0\0\0", 22};
        out.afterPalette.push_back(makeChunk("iTXt", kHead, m.xmp));
    }
    return out;
}

struct PngReader {
    png_structp png;
    png_infop info;
    PngStream stream;
    std::uint32_t width;
    std::uint32_t height;
    int channels;            // 3, or 4 with alpha, after the transformations
    int bitDepth;            // 8 or 16 after the transformations
    int sampleBits;          // of the file's samples, 8 for fewer
    std::uint64_t rowBytes;  // of the library's rows after the transformations
    bool interlaced;
    bool rewriting;  // the rows shown are held while the library writes one
    KeptChunks* kept;
    int fileColourType;  // as the file stores it
    int fileDepth;
    int xPelsPerMeter;
    int yPelsPerMeter;
};

struct PngWriter {
    png_structp png;
    png_infop info;
    PngStream stream;
};

extern "C" void PngReadData(png_structp png, png_bytep data, std::size_t length)
{
    auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    const png_bytep header = length == 8 ? data : nullptr;
    if (stream->rowsLeft == 0) {
        if (length > stream->trailingAllowance) {
            stream->stopped = true;
            png_error(png, "picture complete");
        }
        stream->trailingAllowance -= length;
    }
    bool complete = true;
    try {
        while (complete && length > 0) {
            const UINT piece = static_cast<UINT>(std::min<std::size_t>(length, 1u << 30));
            complete = stream->archive->Read(data, piece) == piece;
            data += piece;
            length -= piece;
        }
    } catch (CException* e) {
        stream->pending = e;
        complete = false;
    }
    if (!complete)
        png_error(png, stream->pending ? "read error" : "unexpected end of file");
    // More picture data after the picture holds no metadata and may be
    // long: reading the end stops at its chunk's header (which the library
    // reads as 8 bytes of their own).
    if (stream->afterData && header && std::memcmp(header + 4, "IDAT", 4) == 0)
        png_error(png, "data after the picture");
}

extern "C" void PngWriteData(png_structp png, png_bytep data, std::size_t length)
{
    auto* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    bool written = true;
    try {
        WriteAll(*stream->archive, data, length);
    } catch (CException* e) {
        stream->pending = e;
        written = false;
    }
    if (!written)
        png_error(png, "write error");
}

extern "C" void PngFlushData(png_structp)
{
    // The save path flushes the archive and the file when the picture is complete.
}

// Counts the rows the library decodes: it calls this for each of them,
// after its last byte is in and before it is handed out.
extern "C" void PngRowDecoded(png_structp png, png_row_infop, png_bytep)
{
    auto* stream = static_cast<PngStream*>(png_get_user_transform_ptr(png));
    if (stream->rowsLeft != kRowsUnknown && stream->rowsLeft > 0)
        --stream->rowsLeft;
}

// The rows the library decodes for the picture: each of the seven passes
// of an interlaced file that has columns has its own.
std::uint64_t rowsToDecode(std::uint32_t width, std::uint32_t height, bool interlaced)
{
    if (!interlaced)
        return height;
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(width, pass) > 0)
            rows += PNG_PASS_ROWS(height, pass);
    return rows;
}

// What a file's chunks may make the library reserve. Only the header,
// palette, transparency, resolution and picture data are used; every other
// chunk is read past in small pieces, whatever length it declares, and
// nothing of it is kept. Width and height are left to the memory check: PNG's own largest
// sizes are legal pictures.
void limitChunks(png_structp png)
{
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, 4 << 20);
    png_set_chunk_cache_max(png, 1);  // 1: none at all
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte resolution[] = {'p', 'H', 'Y', 's', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, resolution, 1);
}

// Signature, header and the transformations to blue, green, red (and alpha)
// in 8 or 16 bits; false after a libpng error.
bool readHeader(PngReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r.stream, PngReadData);
    limitChunks(r.png);
    png_set_read_user_chunk_fn(r.png, r.kept, PngKeepChunk);
    png_read_info(r.png, r.info);
    r.fileColourType = png_get_color_type(r.png, r.info);
    r.fileDepth = png_get_bit_depth(r.png, r.info);
    // Palette to RGB, grey below 8 bits to 8, a transparent colour to alpha.
    png_set_expand(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_bgr(r.png);
    const bool alpha = (png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    // 16-bit samples stay 16 bits: the picture takes their high bytes, the
    // extra plane their low bytes.
    const bool sixteen = png_get_bit_depth(r.png, r.info) == 16;
    r.sampleBits = sixteen ? 16 : 8;
    // The library puts the passes of an interlaced file together in the
    // caller's rows only when they are the picture's; rows that are split
    // into the picture and its plane come pass by pass, each pixel straight
    // to its place, so that no whole picture of them is held.
    r.interlaced = png_get_interlace_type(r.png, r.info) == PNG_INTERLACE_ADAM7;
    if (r.interlaced && !alpha && !sixteen)
        png_set_interlace_handling(r.png);
    png_set_read_user_transform_fn(r.png, PngRowDecoded);
    png_set_user_transform_info(r.png, &r.stream, 0, 0);

    r.width = png_get_image_width(r.png, r.info);
    r.height = png_get_image_height(r.png, r.info);
    r.channels = alpha ? 4 : 3;
    r.bitDepth = sixteen ? 16 : 8;
    r.rowBytes = std::uint64_t(r.width) * r.channels * (r.bitDepth / 8);
    r.stream.rowsLeft = rowsToDecode(r.width, r.height, r.interlaced);
    png_uint_32 x = 0, y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(r.png, r.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x <= PNG_UINT_31_MAX &&
        y <= PNG_UINT_31_MAX) {
        r.xPelsPerMeter = static_cast<int>(x);
        r.yPelsPerMeter = static_cast<int>(y);
    }
    return true;
}

// What the library reserves for its rows when they start: the row and the
// one before it, at most 8 bytes a pixel and a few bytes beside.
std::uint64_t libraryRowBytes(std::uint32_t width)
{
    return 2 * (8 * (std::uint64_t(width) + 8) + 64);
}

// The library's row buffers, with the rows as readHeader worked them out;
// false after a libpng error.
bool startRows(PngReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_update_info(r.png, r.info);
    return png_get_channels(r.png, r.info) == r.channels && png_get_bit_depth(r.png, r.info) == r.bitDepth &&
           png_get_rowbytes(r.png, r.info) == r.rowBytes;
}

// All rows through the row pointers, every pass of an interlaced file;
// false after a libpng error other than the stop at a complete picture.
bool readImage(PngReader& r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return r.stream.stopped;
    png_read_image(r.png, rows);
    return true;
}

// The chunks after the picture's data up to the end chunk, kept as before
// it; false where the file ends early, is damaged there or holds more than
// the trailing allowance, which leaves the picture as it is.
bool readEnd(PngReader& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    // Without the information record the library skips every chunk.
    png_read_end(r.png, r.info);
    return true;
}

// One pass of an interlaced file into every row, each of its pixels spread
// over the block that the later passes fill in (the library's display rows),
// so that the picture shows whole after each pass; after the last the rows
// are those a read in one go gives. Rows that are shown are written while
// nobody looks at them. False after a libpng error other than the stop at a
// complete picture.
bool readPass(PngReader& r, const Image& image, png_bytepp rows, bool shown)
{
    if (setjmp(png_jmpbuf(r.png))) {
        if (r.rewriting)
            image.EndRewrite();
        r.rewriting = false;
        return r.stream.stopped;
    }
    for (std::uint32_t y = 0; y < r.height; ++y) {
        if (shown) {
            image.BeginRewrite();
            r.rewriting = true;
        }
        png_read_row(r.png, nullptr, rows[y]);
        if (shown) {
            r.rewriting = false;
            image.EndRewrite();
        }
    }
    return true;
}

// An interlaced file pass by pass into the picture's rows, the picture
// shown after each.
bool readPasses(PngReader& r, const Image& image, png_bytepp rows)
{
    const std::uint64_t total = std::max<std::uint64_t>(1, rowsToDecode(r.width, r.height, true));
    for (int pass = 0; pass < 7 && !r.stream.stopped; ++pass) {
        if (!readPass(r, image, rows, true))
            return false;
        const std::uint64_t decoded = total - std::min(total, r.stream.rowsLeft);
        image.ReportPass({pass + 1, 7, static_cast<int>(decoded * 100 / total), pass == 6 || r.stream.stopped});
    }
    return true;
}

// Adam7's pixels as blocks: each pixel of a pass stands for the block to
// its right and below it that only later passes fill in.
constexpr std::uint32_t kBlockWidth[7] = {8, 4, 4, 2, 2, 1, 1};
constexpr std::uint32_t kBlockHeight[7] = {8, 8, 4, 4, 2, 2, 1};

// Spreads the pixels that pass has just put into picture row y (24 bits,
// rowOf giving a row's bytes) over their blocks.
template <typename RowOf>
void spreadOverBlocks(const RowOf& rowOf, std::uint32_t width, std::uint32_t height, std::uint32_t y, int pass)
{
    const std::uint32_t blockWidth = kBlockWidth[pass], blockHeight = kBlockHeight[pass];
    const std::uint32_t start = PNG_PASS_START_COL(pass), step = 1u << PNG_PASS_COL_SHIFT(pass);
    std::uint8_t* row = rowOf(y);
    for (std::uint32_t x = start; x < width; x += step)
        for (std::uint32_t i = 1; i < blockWidth && x + i < width; ++i)
            std::memcpy(row + 3 * std::size_t{x + i}, row + 3 * std::size_t{x}, 3);
    for (std::uint32_t below = y + 1; below < std::min(height, y + blockHeight); ++below) {
        std::uint8_t* to = rowOf(below);
        for (std::uint32_t x = start; x < width; x += step)
            std::memcpy(to + 3 * std::size_t{x}, row + 3 * std::size_t{x},
                        3 * std::size_t{std::min(blockWidth, width - x)});
    }
}

// One row of a file without interlacing, into the caller's buffer.
bool readRow(PngReader& r, png_bytep row)
{
    if (setjmp(png_jmpbuf(r.png)))
        return r.stream.stopped;
    png_read_row(r.png, row, nullptr);
    return true;
}

// The extra plane of a file's pixels after the transformations.
PlaneLayout layoutOf(const PngReader& r)
{
    PlaneLayout layout;
    layout.alpha = r.channels == 4;
    if (r.bitDepth == 16) {
        layout.lowColourBytes = (r.fileColourType & ~PNG_COLOR_MASK_ALPHA) == PNG_COLOR_TYPE_GRAY ? 1 : 3;
        layout.lowAlpha = layout.alpha;
    }
    return layout;
}

// Blue, green, red (and alpha) samples of 8 or 16 bits, most significant
// byte first, of width pixels into the picture's pixels (their high bytes)
// and the plane's, every spread-th pixel of each; false when some pixel was
// not opaque.
bool splitRow(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* plane, std::uint32_t width, const PngReader& r,
              const PlaneLayout& layout, std::size_t spread = 1)
{
    unsigned opaque = 1;
    const int sample = r.bitDepth / 8;
    const std::size_t planeStep = static_cast<std::size_t>(layout.Bytes()) * spread;
    for (std::uint32_t x = 0; x < width; ++x, in += r.channels * sample, out += 3 * spread, plane += planeStep) {
        for (int c = 0; c < 3; ++c)
            out[c] = in[c * sample];
        std::uint8_t* p = plane;
        if (layout.alpha) {
            *p++ = in[3 * sample];
            opaque &= in[3 * sample] == 255 && in[4 * sample - 1] == 255;
        }
        if (layout.lowColourBytes == 1)
            *p++ = in[1];
        else if (layout.lowColourBytes == 3)
            for (int c = 0; c < 3; ++c)
                *p++ = in[2 * c + 1];
        if (layout.lowAlpha)
            *p = in[7];
    }
    return opaque != 0;
}

void writeChunks(png_structp png, const std::vector<PictureMetadata::Chunk>& chunks)
{
    for (const PictureMetadata::Chunk& chunk : chunks)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>(chunk.type.data()), chunk.data.data(),
                        chunk.data.size());
}

// How a picture is written: truecolour, or grey or with a palette where the
// file was and every pixel still fits (warping samples, it makes no new
// colours).
struct PngForm {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    PlaneLayout layout;                              // the plane written beside the colour
    unsigned greyStep = 1;                           // grey: the 8-bit value of one step of the file's depth
    std::vector<png_color> palette;                  // palette: the file's entries
    std::unordered_map<std::uint32_t, int> indexOf;  // palette: each colour's first entry
    ByteBuffer row;                                  // grey and palette: one row of samples

    std::vector<png_byte> paletteAlpha;  // palette: the file's tRNS entries
    ByteBuffer samples;                  // with a plane: one row as the file holds it

    static std::uint32_t Key(const std::uint8_t* bgr, unsigned alpha = 255)
    {
        return bgr[0] | bgr[1] << 8 | std::uint32_t(bgr[2]) << 16 | std::uint32_t(alpha) << 24;
    }
};

// The alpha of a pixel of the plane, 255 without one.
inline unsigned alphaAt(const Image& image, const PngForm& form, std::uint32_t x, std::uint32_t y)
{
    return form.layout.alpha ? image.ExtraRowToWrite(y)[x * static_cast<std::uint32_t>(form.layout.Bytes())] : 255;
}

PngForm formFor(const Image& image, const PictureMetadata& m)
{
    PngForm form;
    form.layout = image.GetPlaneLayout();
    const bool alpha = form.layout.alpha;
    const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
    if (m.greyBits > 0) {
        // Grey with alpha is stored in 8 or 16 bits only.
        const int depth = form.layout.Sixteen() ? 16 : (alpha ? 8 : std::min(m.greyBits, 8));
        const unsigned step = 255u / ((1u << std::min(depth, 8)) - 1);
        if (RowsAreGrey(image.RowToWrite(0), image.RowStrideToWrite(), width, height, step)) {
            form.colourType = alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
            form.depth = depth;
            form.greyStep = step;
        }
    } else if (!m.palette.empty() && !form.layout.Sixteen()) {
        for (std::size_t i = 0; i + 2 < m.palette.size(); i += 3) {
            const std::uint8_t bgr[3] = {m.palette[i + 2], m.palette[i + 1], m.palette[i]};
            const std::size_t entry = i / 3;
            const unsigned a = alpha && entry < m.paletteAlpha.size() ? m.paletteAlpha[entry] : 255;
            form.indexOf.emplace(PngForm::Key(bgr, a), static_cast<int>(entry));
            form.palette.push_back({m.palette[i], m.palette[i + 1], m.palette[i + 2]});
        }
        bool fits = true;
        for (std::uint32_t y = 0; fits && y < height; ++y) {
            const std::uint8_t* p = image.RowToWrite(y);
            for (std::uint32_t x = 0; fits && x < width; ++x, p += 3)
                fits = form.indexOf.count(PngForm::Key(p, alphaAt(image, form, x, y))) > 0;
        }
        if (fits) {
            form.colourType = PNG_COLOR_TYPE_PALETTE;
            form.depth = m.paletteBits;
            if (alpha)
                form.paletteAlpha.assign(m.paletteAlpha.begin(), m.paletteAlpha.end());
        }
    }
    if (form.colourType == PNG_COLOR_TYPE_RGB) {
        if (alpha)
            form.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        if (form.layout.Sixteen())
            form.depth = 16;
    }
    if ((form.colourType == PNG_COLOR_TYPE_GRAY && form.depth <= 8) || form.colourType == PNG_COLOR_TYPE_PALETTE)
        form.row = AfxAllocBytes(width);
    else if (!form.layout.Empty())
        form.samples = AfxAllocBytes(std::uint64_t{8} * width);
    return form;
}

// One row of a form with a plane, as the file holds it: red, green, blue
// (or grey) and alpha, each of 8 or 16 bits, most significant byte first.
const std::uint8_t* fileSamplesOf(const PngForm& form, const std::uint8_t* bgr, const std::uint8_t* plane,
                                  std::uint32_t width)
{
    const PlaneLayout& l = form.layout;
    const bool grey = form.colourType == PNG_COLOR_TYPE_GRAY || form.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool sixteen = l.Sixteen();
    std::uint8_t* out = form.samples.get();
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3) {
        const std::uint8_t* low = plane + (l.alpha ? 1 : 0);
        for (int c = grey ? 0 : 2; c >= 0; --c) {
            *out++ = bgr[c];
            if (sixteen)
                *out++ = low[l.lowColourBytes == 1 ? 0 : c];
        }
        if (l.alpha) {
            *out++ = plane[0];
            if (sixteen)
                *out++ = l.lowAlpha ? plane[l.Bytes() - 1] : plane[0];
        }
        plane += l.Bytes();
    }
    return form.samples.get();
}

// One row of samples of a grey or palette form, one byte each.
const std::uint8_t* samplesOf(const PngForm& form, const Image& image, std::uint32_t y, std::uint32_t width)
{
    const std::uint8_t* bgr = image.RowToWrite(y);
    std::uint8_t* out = form.row.get();
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3)
        out[x] = static_cast<std::uint8_t>(
            form.colourType == PNG_COLOR_TYPE_GRAY
                ? bgr[0] / form.greyStep
                : form.indexOf.find(PngForm::Key(bgr, alphaAt(image, form, x, y)))->second);
    return out;
}

bool writeAll(PngWriter& w, const Image& image, std::uint32_t width, std::uint32_t height, int xPelsPerMeter,
              int yPelsPerMeter, const ChunksToWrite& chunks, const PngForm& form)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w.stream, PngWriteData, PngFlushData);
    png_set_IHDR(w.png, w.info, width, height, form.depth, form.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(w.png, w.info, form.palette.data(), static_cast<int>(form.palette.size()));
        if (!form.paletteAlpha.empty())
            png_set_tRNS(w.png, w.info, form.paletteAlpha.data(), static_cast<int>(form.paletteAlpha.size()), nullptr);
    }
    if (xPelsPerMeter > 0 && yPelsPerMeter > 0)
        png_set_pHYs(w.png, w.info, static_cast<png_uint_32>(xPelsPerMeter), static_cast<png_uint_32>(yPelsPerMeter),
                     PNG_RESOLUTION_METER);
    png_write_info_before_PLTE(w.png, w.info);
    writeChunks(w.png, chunks.beforePalette);
    png_write_info(w.png, w.info);
    writeChunks(w.png, chunks.afterPalette);
    // The rows are blue, green, red, bottom row first; the file's are red,
    // green, blue (or samples of grey or palette, packed by the library),
    // top row first.
    if (form.colourType == PNG_COLOR_TYPE_RGB && form.layout.Empty()) {
        png_set_bgr(w.png);
        for (std::uint32_t y = height; y-- > 0;)
            png_write_row(w.png, image.RowToWrite(y));
    } else if (form.samples) {
        for (std::uint32_t y = height; y-- > 0;)
            png_write_row(w.png, fileSamplesOf(form, image.RowToWrite(y), image.ExtraRowToWrite(y), width));
    } else {
        if (form.depth < 8)
            png_set_packing(w.png);
        for (std::uint32_t y = height; y-- > 0;)
            png_write_row(w.png, samplesOf(form, image, y, width));
    }
    png_write_end(w.png, w.info);
    return true;
}

// Ends a failed read or write: the archive's own exception goes on as it
// was, any other failure as the format's.
[[noreturn]] void throwFailure(CException* pending, int cause)
{
    if (pending)
        throw pending;
    throw new PngException(cause);
}

}  // namespace

void PngImage::Read(CArchive& ar)
{
    const PngObjects objects(true);
    PngReader r{};
    r.png = objects.png;
    r.info = objects.info;
    r.stream = {&ar, nullptr, kRowsUnknown, kTrailingBytes, false};
    KeptChunks kept;
    r.kept = &kept;
    if (!readHeader(r))
        throwFailure(r.stream.pending, PngException::readFailed);
    takeMetadata(kept, metadata);
    SetOrientation(ExifOrientation(metadata.exif));
    // The file's kind, for a save that can keep it.
    if ((r.fileColourType & ~PNG_COLOR_MASK_ALPHA) == PNG_COLOR_TYPE_GRAY)
        metadata.greyBits = r.fileDepth;
    png_colorp entries = nullptr;
    int count = 0;
    if (r.fileColourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(r.png, r.info, &entries, &count) && count > 0) {
        for (int i = 0; i < count; ++i)
            metadata.palette.insert(metadata.palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
        metadata.paletteBits = r.fileDepth;
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(r.png, r.info, &alphas, &alphaCount, nullptr) && alphas && alphaCount > 0)
            metadata.paletteAlpha.assign(alphas, alphas + std::min(alphaCount, count));
    }

    // Rows with a plane are split from one of the library's rows at a
    // time, those of an interlaced file pass by pass.
    const PlaneLayout layout = layoutOf(r);
    const bool composite = !layout.Empty();
    const std::uint64_t sourceRowBytes = r.rowBytes;
    // The picture, the work image opening makes of it, the library's rows
    // and that one must fit before any of them is reserved: a header of a
    // few bytes may declare 2^31 - 1 pixels each way.
    // Turning it upright takes another copy of its rows.
    // The plane, with its source copy in the work image, and its own turn.
    const std::uint64_t planeBytes = std::uint64_t(layout.Bytes()) * r.width * r.height;
    const std::uint64_t turnBytes = GetOrientation() != 1 ? std::uint64_t{3} * r.width * r.height + planeBytes : 0;
    CheckRoomToOpen(r.width, r.height, 24,
                    libraryRowBytes(r.width) + (composite ? sourceRowBytes : 0) + turnBytes + 2 * planeBytes);
    if (!startRows(r))
        throwFailure(r.stream.pending, PngException::readFailed);
    Create24(r.width, r.height);
    CreateExtra(layout);
    const std::uint64_t planeRowBytes = std::uint64_t(layout.Bytes()) * r.width;
    const auto planeRowOf = [&](std::uint32_t fileRow) { return extra.get() + (height - 1 - fileRow) * planeRowBytes; };
    fileChannels.sampleBits = r.sampleBits;
    xPelsPerMeter = r.xPelsPerMeter;
    yPelsPerMeter = r.yPelsPerMeter;
    // The first row of the file is the top of the picture, the last row of
    // bits.
    const auto rowOf = [this](std::uint32_t fileRow) { return bits.get() + (height - 1 - fileRow) * rowBytes; };
    bool read = false;
    if (r.channels == 3 && r.bitDepth == 8 && progress && !r.interlaced) {
        // Row by row, so that each can be reported as it comes.
        read = true;
        for (std::uint32_t y = 0; read && y < height; ++y) {
            read = readRow(r, rowOf(y));
            if (read)
                ReportRows(y + 1, true);
        }
    } else if (r.channels == 3 && r.bitDepth == 8) {
        // The library's rows are the picture's rows.
        std::vector<png_bytep> rows(height);
        for (std::uint32_t y = 0; y < height; ++y)
            rows[y] = rowOf(y);
        if (r.interlaced && ShowsPasses()) {
            read = readPasses(r, *this, rows.data());
        } else {
            read = readImage(r, rows.data());
            if (read)
                ReportRows(height, true);  // an interlaced file's rows are final only after its last pass
        }
    } else if (composite) {
        ByteBuffer source = AfxAllocBytes(sourceRowBytes);
        if (r.interlaced) {
            // Each pass holds every eighth, fourth or second pixel of some
            // rows; the library skips a pass without pixels. While a window
            // watches, each pixel also stands for the block that later
            // passes fill in, and the picture shows whole after each pass.
            const bool shown = ShowsPasses();
            const std::uint64_t total = std::max<std::uint64_t>(1, rowsToDecode(width, height, true));
            int lastPass = 0;
            for (int pass = 0; pass < 7; ++pass)
                if (PNG_PASS_COLS(width, pass) > 0 && PNG_PASS_ROWS(height, pass) > 0)
                    lastPass = pass;
            read = true;
            for (int pass = 0; read && pass <= lastPass; ++pass) {
                const std::uint32_t columns = PNG_PASS_COLS(width, pass);
                if (columns == 0 || PNG_PASS_ROWS(height, pass) == 0)
                    continue;
                const std::size_t spread = std::size_t{1} << PNG_PASS_COL_SHIFT(pass);
                const std::size_t first = PNG_PASS_START_COL(pass);
                for (std::uint32_t row = 0; read && row < PNG_PASS_ROWS(height, pass); ++row) {
                    read = readRow(r, source.get());
                    if (!read)
                        break;
                    const std::uint32_t y = PNG_ROW_FROM_PASS_ROW(row, pass);
                    if (shown)
                        BeginRewrite();
                    fileChannels.alpha |= !splitRow(source.get(), rowOf(y) + 3 * first,
                                                    planeRowOf(y) + layout.Bytes() * first, columns, r, layout, spread);
                    if (shown) {
                        spreadOverBlocks(rowOf, width, height, y, pass);
                        EndRewrite();
                    }
                }
                const std::uint64_t decoded = total - std::min(total, r.stream.rowsLeft);
                if (read && shown)
                    ReportPass({pass + 1, 7, static_cast<int>(decoded * 100 / total), pass == lastPass});
            }
            if (read && !shown)
                ReportRows(height, true);
        } else {
            read = true;
            for (std::uint32_t y = 0; read && y < height; ++y) {
                read = readRow(r, source.get());
                if (read) {
                    fileChannels.alpha |= !splitRow(source.get(), rowOf(y), planeRowOf(y), width, r, layout);
                    ReportRows(y + 1, true);
                }
            }
        }
    }
    if (!read)
        throwFailure(r.stream.pending, PngException::readFailed);
    // A stop left the library where it cannot go on.
    if (r.stream.stopped)
        return;
    r.stream.trailingAllowance = kMetadataBudget;
    r.stream.afterData = true;
    readEnd(r);
    if (r.stream.pending) {
        // The picture is whole; a failure to read past it loses nothing.
        r.stream.pending->Delete();
        r.stream.pending = nullptr;
    }
    const bool hadExif = !metadata.exif.empty();
    takeMetadata(kept, metadata);
    // An eXIf after the data still says how the picture stands.
    if (!hadExif && !metadata.exif.empty())
        SetOrientation(ExifOrientation(metadata.exif));
}

bool PngImage::KeepsPlane(const PlaneLayout&) const
{
    return true;
}

void PngImage::Write(CArchive& ar, int, const JpegSaveOptions*)
{
    const PngObjects objects(false);
    PngWriter w{objects.png, objects.info, {&ar, nullptr, kRowsUnknown, 0, false}};
    const PngForm form = formFor(*this, metadata);
    const ChunksToWrite chunks = chunksToWrite(metadata, form.colourType == PNG_COLOR_TYPE_GRAY);
    if (!writeAll(w, *this, width, height, xPelsPerMeter, yPelsPerMeter, chunks, form))
        throwFailure(w.stream.pending, PngException::writeFailed);
}
