// What the fuzz targets share: the input as a file the framework opens by
// path, message boxes answered without a screen, and the size guard.
#pragma once

#include "Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Pictures that declare more pixels than this are skipped. A header of a few
// bytes may legitimately ask for gigabytes (the readers allocate what the
// header declares before the data shows that it is missing), and libFuzzer
// counts any allocation that large as a crash. Larger pictures take no path
// that a megapixel does not, only longer.
inline constexpr std::uint64_t kMaxFuzzPixels = 1'000'000;

bool TgaDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size);
bool BmpDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size);
// Looks at every start-of-frame marker, wherever it stands.
bool JpegDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size);
// The header chunk follows the signature.
bool PngDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size);

// Every message box answers with its first button, silently.
void SilenceMessageBoxes();

// One in-memory file (memfd) that each input replaces, reachable by a path
// for the code that reopens files by name.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    void Replace(const std::uint8_t* data, std::size_t size);
    const std::string& Path() const { return m_path; }
    // A new descriptor on the file, positioned at its start, for a CFile to own.
    int NewDescriptor() const;

private:
    int m_fd;
    std::string m_path;
};

// Stops the run unless all size bytes from p belong to one live buffer: a
// buffer shorter than the picture claims. Under AddressSanitizer this asks
// its shadow memory, which costs far less than touching every byte.
void CheckBufferIsWhole(const std::uint8_t* p, std::uint64_t size);

// Reads the input with the format image's Read through a loading archive,
// converts it to 24 bits, and checks that its buffer holds every pixel
// byte. Framework exceptions are the
// expected end of broken inputs.
void ReadThroughArchive(Image& image, const std::uint8_t* data, std::size_t size);
