#include "JpgImage.h"

#include "EditorText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

static_assert(JPEG_LIB_VERSION == 62, "the JPEG code is written against libjpeg API 62");

IMPLEMENT_DYNAMIC(JpgException, ImageException)

const char* JpgException::MessageOf(int cause)
{
    switch (cause) {
    case fileNotOpened: return EditorText::FileNotOpened;
    case readFailed: return EditorText::ReadFailed;
    case writeFailed: return EditorText::WriteFailed;
    default: return nullptr;
    }
}

int JpgException::ReportError(UINT nType, UINT nMessageID)
{
    return ReportMessage(MessageOf(cause), nType, nMessageID);
}

// libjpeg reports fatal errors by calling error_exit, which must not return:
// ours jumps back to the jump point of the read or write that is running.
// Every function that holds a jump point below keeps only trivially
// destructible objects in its frame and touches no local after setjmp, so
// the jump skips no destructor and reads no indeterminate value.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jumpBuffer;
    // The first warning the library met and read past; 0 while there is none.
    int warningCode;
    int systemError;  // errno when the library gave up: a full disk shows here
};

extern "C" {
static void JpegErrorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    manager->systemError = errno;
    std::longjmp(manager->jumpBuffer, 1);
}

// The library's own lines (English, on standard error) never reach the
// user: a failure is told with the format's message, a warning with
// warningText's.
static void JpegOutputMessage(j_common_ptr) {}

// Warnings (level -1) are kept; trace messages are dropped as the library
// does at trace level 0.
static void JpegEmitMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel >= 0)
        return;
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (manager->pub.num_warnings++ == 0)
        manager->warningCode = manager->pub.msg_code;
}
}

namespace {

struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    std::FILE* file;
};

struct JpegWriter {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    std::FILE* file;
};

void installErrorManager(jpeg_common_struct* cinfo, JpegErrorManager& manager)
{
    cinfo->err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegErrorExit;
    manager.pub.emit_message = JpegEmitMessage;
    manager.pub.output_message = JpegOutputMessage;
}

// What the status bar says after an open the library read past a fault in.
std::string warningText(const JpegErrorManager& manager)
{
    if (manager.warningCode == 0)
        return {};
    if (manager.warningCode == JWRN_JPEG_EOF)
        return EditorText::JpegIncomplete;
    return EditorText::JpegDamaged;
}

// The header, with the picture's own blue, green, red order asked for (the
// library's RGB, its bytes in the order the rows hold them); false after a
// libjpeg error.
bool readHeader(JpegReader& r)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    jpeg_create_decompress(&r.cinfo);
    jpeg_stdio_src(&r.cinfo, r.file);
    jpeg_read_header(&r.cinfo, TRUE);
    r.cinfo.out_color_space = JCS_EXT_BGR;
    return true;
}

bool startDecompress(JpegReader& r)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    jpeg_start_decompress(&r.cinfo);
    return true;
}

// What the library itself reserves for the picture at once: a progressive
// file keeps every component's coefficients, 64 of 2 bytes per block.
std::uint64_t libraryPictureBytes(const jpeg_decompress_struct& cinfo)
{
    if (!cinfo.progressive_mode)
        return 0;
    // Block counts rounded up to whole sampling units, in 64 bits.
    const auto roundedUp = [](std::uint64_t blocks, std::uint64_t factor) {
        return (blocks + factor - 1) / factor * factor;
    };
    std::uint64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const std::uint64_t across = roundedUp(c.width_in_blocks, c.h_samp_factor);
        const std::uint64_t down = roundedUp(c.height_in_blocks, c.v_samp_factor);
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

// Destroys the decompression object and closes the file however the read
// ends. It lives in Read, whose frame holds no jump point.
class ReaderCleanup {
public:
    explicit ReaderCleanup(JpegReader& r) : m_r(r) {}
    ~ReaderCleanup()
    {
        jpeg_destroy_decompress(&m_r.cinfo);
        std::fclose(m_r.file);
    }
    ReaderCleanup(const ReaderCleanup&) = delete;
    ReaderCleanup& operator=(const ReaderCleanup&) = delete;

private:
    JpegReader& m_r;
};

// The most that is read after the last row.
constexpr std::int64_t kTailRead = std::int64_t{1} << 20;

// The bytes of the file the library has not yet seen; 0 for a pipe or a
// device, whose end is unknown.
std::int64_t bytesLeft(JpegReader& r)
{
    struct stat st {};
    const long at = std::ftell(r.file);
    if (::fstat(::fileno(r.file), &st) != 0 || !S_ISREG(st.st_mode) || at < 0)
        return 0;
    return static_cast<std::int64_t>(st.st_size) - at + static_cast<std::int64_t>(r.cinfo.src->bytes_in_buffer);
}

// How many rows the library is handed at once.
constexpr JDIMENSION kRowsPerCall = 16;

// Scanlines straight into the bottom-up rows, top scanline into the last
// row; each call's rows are reported to the image's progress.
bool readRows(JpegReader& r, const Image& image, std::uint8_t* bits, std::int64_t rowBytes)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    const std::int64_t height = r.cinfo.output_height;
    JSAMPROW rows[kRowsPerCall];
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        const JDIMENSION next = r.cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, r.cinfo.output_height - next);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + (height - 1 - next - i) * rowBytes;
        jpeg_read_scanlines(&r.cinfo, rows, count);
        // A cancelled open leaves from here; the caller's cleanup destroys
        // the decompression object.
        image.ReportRows(r.cinfo.output_scanline, true);
    }
    // The picture is whole. In a sound file only the end marker follows;
    // a long tail before it (a file padded by a gigabyte) is not read
    // through, a short one is, with what the library says of it.
    if (bytesLeft(r) > kTailRead)
        jpeg_abort_decompress(&r.cinfo);
    else
        jpeg_finish_decompress(&r.cinfo);
    return true;
}

// The rows as they lie, top row first, in their own blue, green, red order.
bool writeAll(JpegWriter& w, const Image& image, std::uint32_t width, std::uint32_t height, int quality,
              bool progressive)
{
    if (setjmp(w.error.jumpBuffer))
        return false;
    jpeg_create_compress(&w.cinfo);
    jpeg_stdio_dest(&w.cinfo, w.file);
    w.cinfo.image_width = width;
    w.cinfo.image_height = height;
    w.cinfo.input_components = 3;
    w.cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&w.cinfo);
    if (progressive)
        jpeg_simple_progression(&w.cinfo);
    jpeg_set_quality(&w.cinfo, quality, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
    JSAMPROW rows[kRowsPerCall];
    while (w.cinfo.next_scanline < w.cinfo.image_height) {
        const JDIMENSION next = w.cinfo.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, height - next);
        // The library only reads the rows it is given.
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(image.RowToWrite(height - 1 - next - i));
        jpeg_write_scanlines(&w.cinfo, rows, count);
    }
    jpeg_finish_compress(&w.cinfo);
    return true;
}

}  // namespace

void JpgImage::Read(CArchive& ar)
{
    const std::string path = ar.GetFile()->GetFilePath();
    JpegReader r{};
    r.file = std::fopen(path.c_str(), "rb");
    if (!r.file)
        throw new JpgException(JpgException::fileNotOpened);
    installErrorManager(reinterpret_cast<jpeg_common_struct*>(&r.cinfo), r.error);
    const ReaderCleanup cleanup(r);

    if (!readHeader(r))
        throw new JpgException(JpgException::readFailed);
    // A few hundred bytes may declare 65500 x 65500 pixels: the picture must
    // fit before the library or we reserve it.
    const std::uint64_t libraryBytes = libraryPictureBytes(r.cinfo);
    CheckRoomToOpen(r.cinfo.image_width, r.cinfo.image_height, 24, libraryBytes);
    if (libraryBytes > 0) {
        // And the library gives up rather than take more than that.
        r.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(AfxAvailableMemory(), LONG_MAX));
    }
    if (!startDecompress(r))
        throw new JpgException(JpgException::readFailed);
    Create24ToFill(r.cinfo.output_width, r.cinfo.output_height);
    // The library converts every colour space it can to blue, green, red;
    // three components per pixel is what the rows below are built from.
    if (r.cinfo.output_components != 3 || !readRows(r, *this, bits.get(), rowBytes))
        throw new JpgException(JpgException::readFailed);
    warning = warningText(r.error);
}

void JpgImage::Write(CArchive& ar, int, const JpegSaveOptions* options)
{
    // The library writes through a stream of its own on the archive's file,
    // which the save opened (often a file without a name) and puts in place
    // after this returns. What the archive holds goes first.
    ar.Flush();

    int quality = 80;
    bool progressive = false;
    if (options) {
        if (options->quality >= 0 && options->quality <= 100)
            quality = options->quality;
        progressive = options->progressive != 0;
    }
    JpegWriter w{};
    installErrorManager(reinterpret_cast<jpeg_common_struct*>(&w.cinfo), w.error);
    const int fd = ::dup(ar.GetFile()->GetDescriptor());
    w.file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!w.file) {
        if (fd >= 0)
            ::close(fd);
        throw new JpgException(JpgException::fileNotOpened);
    }
    const bool written = writeAll(w, *this, width, height, quality, progressive);
    jpeg_destroy_compress(&w.cinfo);
    // A full disk may show only when the last buffer goes out.
    errno = 0;
    const bool flushed = std::fflush(w.file) == 0 && std::ferror(w.file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(w.file) == 0;
    const int error = !written ? w.error.systemError : !flushed ? flushError : errno;
    if (!written || !flushed || !closed) {
        if (CFileException::OsErrorToException(error) == CFileException::diskFull)
            AfxThrowFileException(CFileException::diskFull, error);
        throw new JpgException(JpgException::writeFailed);
    }
}
