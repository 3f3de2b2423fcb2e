// What a picture file carries beside its pixels, kept as opaque bytes from
// the open to the save: the readers fill it from their format's containers,
// the writers put back what their format can hold. Only the EXIF's
// Orientation is ever read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct PictureMetadata {
    // Moves between formats: the EXIF as a TIFF structure (without JPEG's
    // "Exif\0\0"), the whole ICC profile, the XMP packet.
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> iccProfile;
    std::vector<std::uint8_t> xmp;

    // Only a JPEG writer writes them back: extended XMP, IPTC and comment
    // segments, each its marker code and its data, in the file's order.
    struct Segment {
        int marker;
        std::vector<std::uint8_t> data;
    };
    std::vector<Segment> jpegSegments;

    // Only a PNG writer writes them back, as they were: text chunks, the
    // colour chunks (sRGB, gAMA, cHRM, cICP) and the compressed profile.
    struct Chunk {
        std::array<char, 4> type;
        std::vector<std::uint8_t> data;
        bool Is(const char* name) const { return type == std::array<char, 4>{name[0], name[1], name[2], name[3]}; }
    };
    std::vector<Chunk> pngChunks;

    // The file's kind where a writer can keep it while the pixels allow:
    // bits of a grey sample (0: not grey), and a PNG's palette (red, green,
    // blue each entry) with the bits of its index.
    int greyBits = 0;
    std::vector<std::uint8_t> palette;
    int paletteBits = 0;
    // A PNG palette's transparency (tRNS): the alpha of its first entries.
    std::vector<std::uint8_t> paletteAlpha;
    // A true-colour TARGA with alpha: its bits per pixel (16 or 32), else 0.
    int targaDepth = 0;

    // No bytes to write beside the pixels.
    bool Empty() const
    {
        return exif.empty() && iccProfile.empty() && xmp.empty() && jpegSegments.empty() && pngChunks.empty();
    }
};

// The most a reader keeps of one file's metadata, all of it together; what
// comes beyond is dropped. Files with more are not pictures a user made.
inline constexpr std::uint64_t kMetadataBudget = std::uint64_t{16} << 20;
// The most one piece of it may hold once taken out of its container (a
// profile, an inflated text), as the readers bound one chunk or segment.
inline constexpr std::uint64_t kMetadataItemLimit = std::uint64_t{4} << 20;

// The EXIF Orientation (1 to 8) of a TIFF structure; 1 where there is none,
// where it is out of range, or where the structure does not hold together.
int ExifOrientation(std::span<const std::uint8_t> tiff);

// The EXIF of a picture that has been turned upright from that Orientation:
// Orientation 1; after a quarter turn (5 to 8) the width and height (and
// the horizontal and vertical resolutions) swapped, in IFD0 and the EXIF
// IFD, so that they describe the upright picture; and the thumbnail (IFD1
// and its picture data) cleared and unlinked, since it would still show the
// picture as it was.
void ExifMakeUpright(std::vector<std::uint8_t>& tiff, int turnedFrom = 1);

// Turns 24-bit packed rows (bottom row first) of a width × height picture
// stored with that Orientation upright, into out; width and height become
// the upright picture's. out holds 3 · width · height bytes.
// Whether a profile may go with pixels written grey or in colour: one for
// the other kind would be read as wrong colours. A profile too short to
// tell goes along as it came.
bool ProfileFits(std::span<const std::uint8_t> profile, bool grey);

// Whether every pixel of the 24-bit rows (bottom row first, stride bytes
// apart) has equal blue, green and red, each a multiple of step.
bool RowsAreGrey(const std::uint8_t* rows, std::int64_t stride, std::uint32_t width, std::uint32_t height,
                 unsigned step = 1);

// Pixels of pixelBytes bytes, rows packed, bottom row first.
void OrientRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t& width, std::uint32_t& height, int orientation,
                int pixelBytes = 3);
