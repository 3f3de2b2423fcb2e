// Writes the seed inputs of the fuzz targets: every picture of the shared
// corpus of the target's format, and tiny hand-made files that reach each
// branch of the readers in a few bytes.
//
//   morvane-fuzz-seeds CORPUS_DIR OUT_DIR
//
// OUT_DIR/{tga,bmp,jpg,png,document,differential} are replaced. The document
// target's inputs start with a byte choosing the document type (0 TARGA,
// 1 BMP, 2 JPEG, 3 PNG), the differential target's the same way for TARGA
// and BMP.
#include "JpgImage.h"
#include "PictureFiles.h"
#include "PngImage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

struct Format {
    const char* folder;
    std::uint8_t documentType;
};

const std::map<std::string, Format> formats = {
    {".tga", {"tga", 0}}, {".bmp", {"bmp", 1}}, {".jpg", {"jpg", 2}}, {".jpeg", {"jpg", 2}}, {".png", {"png", 3}}};

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> handMadeTga()
{
    const auto pixels = patternRows(3, 2);
    return {
        {"raw.tga", Bytes(tgaHeader(2, 3, 2)).raw(pixels)},
        {"id-and-map.tga", Bytes(tgaHeader(2, 2, 1, 24, 3, 1, 2, 24))
                               .repeat(0x41, 3)
                               .repeat(0x42, 6)
                               .raw({pixels.begin(), pixels.begin() + 6})},
        // A run across the row end, a raw packet, and a run that overshoots.
        {"rle.tga",
         Bytes(tgaHeader(10, 3, 2)).u8(0x83).u8(1).u8(2).u8(3).u8(0x00).u8(4).u8(5).u8(6).u8(0xFF).u8(7).u8(8).u8(9)},
        {"grey.tga", Bytes(tgaHeader(3, 2, 2, 8)).repeat(0x80, 4)},
        // Far more than the memory budget, in a few bytes.
        {"huge.tga", Bytes(tgaHeader(10, 65535, 65535)).u8(0xFF).u8(1).u8(2).u8(3)},
    };
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> handMadeBmp()
{
    Bytes palette16, palette4;
    for (int i = 0; i < 16; ++i)
        palette16.u8(i * 16).u8(255 - i * 16).u8(i).u8(0);
    for (int i = 0; i < 4; ++i)
        palette4.u8(i * 60).u8(i).u8(200).u8(0);
    return {
        {"rgb24.bmp",
         Bytes(bmpHeaders(3, 2, 24)).raw(patternRows(3, 1)).repeat(0x11, 3).raw(patternRows(3, 1)).repeat(0x22, 3)},
        {"pal4.bmp",
         Bytes(bmpHeaders(3, 2, 4, 0, 54 + 64)).raw(palette16).u8(0x12).u8(0x30).u16(0).u8(0xF0).u8(0x0F).u16(0)},
        // A short palette and a gap before the rows.
        {"pal8-short.bmp",
         Bytes(bmpHeaders(2, 2, 8, 0, 54 + 16 + 4, 4)).raw(palette4).u32(0).u8(0).u8(3).u16(0).u8(2).u8(1).u16(0)},
        // A run, end of line, delta, an odd absolute block, end of bitmap.
        {"rle8.bmp", Bytes(bmpHeaders(4, 3, 8, 1, 54 + 16, 4))
                         .raw(palette4)
                         .u8(2)
                         .u8(1)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(2)
                         .u8(1)
                         .u8(0)
                         .u8(0)
                         .u8(3)
                         .u8(1)
                         .u8(2)
                         .u8(3)
                         .u8(0)
                         .u8(0)
                         .u8(1)},
        {"pal1.bmp", Bytes(bmpHeaders(8, 1, 1, 0, 62)).u32(0).u32(0xFFFFFF).u8(0xA5).repeat(0, 3)},
        {"huge.bmp", Bytes(bmpHeaders(1 << 30, 1 << 30, 24)).repeat(0x11, 6)},
        {"huge-rle8.bmp", Bytes(bmpHeaders(20000, 20000, 8, 1, 54 + 16, 4)).raw(palette4).u8(0).u8(1)},
    };
}

// What a photo carries: an EXIF whose Orientation turns the picture, with a
// thumbnail, a (made-up) profile, XMP and, for JPEG, a comment; for PNG a
// text chunk and a gamma.
PictureMetadata photoMetadata()
{
    PictureMetadata m;
    // Little-endian TIFF: IFD0 at 8 with the Orientation (6), IFD1 at 26
    // with the thumbnail's offset (56) and length (4).
    // clang-format off
    m.exif = Bytes()
                 .raw({'I', 'I', 42, 0}).u32(8)
                 .u16(1)
                 .u16(0x0112).u16(3).u32(1).u16(6).u16(0)
                 .u32(26)
                 .u16(2)
                 .u16(0x0201).u16(4).u32(1).u32(56)
                 .u16(0x0202).u16(4).u32(1).u32(4)
                 .u32(0)
                 .raw({0xFF, 0xD8, 0xFF, 0xD9});
    // clang-format on
    m.iccProfile.assign(132, 0);
    m.iccProfile[3] = 132;
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    m.xmp.assign(xmp.begin(), xmp.end());
    m.jpegSegments.push_back({0xFE, {'h', 'i'}});
    m.pngChunks.push_back({{'t', 'E', 'X', 't'}, {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}});
    m.pngChunks.push_back({{'g', 'A', 'M', 'A'}, {0, 0, 0xB1, 0x8F}});
    return m;
}

// Writes a JPEG of the given size through the program's own writer.
std::vector<std::uint8_t> handMadeJpeg(const fs::path& scratch, std::uint32_t width, std::uint32_t height,
                                       BOOL progressive, bool photo = false)
{
    JpgImage image(width, height);
    const auto pixels = patternRows(static_cast<int>(width), static_cast<int>(height));
    std::copy(pixels.begin(), pixels.end(), image.GetBits());
    if (photo)
        image.SetMetadata(photoMetadata());
    CFile file(scratch.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    const JpegSaveOptions options{90, progressive};
    image.Write(ar, 0, &options);
    return readFile(scratch.string());
}

// The file with the picture size its header declares replaced: the JPEG's
// first start-of-frame marker, or the PNG's header chunk (its CRC made anew).
std::vector<std::uint8_t> declaringJpeg(std::vector<std::uint8_t> bytes, std::uint16_t width, std::uint16_t height)
{
    for (std::size_t i = 0; i + 9 <= bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = height >> 8, bytes[i + 6] = height & 0xFF;
            bytes[i + 7] = width >> 8, bytes[i + 8] = width & 0xFF;
            break;
        }
    }
    return bytes;
}

std::vector<std::uint8_t> declaringPng(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), IHDR length and type (8), then width and height.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    std::uint32_t crc = 0xFFFFFFFF;  // over the chunk type and its 13 data bytes
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

// Writes an 8-bit RGB PNG of the given size through the program's own writer.
std::vector<std::uint8_t> handMadePng(const fs::path& scratch, std::uint32_t width, std::uint32_t height,
                                      bool photo = false)
{
    PngImage image(width, height);
    const auto pixels = patternRows(static_cast<int>(width), static_cast<int>(height));
    std::copy(pixels.begin(), pixels.end(), image.GetBits());
    if (photo)
        image.SetMetadata(photoMetadata());
    CFile file(scratch.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    image.Write(ar, 0, nullptr);
    ar.Close();
    file.Close();
    return readFile(scratch.string());
}

void put(const fs::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
         std::uint8_t documentType, const fs::path& out)
{
    writeFile((folder / name).string(), bytes);
    std::vector<std::uint8_t> prefixed{documentType};
    prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
    const std::string prefixedName = std::string(1, char('0' + documentType)) + "-" + name;
    writeFile((out / "document" / prefixedName).string(), prefixed);
    if (documentType <= 1)
        writeFile((out / "differential" / prefixedName).string(), prefixed);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    const fs::path out = argv[2];
    for (const char* folder : {"tga", "bmp", "jpg", "png", "document", "differential"}) {
        fs::remove_all(out / folder);
        fs::create_directories(out / folder);
    }

    for (const auto& [name, bytes] : handMadeTga())
        put(out / "tga", name, bytes, 0, out);
    for (const auto& [name, bytes] : handMadeBmp())
        put(out / "bmp", name, bytes, 1, out);
    try {
        const fs::path scratch = out / "jpg" / "scratch";
        const std::vector<std::uint8_t> baseline = handMadeJpeg(scratch, 9, 7, FALSE);
        const std::vector<std::uint8_t> progressive = handMadeJpeg(scratch, 17, 5, TRUE);
        put(out / "jpg", "baseline.jpg", baseline, 2, out);
        put(out / "jpg", "progressive.jpg", progressive, 2, out);
        put(out / "jpg", "huge.jpg", declaringJpeg(baseline, 65500, 65500), 2, out);
        put(out / "jpg", "huge-progressive.jpg", declaringJpeg(progressive, 30000, 30000), 2, out);
        put(out / "jpg", "photo.jpg", handMadeJpeg(scratch, 6, 4, FALSE, true), 2, out);
        fs::remove(scratch);
        const fs::path pngScratch = out / "png" / "scratch";
        const std::vector<std::uint8_t> png = handMadePng(pngScratch, 5, 3);
        put(out / "png", "rgb.png", png, 3, out);
        put(out / "png", "huge.png", declaringPng(png, 100000, 100000), 3, out);
        put(out / "png", "photo.png", handMadePng(pngScratch, 6, 4, true), 3, out);
        fs::remove(pngScratch);
    } catch (CException* e) {
        e->Delete();
        std::fprintf(stderr, "could not write the hand-made JPEG and PNG seeds\n");
        return 1;
    }

    // The corpus is optional: without it the hand-made seeds are all there is.
    std::size_t taken = 0;
    std::error_code error;
    if (fs::is_directory(corpus, error)) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            const auto format = formats.find(ext);
            if (!entry.is_regular_file() || format == formats.end())
                continue;
            // Distinct names for files of the same name in different folders.
            std::string name = fs::relative(entry.path(), corpus).generic_string();
            std::replace(name.begin(), name.end(), '/', '_');
            put(out / format->second.folder, name, readFile(entry.path().string()), format->second.documentType, out);
            ++taken;
        }
    }
    std::printf("seeds in %s: hand-made and %zu corpus files\n", out.c_str(), taken);
    return 0;
}
