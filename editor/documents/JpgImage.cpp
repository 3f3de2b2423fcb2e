#include "JpgImage.h"

#include "EditorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <lcms2.h>
#include <lcms2_plugin.h>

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
    // Asked between the library's steps: a cancelled open leaves at once.
    jpeg_progress_mgr progress;
    const Image* image;
    bool cancelled;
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

// The library reads all scans of a progressive file before its first row:
// seconds of a big picture that no row report would interrupt. It asks this
// between its steps, and a cancelled open leaves through the jump point as
// an error does.
static void JpegProgressMonitor(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (manager->image && manager->image->IsCancelled()) {
        manager->cancelled = true;
        std::longjmp(manager->jumpBuffer, 1);
    }
}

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

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
constexpr int kApp13 = JPEG_APP0 + 13;

// The signatures that open the segments kept.
constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kXmpExtensionSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::string_view kIccSignature{"ICC_PROFILE\0", 12};
constexpr std::string_view kPhotoshopSignature{"Photoshop 3.0\0", 14};
// What one segment holds at most, and an ICC piece of it beside its header.
constexpr std::size_t kSegmentBytes = 65533;
constexpr std::size_t kIccPieceBytes = kSegmentBytes - kIccSignature.size() - 2;

bool startsWith(std::span<const std::uint8_t> data, std::string_view signature)
{
    return data.size() >= signature.size() && std::memcmp(data.data(), signature.data(), signature.size()) == 0;
}

// The metadata segments of a file as the marker processor meets them, in
// the file's order, within the budget.
struct KeptSegments {
    std::vector<PictureMetadata::Segment> segments;
    std::uint64_t bytes = 0;
    bool overflow = false;  // some were dropped for the budget
    std::array<std::uint8_t, kSegmentBytes> buffer;

    // Never throws: it runs inside the library.
    void Add(int marker, std::span<const std::uint8_t> data) noexcept
    {
        const bool wanted = marker == JPEG_COM ||
                            (marker == kApp1 && (startsWith(data, kExifSignature) || startsWith(data, kXmpSignature) ||
                                                 startsWith(data, kXmpExtensionSignature))) ||
                            (marker == kApp2 && startsWith(data, kIccSignature)) ||
                            (marker == kApp13 && startsWith(data, kPhotoshopSignature));
        if (!wanted)
            return;
        if (bytes + data.size() > kMetadataBudget) {
            overflow = true;
            return;
        }
        try {
            segments.push_back({marker, std::vector<std::uint8_t>(data.begin(), data.end())});
            bytes += data.size();
        } catch (const std::bad_alloc&) {
            overflow = true;
        }
    }
};

}  // namespace

extern "C" {
// The next byte of the file, as the library's own marker readers take it;
// false where the source has none now (the standard source always has).
static bool JpegNextByte(j_decompress_ptr cinfo, std::uint8_t& byte)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(cinfo))
        return false;
    byte = *src->next_input_byte++;
    --src->bytes_in_buffer;
    return true;
}

// Reads one APPn or COM segment into the kept segments' buffer and hands
// it over. Its frame holds nothing to destroy while the library runs.
static boolean JpegKeepMarker(j_decompress_ptr cinfo)
{
    auto* kept = static_cast<KeptSegments*>(cinfo->client_data);
    std::uint8_t high = 0, low = 0;
    if (!JpegNextByte(cinfo, high) || !JpegNextByte(cinfo, low))
        return FALSE;
    const std::size_t length = std::max(2u, unsigned(high) << 8 | low) - 2;
    for (std::size_t i = 0; i < length; ++i)
        if (!JpegNextByte(cinfo, kept->buffer[i]))
            return FALSE;
    kept->Add(cinfo->unread_marker, {kept->buffer.data(), length});
    return TRUE;
}
}

namespace {

struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    std::FILE* file;
    bool rewriting;  // the rows shown are held while the library writes them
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

// The kept segments as the picture's metadata: the EXIF, XMP and profile
// that move between formats out of their containers, the rest as it was.
// A profile is kept only whole; extended XMP only when none was dropped.
void takeMetadata(KeptSegments& kept, PictureMetadata& m)
{
    std::vector<const std::vector<std::uint8_t>*> iccPieces;
    bool iccBroken = false;
    for (PictureMetadata::Segment& segment : kept.segments) {
        const std::span<const std::uint8_t> data = segment.data;
        if (segment.marker == kApp1 && startsWith(data, kExifSignature)) {
            if (m.exif.empty())
                m.exif.assign(data.begin() + kExifSignature.size(), data.end());
        } else if (segment.marker == kApp1 && startsWith(data, kXmpSignature)) {
            if (m.xmp.empty())
                m.xmp.assign(data.begin() + kXmpSignature.size(), data.end());
        } else if (segment.marker == kApp2) {
            // Each piece says which of how many it is, counted from 1.
            const std::size_t at = kIccSignature.size();
            const unsigned index = data.size() > at + 1 ? data[at] : 0, count = data.size() > at + 1 ? data[at + 1] : 0;
            if (iccPieces.empty() && count > 0)
                iccPieces.assign(count, nullptr);
            if (index == 0 || index > iccPieces.size() || count != iccPieces.size() || iccPieces[index - 1])
                iccBroken = true;
            else
                iccPieces[index - 1] = &segment.data;
        } else if (!(segment.marker == kApp1 && kept.overflow)) {
            m.jpegSegments.push_back(std::move(segment));
        }
    }
    std::uint64_t iccBytes = 0;
    for (const auto* piece : iccPieces) {
        iccBroken = iccBroken || !piece;
        iccBytes += piece ? piece->size() - kIccSignature.size() - 2 : 0;
    }
    if (iccBroken || iccBytes > kMetadataItemLimit)
        return;
    m.iccProfile.reserve(iccBytes);
    for (const auto* piece : iccPieces)
        m.iccProfile.insert(m.iccProfile.end(), piece->begin() + kIccSignature.size() + 2, piece->end());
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
    for (const int marker : {kApp1, kApp2, kApp13, JPEG_COM})
        jpeg_set_marker_processor(&r.cinfo, marker, JpegKeepMarker);
    jpeg_read_header(&r.cinfo, TRUE);
    r.cinfo.out_color_space = JCS_EXT_BGR;
    return true;
}

bool finishDecompress(JpegReader& r)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    jpeg_finish_decompress(&r.cinfo);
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

// Whether a file of fileBytes is too short to hold the frame its header
// declares, and that frame is big: each Huffman-coded block takes at least
// one bit for its DC coefficient and, in a sequential scan, one more for its
// end of block. Reading such a file would cost the whole picture for the
// little it holds, so it is refused as damaged at once; a small picture
// still opens with what it holds.
bool cutShortGiant(const jpeg_decompress_struct& cinfo, std::uint64_t fileBytes)
{
    // Below this a picture costs little, however little the file holds.
    constexpr std::uint64_t kBigPicture = std::uint64_t{16} << 20;
    if (cinfo.arith_code || std::uint64_t{3} * cinfo.image_width * cinfo.image_height < kBigPicture)
        return false;
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i)
        blocks += std::uint64_t{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
    const std::uint64_t leastBits = blocks * (cinfo.progressive_mode ? 1 : 2);
    return fileBytes < leastBits / 8;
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

// CMYK rows (and YCCK, which the library turns into CMYK) to blue, green,
// red: through the file's CMYK profile into sRGB where it has one that
// Little CMS takes, else by the usual formula. Adobe's files store the inks
// inverted (0 is full ink), as their marker says.
class CmykConversion {
public:
    CmykConversion(const std::vector<std::uint8_t>& profile, bool inverted, std::uint32_t width)
        : m_inverted(inverted), m_width(width)
    {
        m_rows = AfxAllocBytes(std::uint64_t{4} * width * kRowsPerCall);
        cmsHPROFILE in = profile.empty()
                             ? nullptr
                             : cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
        if (in && cmsGetColorSpace(in) == cmsSigCmykData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            m_transform = cmsCreateTransform(in, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGR_8,
                                             INTENT_PERCEPTUAL, 0);
            cmsCloseProfile(srgb);
        }
        if (in)
            cmsCloseProfile(in);
    }
    ~CmykConversion()
    {
        if (m_transform)
            cmsDeleteTransform(m_transform);
    }
    CmykConversion(const CmykConversion&) = delete;
    CmykConversion& operator=(const CmykConversion&) = delete;

    // Where the library puts row i of a call.
    std::uint8_t* Row(JDIMENSION i) const { return m_rows.get() + std::uint64_t{4} * m_width * i; }
    void Convert(const std::uint8_t* cmyk, std::uint8_t* bgr) const
    {
        if (m_transform) {
            cmsDoTransform(m_transform, cmyk, bgr, m_width);
            return;
        }
        for (std::uint32_t x = 0; x < m_width; ++x, cmyk += 4, bgr += 3) {
            const unsigned k = m_inverted ? cmyk[3] : 255u - cmyk[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = m_inverted ? cmyk[2 - c] : 255u - cmyk[2 - c];
                bgr[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
            }
        }
    }

private:
    bool m_inverted;
    std::uint32_t m_width;
    ByteBuffer m_rows;
    cmsHTRANSFORM m_transform = nullptr;
};

// Scanlines straight into the bottom-up rows, top scanline into the last
// row; each call's rows are reported to the image's progress.
// With a CMYK conversion, the library's rows go through it.
bool readRows(JpegReader& r, const Image& image, std::uint8_t* bits, std::int64_t rowBytes, const CmykConversion* cmyk)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    const std::int64_t height = r.cinfo.output_height;
    JSAMPROW rows[kRowsPerCall];
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        const JDIMENSION next = r.cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, r.cinfo.output_height - next);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = cmyk ? cmyk->Row(i) : bits + (height - 1 - next - i) * rowBytes;
        const JDIMENSION got = jpeg_read_scanlines(&r.cinfo, rows, count);
        for (JDIMENSION i = 0; cmyk && i < got; ++i)
            cmyk->Convert(rows[i], bits + (height - 1 - next - i) * rowBytes);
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

// How far through the file the library is, in percent.
int percentRead(JpegReader& r, std::uint64_t fileBytes)
{
    const std::int64_t left = bytesLeft(r);
    if (fileBytes == 0 || left <= 0)
        return 100;
    return static_cast<int>((fileBytes - std::min<std::uint64_t>(fileBytes, static_cast<std::uint64_t>(left))) * 100 /
                            fileBytes);
}

// One output pass of a picture read in scans: every scanline from the
// coefficients read so far, written into the rows while nobody looks at
// them. Leaves with the rows let go, also through the jump point.
bool outputPass(JpegReader& r, const Image& image, std::uint8_t* bits, std::int64_t rowBytes,
                const CmykConversion* cmyk, int scan)
{
    if (setjmp(r.error.jumpBuffer)) {
        if (r.rewriting)
            image.EndRewrite();
        r.rewriting = false;
        return false;
    }
    jpeg_start_output(&r.cinfo, scan);
    const std::int64_t height = r.cinfo.output_height;
    JSAMPROW rows[kRowsPerCall];
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        if (image.IsCancelled()) {
            r.error.cancelled = true;
            return false;
        }
        const JDIMENSION next = r.cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(kRowsPerCall, r.cinfo.output_height - next);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = cmyk ? cmyk->Row(i) : bits + (height - 1 - next - i) * rowBytes;
        image.BeginRewrite();
        r.rewriting = true;
        const JDIMENSION got = jpeg_read_scanlines(&r.cinfo, rows, count);
        for (JDIMENSION i = 0; cmyk && i < got; ++i)
            cmyk->Convert(rows[i], bits + (height - 1 - next - i) * rowBytes);
        r.rewriting = false;
        image.EndRewrite();
    }
    jpeg_finish_output(&r.cinfo);
    return true;
}

// The scans up to the start of the next one, or to the end of the file.
bool consumeScan(JpegReader& r, const Image& image)
{
    if (setjmp(r.error.jumpBuffer))
        return false;
    for (;;) {
        const int status = jpeg_consume_input(&r.cinfo);
        if (status == JPEG_REACHED_SOS || status == JPEG_REACHED_EOI)
            return true;
        // The file's own source never waits for more data.
        if (status == JPEG_SUSPENDED)
            return false;
        // The library asks nobody between the rows it takes in.
        if (image.IsCancelled()) {
            r.error.cancelled = true;
            return false;
        }
    }
}

// Making the picture from the coefficients costs about what reading one
// byte of scans costs for every 30 pixels (a 24 MP photo on one core:
// 1.5 ns a pixel against 45 ns a byte).
constexpr std::uint64_t kPixelsPerScanByte = 30;

// A progressive file in the library's buffered-image mode: after each scan
// the picture is made from what has come so far and shown whole, where that
// costs little beside the read (PassPacing); the last pass, from every
// scan, gives the rows a read in one go gives.
bool readScans(JpegReader& r, const Image& image, std::uint8_t* bits, std::int64_t rowBytes, const CmykConversion* cmyk,
               std::uint64_t fileBytes)
{
    PassPacing pacing(std::uint64_t{r.cinfo.output_width} * r.cinfo.output_height);
    LoadProgress::Pass pass;
    for (;;) {
        if (!consumeScan(r, image))
            return false;
        const bool complete = jpeg_input_complete(&r.cinfo) != 0;
        const std::uint64_t left = static_cast<std::uint64_t>(std::max<std::int64_t>(0, bytesLeft(r)));
        const std::uint64_t readCost = (fileBytes - std::min(fileBytes, left)) * kPixelsPerScanByte;
        if (!complete && !pacing.Worth(readCost))
            continue;
        // Before the end, the scan just begun has brought nothing yet: the
        // one before it is the last whole one.
        const int scan = complete ? r.cinfo.input_scan_number : r.cinfo.input_scan_number - 1;
        if (!outputPass(r, image, bits, rowBytes, cmyk, scan))
            return false;
        pacing.Shown(readCost);
        pass.number = scan;
        pass.percent = complete ? 100 : percentRead(r, fileBytes);
        pass.final = complete;
        image.ReportPass(pass);
        if (complete)
            break;
    }
    if (bytesLeft(r) > kTailRead)
        jpeg_abort_decompress(&r.cinfo);
    else
        return finishDecompress(r);
    return true;
}

// One segment from its signature and data, when it fits in one.
void writeSegment(jpeg_compress_struct* cinfo, int marker, std::string_view signature,
                  std::span<const std::uint8_t> data)
{
    if (data.size() > kSegmentBytes - signature.size())
        return;
    jpeg_write_m_header(cinfo, marker, static_cast<unsigned>(signature.size() + data.size()));
    for (const char c : signature)
        jpeg_write_m_byte(cinfo, static_cast<std::uint8_t>(c));
    for (const std::uint8_t b : data)
        jpeg_write_m_byte(cinfo, b);
}

// The XMP packet as APP1 segments: one where it fits; otherwise, as XMP
// has it for JPEG files, a standard packet that names the extended one by
// its MD5 digest, and the extended one (the packet without its wrapper) in
// pieces that say where they go.
std::vector<std::vector<std::uint8_t>> xmpSegmentsFor(const std::vector<std::uint8_t>& xmp)
{
    std::vector<std::vector<std::uint8_t>> out;
    const auto segment = [&](std::initializer_list<std::span<const std::uint8_t>> parts) {
        std::vector<std::uint8_t>& data = out.emplace_back();
        for (const auto& part : parts)
            data.insert(data.end(), part.begin(), part.end());
    };
    const auto bytes = [](std::string_view text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    if (xmp.empty())
        return out;
    if (xmp.size() <= kSegmentBytes - kXmpSignature.size()) {
        segment({bytes(kXmpSignature), xmp});
        return out;
    }
    const std::string_view packet(reinterpret_cast<const char*>(xmp.data()), xmp.size());
    std::string_view extended = packet;
    for (const auto& [open, close] : {std::pair{"<x:xmpmeta", "</x:xmpmeta>"}, std::pair{"<rdf:RDF", "</rdf:RDF>"}}) {
        const std::size_t from = packet.find(open);
        const std::size_t to = from == std::string_view::npos ? from : packet.find(close, from);
        if (to != std::string_view::npos) {
            extended = packet.substr(from, to + std::strlen(close) - from);
            break;
        }
    }
    cmsProfileID digest{};
    cmsHANDLE md5 = cmsMD5alloc(nullptr);
    if (!md5)
        return out;
    cmsMD5add(md5, bytes(extended).data(), static_cast<cmsUInt32Number>(extended.size()));
    cmsMD5finish(&digest, md5);
    char guid[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(guid + 2 * i, 3, "%02X", digest.ID8[i]);
    const std::string standard =
        std::string(
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
            "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"") +
        std::string(guid, 32) + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    segment({bytes(kXmpSignature), bytes(standard)});
    // Signature, digest, the whole length and this piece's offset, big-endian.
    constexpr std::size_t kPieceBytes = kSegmentBytes - kXmpExtensionSignature.size() - 32 - 8;
    const auto be32 = [](std::size_t v) {
        return std::array<std::uint8_t, 4>{std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                                           std::uint8_t(v)};
    };
    for (std::size_t at = 0; at < extended.size(); at += kPieceBytes) {
        const std::size_t size = std::min(kPieceBytes, extended.size() - at);
        segment({bytes(kXmpExtensionSignature), bytes({guid, 32}), be32(extended.size()), be32(at),
                 bytes(extended.substr(at, size))});
    }
    return out;
}

// What the picture carries, after the library's own JFIF segment: EXIF,
// XMP (made into its segments before, outside the library's jump), the
// profile in as many pieces as it needs, then the rest as it came.
void writeMetadata(jpeg_compress_struct* cinfo, const PictureMetadata& m, bool grey,
                   const std::vector<std::vector<std::uint8_t>>& xmp)
{
    if (!m.exif.empty() && m.exif.size() <= JpgImage::kExifBytes)
        writeSegment(cinfo, kApp1, kExifSignature, m.exif);
    for (const std::vector<std::uint8_t>& segment : xmp)
        writeSegment(cinfo, kApp1, {}, segment);
    const std::size_t pieces = ProfileFits(m.iccProfile, grey)
                                   ? (m.iccProfile.size() + kIccPieceBytes - 1) / kIccPieceBytes
                                   : 0;
    for (std::size_t i = 0; pieces <= 255 && i < pieces; ++i) {
        const std::size_t at = i * kIccPieceBytes;
        const std::size_t size = std::min(kIccPieceBytes, m.iccProfile.size() - at);
        jpeg_write_m_header(cinfo, kApp2, static_cast<unsigned>(kIccSignature.size() + 2 + size));
        for (const char c : kIccSignature)
            jpeg_write_m_byte(cinfo, static_cast<std::uint8_t>(c));
        jpeg_write_m_byte(cinfo, static_cast<int>(i + 1));
        jpeg_write_m_byte(cinfo, static_cast<int>(pieces));
        for (std::size_t j = 0; j < size; ++j)
            jpeg_write_m_byte(cinfo, m.iccProfile[at + j]);
    }
    for (const PictureMetadata::Segment& segment : m.jpegSegments)
        writeSegment(cinfo, segment.marker, {}, segment.data);
}

// The rows as they lie, top row first, in their own blue, green, red order.
bool writeAll(JpegWriter& w, const Image& image, std::uint32_t width, std::uint32_t height, int quality,
              bool progressive, bool grey, const std::vector<std::vector<std::uint8_t>>& xmp)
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
    // Grey rows stay one component; the library's luminance of equal red,
    // green and blue is that value exactly.
    if (grey)
        jpeg_set_colorspace(&w.cinfo, JCS_GRAYSCALE);
    if (progressive)
        jpeg_simple_progression(&w.cinfo);
    jpeg_set_quality(&w.cinfo, quality, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
    writeMetadata(&w.cinfo, image.GetMetadata(), grey, xmp);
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
    r.error.image = this;
    r.error.progress.progress_monitor = JpegProgressMonitor;
    const ReaderCleanup cleanup(r);
    const auto kept = std::make_unique<KeptSegments>();
    r.cinfo.client_data = kept.get();

    if (!readHeader(r))
        throw new JpgException(JpgException::readFailed);
    r.cinfo.progress = &r.error.progress;
    takeMetadata(*kept, metadata);
    SetOrientation(ExifOrientation(metadata.exif));
    // A few hundred bytes may declare 65500 x 65500 pixels: the picture must
    // fit before the library or we reserve it, and turning it upright takes
    // another copy of its rows.
    const std::uint64_t libraryBytes = libraryPictureBytes(r.cinfo);
    const std::uint64_t turnBytes = GetOrientation() != 1
                                        ? std::uint64_t{3} * r.cinfo.image_width * r.cinfo.image_height
                                        : 0;
    CheckRoomToOpen(r.cinfo.image_width, r.cinfo.image_height, 24, libraryBytes + turnBytes);
    if (cutShortGiant(r.cinfo, ar.GetFile()->GetLength()))
        throw new JpgException(JpgException::readFailed);
    if (libraryBytes > 0) {
        // And the library gives up rather than take more than that.
        r.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(AfxAvailableMemory(), LONG_MAX));
    }
    const bool cmykFile = r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK;
    if (cmykFile)
        r.cinfo.out_color_space = JCS_CMYK;
    if (r.cinfo.jpeg_color_space == JCS_GRAYSCALE)
        metadata.greyBits = 8;
    // Its window has the picture's size while the scans are read, and
    // whoever watches sees the picture after its scans.
    const bool inScans = r.cinfo.progressive_mode && ShowsPasses();
    if (r.cinfo.progressive_mode)
        ReportSize(r.cinfo.image_width, r.cinfo.image_height);
    if (inScans)
        r.cinfo.buffered_image = TRUE;
    if (!startDecompress(r)) {
        if (r.error.cancelled)
            ThrowIfCancelled();
        throw new JpgException(JpgException::readFailed);
    }
    Create24ToFill(r.cinfo.output_width, r.cinfo.output_height);
    std::unique_ptr<CmykConversion> cmyk;
    if (cmykFile)
        cmyk = std::make_unique<CmykConversion>(metadata.iccProfile, r.cinfo.saw_Adobe_marker != 0,
                                                r.cinfo.output_width);
    // The library converts every other colour space it can to blue, green,
    // red; three components per pixel is what the rows below are built
    // from, or four for the conversion.
    const bool read = r.cinfo.output_components == (cmyk ? 4 : 3) &&
                      (inScans ? readScans(r, *this, bits.get(), rowBytes, cmyk.get(), ar.GetFile()->GetLength())
                               : readRows(r, *this, bits.get(), rowBytes, cmyk.get()));
    if (!read) {
        if (r.error.cancelled)
            ThrowIfCancelled();
        throw new JpgException(JpgException::readFailed);
    }
    warning = warningText(r.error);
    if (cmyk) {
        // The pixels are sRGB now, and so is what a save writes.
        metadata.iccProfile.clear();
        warning = warning.empty() ? EditorText::CmykConverted : warning + ". " + EditorText::CmykConverted;
    }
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
    const std::vector<std::vector<std::uint8_t>> xmp = xmpSegmentsFor(metadata.xmp);
    JpegWriter w{};
    installErrorManager(reinterpret_cast<jpeg_common_struct*>(&w.cinfo), w.error);
    const int fd = ::dup(ar.GetFile()->GetDescriptor());
    w.file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!w.file) {
        if (fd >= 0)
            ::close(fd);
        throw new JpgException(JpgException::fileNotOpened);
    }
    // A grey file's picture is written grey while every pixel still is.
    const bool grey = metadata.greyBits != 0 && RowsAreGrey(RowToWrite(0), RowStrideToWrite(), width, height);
    const bool written = writeAll(w, *this, width, height, quality, progressive, grey, xmp);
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
