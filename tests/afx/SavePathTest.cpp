// The save path on real file systems: links, devices, FIFOs, read-only
// files and folders, full and read-only mounts, and saves killed part-way.
// The table runs as whoever runs the tests and, when that is root, once more
// as an unprivileged user.
#include "TempDir.h"
#include "afxdoc.h"
#include "afxsave.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes its content in chunks, flushing each to the file, and can be told
// to die after one of them.
class ChunkDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        const std::size_t chunk = 32768;
        for (std::size_t at = 0, n = 0; at < content.size(); at += chunk, ++n) {
            ar.Write(content.data() + at, static_cast<UINT>(std::min(chunk, content.size() - at)));
            ar.Flush();
            if (static_cast<int>(n) == killAfterChunk)
                ::raise(SIGKILL);
        }
    }
    std::vector<std::uint8_t> content;
    int killAfterChunk = -1;
};

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
    return bytes;
}

const std::vector<std::uint8_t> kOldContent = pattern(20000, 1);
const std::vector<std::uint8_t> kNewContent = pattern(300000, 7);

// What a file holds, in words a failure can print.
std::string contentOf(const std::string& path)
{
    if (!std::filesystem::exists(path))
        return "no file";
    const std::vector<std::uint8_t> bytes = readFile(path);
    if (bytes == kOldContent)
        return "old";
    if (bytes == kNewContent)
        return "new";
    return std::to_string(bytes.size()) + " other bytes";
}

bool isRoot() { return ::geteuid() == 0; }

struct Saved {
    bool ok;
    std::vector<std::string> messages;
};

Saved save(const std::string& path, const std::vector<std::uint8_t>& content = kNewContent)
{
    ScriptedMessageBoxes boxes;
    ChunkDocument doc;
    doc.content = content;
    doc.SetModifiedFlag();
    const bool ok = doc.OnSaveDocument(path.c_str());
    EXPECT_EQ(doc.IsModified(), !ok) << path;
    return {ok, boxes.texts()};
}

struct stat statOf(const std::string& path, bool follow = true)
{
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::string accessDenied(const std::string& path) { return "Zugriff auf " + path + " verweigert."; }

std::string diskFull(const std::string& path)
{
    return "Der Datenträger ist voll: " + path + " konnte nicht vollständig geschrieben werden.";
}

// One file-system case: it prepares the folder and returns the path to save
// under, then checks what the save left.
struct SaveCase {
    const char* name;
    std::function<std::string(TempDir&)> prepare;
    std::function<void(TempDir&, const std::string& path, const Saved&)> check;
};

void expectSavedAlone(TempDir& dir, const std::string& path, const Saved& saved)
{
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(saved.messages.empty()) << saved.messages.front();
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::filesystem::path(path).filename().string()});
}

void expectRefusedUnchanged(TempDir& dir, const std::string& path, const Saved& saved, const std::string& message)
{
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.messages, std::vector<std::string>{message});
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::filesystem::path(path).filename().string()});
}

std::vector<SaveCase> fileSystemCases()
{
    return {
        {"new file with the default mode", [](TempDir& dir) { return dir.file("new.bin"); },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectSavedAlone(dir, path, saved);
             const mode_t mask = ::umask(0);
             ::umask(mask);
             EXPECT_EQ(statOf(path).st_mode & 07777, 0666u & ~mask);
         }},
        {"existing file keeps its mode",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0604);
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectSavedAlone(dir, path, saved);
             EXPECT_EQ(statOf(path).st_mode & 07777, 0604u);
         }},
        {"symbolic link: the file it names is replaced, the link kept",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "real");
             writeFile(dir.file("real/a.bin"), kOldContent);
             ::symlink("real/a.bin", dir.file("link.bin").c_str());
             ::symlink("link.bin", dir.file("chain.bin").c_str());
             return dir.file("chain.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("chain.bin"), false).st_mode));
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bin"), false).st_mode));
             EXPECT_EQ(contentOf(dir.file("real/a.bin")), "new");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"chain.bin", "link.bin", "real"}));
             EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 1);
         }},
        {"dangling symbolic link: the file it names is made",
         [](TempDir& dir) {
             ::symlink("made.bin", dir.file("link.bin").c_str());
             return dir.file("link.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bin"), false).st_mode));
             EXPECT_EQ(contentOf(dir.file("made.bin")), "new");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"link.bin", "made.bin"}));
         }},
        {"hard link: both names see the new content",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::link(dir.file("a.bin").c_str(), dir.file("b.bin").c_str());
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string&, const Saved& saved) {
             EXPECT_TRUE(saved.ok);
             EXPECT_EQ(contentOf(dir.file("b.bin")), "new");
             EXPECT_EQ(statOf(dir.file("a.bin")).st_ino, statOf(dir.file("b.bin")).st_ino);
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"a.bin", "b.bin"}));
         }},
        {"read-only file is refused and kept",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0444);
             return dir.file("a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             expectRefusedUnchanged(dir, path, saved, accessDenied(path));
             EXPECT_EQ(statOf(path).st_mode & 07777, 0444u);
         }},
        {"symbolic link to a read-only file is refused under the link's name",
         [](TempDir& dir) {
             writeFile(dir.file("a.bin"), kOldContent);
             ::chmod(dir.file("a.bin").c_str(), 0444);
             ::symlink("a.bin", dir.file("link.bin").c_str());
             return dir.file("link.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             EXPECT_FALSE(saved.ok);
             EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(path)});
             EXPECT_EQ(contentOf(dir.file("a.bin")), "old");
             EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"a.bin", "link.bin"}));
         }},
        {"read-only folder: refused for a user, root may write it",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "ro");
             writeFile(dir.file("ro/a.bin"), kOldContent);
             ::chmod(dir.file("ro").c_str(), 0555);
             return dir.file("ro/a.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             std::vector<std::string> left;
             for (const auto& e : std::filesystem::directory_iterator(dir.path() / "ro"))
                 left.push_back(e.path().filename().string());
             EXPECT_EQ(left, std::vector<std::string>{"a.bin"});
             if (isRoot()) {
                 EXPECT_TRUE(saved.ok);
                 EXPECT_EQ(contentOf(path), "new");
             } else {
                 EXPECT_FALSE(saved.ok);
                 EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(path)});
                 EXPECT_EQ(contentOf(path), "old");
             }
         }},
        {"new file in a read-only folder",
         [](TempDir& dir) {
             std::filesystem::create_directory(dir.path() / "ro");
             ::chmod(dir.file("ro").c_str(), 0555);
             return dir.file("ro/new.bin");
         },
         [](TempDir& dir, const std::string& path, const Saved& saved) {
             if (isRoot()) {
                 EXPECT_TRUE(saved.ok);
             } else {
                 EXPECT_FALSE(saved.ok);
                 EXPECT_EQ(saved.messages, std::vector<std::string>{accessDenied(path)});
                 EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "ro"));
             }
         }},
        {"FIFO: written in place to its reader",
         [](TempDir& dir) {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             return dir.file("fifo");
         },
         // The reader runs while the save writes; see runCase.
         nullptr},
    };
}

// The FIFO needs a reader while the save runs.
void runFifoCase(TempDir& dir, const std::string& path)
{
    // Opened without waiting for a writer, so that a save that never writes
    // to the FIFO cannot hang the test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> saveEnded{false};
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        std::uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                received.insert(received.end(), buffer, buffer + n);
            else if (saveEnded)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Saved saved = save(path);
    saveEnded = true;
    reader.join();
    ::close(fd);
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(received == kNewContent) << received.size() << " bytes received";
    EXPECT_TRUE(S_ISFIFO(statOf(path, false).st_mode));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

void runTable()
{
    for (const SaveCase& c : fileSystemCases()) {
        SCOPED_TRACE(std::string(c.name) + (isRoot() ? " (root)" : " (user)"));
        TempDir dir;
        const std::string path = c.prepare(dir);
        if (!c.check) {
            runFifoCase(dir, path);
            continue;
        }
        c.check(dir, path, save(path));
        // So that the folder can be removed whoever runs the test.
        std::error_code ignored;
        std::filesystem::permissions(dir.path() / "ro", std::filesystem::perms::owner_all, ignored);
    }
}

TEST(SavePathTest, FileSystemTable) { runTable(); }

TEST(SavePathTest, FileSystemTableWithNamedTemporaryFiles)
{
    AfxSetUnnamedTemporaryFilesForTesting(false);
    runTable();
    AfxSetUnnamedTemporaryFilesForTesting(true);
}

// Devices are written in place: a null device takes the data, a full one
// fails with the disk-full message naming the path saved to.
TEST(SavePathTest, DevicesAreWrittenInPlace)
{
    TempDir dir;
    std::string null = "/dev/null", full = "/dev/full";
    if (isRoot()) {
        // Device nodes of our own, so that a fault cannot touch the system's.
        null = dir.file("null");
        full = dir.file("full");
        if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
            ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "root may not make device nodes here (" << std::strerror(errno)
                         << "), and the system's own are not for a test to risk";
    }
    ::symlink(full.c_str(), dir.file("link").c_str());
    const struct stat nullBefore = statOf(null, false);

    const Saved toNull = save(null);
    EXPECT_TRUE(toNull.ok);
    EXPECT_TRUE(toNull.messages.empty());
    const struct stat nullAfter = statOf(null, false);
    EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
    EXPECT_EQ(nullAfter.st_rdev, nullBefore.st_rdev);
    EXPECT_EQ(nullAfter.st_ino, nullBefore.st_ino);

    for (const std::string& path : {full, dir.file("link")}) {
        const Saved toFull = save(path);
        EXPECT_FALSE(toFull.ok);
        EXPECT_EQ(toFull.messages, std::vector<std::string>{diskFull(path)});
    }
    EXPECT_TRUE(S_ISCHR(statOf(full, false).st_mode));
    if (isRoot())
        EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"full", "link", "null"}));
    else
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"link"});
}

// Runs body in a child process with a private mount namespace (for a user,
// inside a user namespace that maps only that user), so mounts vanish with
// it. Returns what body reported; skips when the system allows neither.
std::string inPrivateMounts(const std::function<std::string()>& body, bool& possible)
{
    int out[2];
    if (::pipe(out) != 0)
        return "pipe failed";
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        auto report = [&](const std::string& text, int code) {
            (void)!::write(out[1], text.data(), text.size());
            ::_exit(code);
        };
        const int flags = uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (::unshare(flags) != 0)
            report("unshare: " + std::string(std::strerror(errno)), 77);
        if (uid != 0) {
            auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                return ok;
            };
            if (!put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                report("user namespace maps could not be written", 77);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report("mount: " + std::string(std::strerror(errno)), 77);
        report(body(), 0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    possible = !(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    if (!WIFEXITED(status))
        return "the child died: " + text;
    return text;
}

// A failed expectation inside the child, as text for the parent.
std::string unless(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }

TEST(SavePathTest, FullDiskKeepsTheOldFileAndNamesTheDocument)
{
    TempDir dir;
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            if (::mount("none", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
                return std::string("mount tmpfs: ") + std::strerror(errno);
            std::string f;
            for (bool unnamed : {true, false}) {
                AfxSetUnnamedTemporaryFilesForTesting(unnamed);
                const std::string path = mountPoint + "/a.bin";
                writeFile(path, kOldContent);
                const Saved saved = save(path);
                f += unless(!saved.ok && saved.messages == std::vector<std::string>{diskFull(path)},
                            "an existing file: " + (saved.messages.empty() ? "no message" : saved.messages[0]));
                f += unless(readFile(path) == kOldContent, "the old file was changed");
                const Saved fresh = save(mountPoint + "/new.bin");
                f += unless(!fresh.ok && fresh.messages == std::vector<std::string>{diskFull(mountPoint + "/new.bin")},
                            "a new file: wrong report");
                std::size_t entries = 0;
                for (const auto& e : std::filesystem::directory_iterator(mountPoint))
                    entries += e.path().filename() != "a.bin";
                f += unless(entries == 0, "the folder holds more than the file");
                std::filesystem::remove(path);
            }
            return f;
        },
        possible);
    if (!possible)
        GTEST_SKIP() << "no private mount namespace here: " << failures;
    EXPECT_EQ(failures, "");
}

TEST(SavePathTest, ReadOnlyMountIsRefusedForRootToo)
{
    TempDir dir;
    const std::string folder = dir.file("ro");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/a.bin";
    writeFile(path, kOldContent);
    bool possible = true;
    const std::string failures = inPrivateMounts(
        [&] {
            if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("bind mount: ") + std::strerror(errno);
            // A user namespace may not drop the flags the mount already has.
            struct statvfs fs {};
            ::statvfs(folder.c_str(), &fs);
            unsigned long kept = 0;
            for (auto [st, ms] : {std::pair{ST_NOSUID, MS_NOSUID},
                                  {ST_NODEV, MS_NODEV},
                                  {ST_NOEXEC, MS_NOEXEC},
                                  {ST_NOATIME, MS_NOATIME},
                                  {ST_NODIRATIME, MS_NODIRATIME},
                                  {ST_RELATIME, MS_RELATIME}})
                if (fs.f_flag & st)
                    kept |= ms;
            if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | kept, nullptr) != 0)
                return std::string("read-only remount: ") + std::strerror(errno);
            const Saved saved = save(path);
            return unless(!saved.ok && saved.messages == std::vector<std::string>{accessDenied(path)},
                          "not refused: " + (saved.messages.empty() ? "no message" : saved.messages[0])) +
                   unless(readFile(path) == kOldContent, "the file was changed");
        },
        possible);
    if (!possible)
        GTEST_SKIP() << "no private mount namespace here: " << failures;
    EXPECT_EQ(failures, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ro"});
}

// Owner and group survive the copy that replaces the file: as root for any
// owner, as a user for a group the user belongs to.
TEST(SavePathTest, OwnerGroupAndModeAreKept)
{
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kOldContent);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (isRoot()) {
        owner = 65534;
        group = 100;
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        for (gid_t g : groups)
            if (g != group)
                group = g;
    }
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    const Saved saved = save(path);
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(contentOf(path), "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
}

// A file the user may write but whose owner a copy could not keep is
// written in place, so it keeps its owner.
TEST(SavePathTest, AnotherUsersWritableFileIsWrittenInPlace)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root to give a file to another user; the unprivileged run covers it";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string path = dir.file("theirs.bin");
    writeFile(path, kOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ino_t inode = statOf(path).st_ino;
    // As the unprivileged user, in a child.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const Saved saved = save(path);
        ::_exit(saved.ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contentOf(path), "new");
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"theirs.bin"});
}

// Where a save dies: after a chunk of data, or after a step of putting the
// file in place.
const char* killStep = nullptr;

void dieAtStep(const char* step)
{
    if (killStep && std::string(step) == killStep)
        ::raise(SIGKILL);
}

void killedSave(const std::string& path, int afterChunk, const char* atStep)
{
    const pid_t child = ::fork();
    if (child == 0) {
        killStep = atStep;
        AfxSetSaveStepHookForTesting(dieAtStep);
        ScriptedMessageBoxes boxes;
        ChunkDocument doc;
        doc.content = kNewContent;
        doc.killAfterChunk = afterChunk;
        doc.OnSaveDocument(path.c_str());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
}

TEST(SavePathTest, KilledSaveLeavesTheOldOrTheNewFileAndNothingElse)
{
    const int chunks = static_cast<int>((kNewContent.size() + 32767) / 32768);
    for (bool unnamed : {true, false}) {
        AfxSetUnnamedTemporaryFilesForTesting(unnamed);
        for (bool exists : {true, false}) {
            struct Point {
                int chunk;
                const char* step;
            };
            std::vector<Point> points;
            for (int c = 0; c < chunks; ++c)
                points.push_back({c, nullptr});
            for (const char* s : {"written", "linked", "renamed"})
                if (unnamed || std::string(s) != "linked")
                    points.push_back({-1, s});
            for (const Point& p : points) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (exists ? ", replacing" : ", new") +
                             ", killed " +
                             (p.step ? std::string("at ") + p.step : "after chunk " + std::to_string(p.chunk)));
                TempDir dir;
                const std::string path = dir.file("a.bin");
                if (exists)
                    writeFile(path, kOldContent);
                killedSave(path, p.chunk, p.step);
                const bool done = p.step && std::string(p.step) == "renamed";
                const bool hasName = p.step && (done || std::string(p.step) == "linked" || !unnamed);
                if (done || (!exists && unnamed && hasName)) {
                    EXPECT_EQ(contentOf(path), "new");
                } else if (exists) {
                    EXPECT_EQ(contentOf(path), "old");
                } else {
                    EXPECT_FALSE(std::filesystem::exists(path));
                }
                // An unnamed file leaves nothing; only between its link and
                // the rename over an existing file does it have a name.
                const bool leftoverPossible = !unnamed || (exists && p.step && std::string(p.step) == "linked");
                const std::vector<std::string> expected = std::filesystem::exists(path)
                                                              ? std::vector<std::string>{"a.bin"}
                                                              : std::vector<std::string>{};
                if (!leftoverPossible) {
                    EXPECT_EQ(dir.entries(), expected);
                }
                // The next save removes what a killed one left.
                EXPECT_TRUE(save(path).ok);
                EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
                EXPECT_EQ(contentOf(path), "new");
            }
        }
    }
    AfxSetUnnamedTemporaryFilesForTesting(true);
}

TEST(SavePathTest, ATemporaryFileOfASaveInProgressIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, kOldContent);
    // Another save of the same file, still writing its named temporary file.
    const std::string busy = dir.file(".a.bin.save-Busy01");
    writeFile(busy, {1});
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A file of the user's that only looks alike.
    writeFile(dir.file(".a.bin.save-mine"), {2});
    EXPECT_TRUE(save(path).ok);
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{".a.bin.save-Busy01", ".a.bin.save-mine", "a.bin"}));
    ::close(fd);
    EXPECT_TRUE(save(path).ok);
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{".a.bin.save-mine", "a.bin"}));
}

// Root runs every case above once more as nobody, with the users group.
TEST(SavePathTest, AsAnUnprivilegedUser)
{
    if (!isRoot())
        GTEST_SKIP() << "not root: the other tests ran as this user already";
    if (std::getenv("MORVANE_SAVE_TEST_CHILD"))
        GTEST_SKIP() << "inner run";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string log = dir.file("log");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "MORVANE_SAVE_TEST_CHILD=1 TMPDIR=" + dir.path().string() +
                                " setpriv --reuid=65534 --regid=65534 --groups=100 '" + self +
                                "' --gtest_filter='SavePathTest.*:-SavePathTest.AsAnUnprivilegedUser' >" + log +
                                " 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<std::uint8_t> output = readFile(log);
    EXPECT_EQ(status, 0) << std::string(output.begin(), output.end());
}

}  // namespace
