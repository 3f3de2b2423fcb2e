// Reference decodings of corpus files, all brought to one form: red, green,
// blue pixels, top row first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 · width bytes per row, top row first

    void FlipRows();
    friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// Parses a binary PPM (P6) or PGM (P5) with maxval 255 or 65535; grey
// becomes equal red, green and blue, 16-bit samples are rounded to 8 bits.
// Empty on anything else.
std::optional<RgbPicture> ParsePnm(const std::vector<std::uint8_t>& bytes);

// Runs program with the arguments (no shell) and returns its exit status, or
// -1 when it could not be started. Its output goes to logFile.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logFile);

// Decodes a 24-bit TARGA (type 2 or 10) from its bytes: rows and pixels
// where the descriptor's origin bits put them. Empty on anything else.
std::optional<RgbPicture> DecodeTargaAsStored(const std::vector<std::uint8_t>& bytes);

// Decodes a BMP as this program reads them: a 40-byte info header, 24 bits
// uncompressed, 8 bits uncompressed or run-length encoded, or 4 bits
// uncompressed, positive width and height. Palette entries the file does not
// give are black, pixels no run writes have index 0; a run past a row's end
// loses the pixels beyond it. Empty
// on anything else and on a file that ends before its pixels do.
std::optional<RgbPicture> DecodeBmpAsStored(const std::vector<std::uint8_t>& bytes);

// Largest difference of one channel between two pictures of the same size,
// and where it is; for the failure message.
std::string DescribeDifference(const RgbPicture& expected, const RgbPicture& actual);
