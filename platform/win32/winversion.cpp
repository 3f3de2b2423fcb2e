#include "winversion.h"

#include "winfiles.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool IsRegular() const
    {
        struct stat status {};
        return m_fd >= 0 && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode);
    }
    // One read, as much as there is up to size: 0 at the end, -1 on failure.
    ssize_t ReadSome(void* buffer, std::size_t size, std::uint64_t offset) const
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(m_fd, static_cast<char*>(buffer) + done, size - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }
    bool Read(void* buffer, std::size_t size, std::uint64_t offset) const
    {
        auto* bytes = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t got = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int m_fd;
};

// The bytes of the named section of a 64-bit ELF file of this machine's
// byte order; empty when there is none.
std::string readSection(const ReadOnlyFile& file, std::string_view name)
{
    // Far more than any stamp: a damaged header cannot make us read a lot.
    constexpr std::uint64_t kLargest = 4096;
    Elf64_Ehdr header{};
    if (!file.Read(&header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.Read(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
        return {};
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_size > (1u << 20))
        return {};
    std::string nameTable(names.sh_size, '\0');
    if (!file.Read(nameTable.data(), nameTable.size(), names.sh_offset))
        return {};
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= nameTable.size() || section.sh_type == SHT_NOBITS)
            continue;
        if (std::string_view(nameTable.c_str() + section.sh_name) != name || section.sh_size > kLargest)
            continue;
        std::string bytes(section.sh_size, '\0');
        if (!file.Read(bytes.data(), bytes.size(), section.sh_offset))
            return {};
        return bytes;
    }
    return {};
}

bool parseParts(std::string_view text, std::array<WORD, 4>& parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        unsigned value = 0;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 5) {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF)
            return false;
        parts[i] = static_cast<WORD>(value);
        text.remove_prefix(digits);
        if (i + 1 < parts.size()) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

}  // namespace

std::optional<Win32FileVersion> Win32GetFileVersion(LPCSTR path)
{
    if (!Win32IsValidPath(path))
        return std::nullopt;
    const ReadOnlyFile file(path);
    if (!file.IsRegular())
        return std::nullopt;
    const std::string stamp = readSection(file, WIN32_VERSION_SECTION);
    Win32FileVersion version;
    bool haveFile = false;
    bool haveProduct = false;
    for (std::size_t start = 0; start < stamp.size();) {
        std::size_t end = stamp.find('\0', start);
        if (end == std::string::npos)
            end = stamp.size();
        const std::string_view entry(stamp.data() + start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = entry.substr(0, equals);
        const std::string_view value = entry.substr(equals + 1);
        if (key == "OriginalFilename")
            version.originalFilename = value;
        else if (key == "InternalName")
            version.internalName = value;
        else if (key == "Version")
            version.version = value;
        else if (key == "FileVersion")
            haveFile = parseParts(value, version.fileVersion);
        else if (key == "ProductVersion")
            haveProduct = parseParts(value, version.productVersion);
    }
    if (!haveFile || !haveProduct || version.originalFilename.empty())
        return std::nullopt;
    return version;
}

bool Win32IsEarlierVersion(const std::array<WORD, 4>& first, const std::array<WORD, 4>& second)
{
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end());
}

std::string Win32FileSha256(LPCSTR path)
{
    if (!Win32IsValidPath(path))
        return {};
    const ReadOnlyFile file(path);
    if (!file.IsRegular())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char chunk[64 * 1024];
    for (std::uint64_t offset = 0;; offset += sizeof chunk) {
        const ssize_t got = file.ReadSome(chunk, sizeof chunk, offset);
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk, got));
        if (static_cast<std::size_t>(got) < sizeof chunk)
            break;
    }
    return hash.result().toHex().toStdString();
}

bool Win32ElfHoldsNames(LPCSTR path, std::initializer_list<std::string_view> names)
{
    if (!Win32IsValidPath(path))
        return false;
    const ReadOnlyFile file(path);
    char magic[SELFMAG];
    if (!file.IsRegular() || !file.Read(magic, sizeof magic, 0) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return false;
    std::vector<std::string> wanted;
    for (std::string_view name : names)
        wanted.push_back('\0' + std::string(name) + '\0');
    std::vector<bool> found(wanted.size(), false);
    std::size_t longest = 0;
    for (const std::string& w : wanted)
        longest = std::max(longest, w.size());
    // Chunks that overlap by the longest name, so none is missed at a seam.
    std::string chunk(1 << 20, '\0');
    for (std::uint64_t offset = 0;;) {
        const ssize_t got = file.ReadSome(chunk.data(), chunk.size(), offset);
        if (got <= 0)
            break;
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        for (std::size_t i = 0; i < wanted.size(); ++i)
            found[i] = found[i] || bytes.find(wanted[i]) != std::string_view::npos;
        if (static_cast<std::size_t>(got) < chunk.size())
            break;
        offset += static_cast<std::uint64_t>(got) - longest;
    }
    return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}
