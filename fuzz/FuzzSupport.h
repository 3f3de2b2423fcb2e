// What the fuzz targets share: the input as a file the framework opens by
// path, message boxes answered without a screen, and the memory budget.
#pragma once

#include "Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The memory the readers may think the machine has. A header of a few bytes
// may legitimately ask for gigabytes; with this budget every such size goes
// through the readers' real checks and is refused there, before anything is
// reserved, while pictures of a few megapixels are still read whole.
inline constexpr std::uint64_t kFuzzMemoryBudget = std::uint64_t(16) << 20;

// Every target's LLVMFuzzerInitialize, defined here: message boxes answer
// with their first button, silently, and the readers see kFuzzMemoryBudget
// as all the memory there is.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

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
// byte. Framework exceptions are the expected end of broken inputs: false
// then.
bool ReadThroughArchive(Image& image, const std::uint8_t* data, std::size_t size);
