// What the save tests share: a document that writes a known content in
// chunks, the file-system cases written in place and the users who save
// them, children that save or open as another user or in private mounts.
#pragma once

#include "TempDir.h"
#include "afxdoc.h"
#include "afxsave.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace savetest {

// Writes its content in chunks, flushing each to the file, and can be told
// to die after one of them.
class ChunkDocument : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading()) {
            std::uint8_t buffer[4096];
            content.clear();
            while (const UINT n = ar.Read(buffer, sizeof buffer))
                content.insert(content.end(), buffer, buffer + n);
            return;
        }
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

inline std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
    return bytes;
}

inline const std::vector<std::uint8_t> kOldContent = pattern(20000, 1);
inline const std::vector<std::uint8_t> kNewContent = pattern(300000, 7);

// What a file holds, in words a failure can print.
inline std::string contentOf(const std::string& path)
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

inline bool isRoot()
{
    return ::geteuid() == 0;
}

struct Saved {
    bool ok;
    std::vector<std::string> messages;
};

inline Saved save(const std::string& path, const std::vector<std::uint8_t>& content = kNewContent,
                  int killAfterChunk = -1)
{
    ScriptedMessageBoxes boxes;
    ChunkDocument doc;
    doc.content = content;
    doc.killAfterChunk = killAfterChunk;
    doc.SetModifiedFlag();
    const bool ok = doc.OnSaveDocument(path.c_str());
    EXPECT_EQ(doc.IsModified(), !ok) << path;
    return {ok, boxes.texts()};
}

inline struct stat statOf(const std::string& path, bool follow = true)
{
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

inline std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

inline std::string accessDenied(const std::string& path)
{
    return "Zugriff auf " + path + " verweigert.";
}

inline std::string diskFull(const std::string& path)
{
    return "Der Datenträger ist voll: " + path + " konnte nicht vollständig geschrieben werden.";
}

// What the child wrote to the pipe out until it ended, and how it ended.
inline std::string reportOf(pid_t child, int out[2], int& status)
{
    ::close(out[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, &status, 0);
    return text;
}

// Runs body in a child process with a private mount namespace (for a user,
// inside a user namespace that maps only that user), so mounts vanish with
// it. Returns what body reported; skips when the system allows neither.
inline std::string inPrivateMounts(const std::function<std::string()>& body, bool& possible)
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
    int status = 0;
    const std::string text = reportOf(child, out, status);
    possible = !(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    if (!WIFEXITED(status))
        return "the child died: " + text;
    return text;
}

// A failed expectation inside the child, as text for the parent.
inline std::string unless(bool ok, const std::string& what)
{
    return ok ? "" : what + "\n";
}

// Files a save writes over in place, and who saves them: as root, the cases
// whose copy could not keep the owner or group save as nobody in a child.
inline constexpr uid_t kNobody = 65534;

struct InPlaceCase {
    const char* name;
    // Puts the old file into folder and returns the path to save under.
    std::function<std::string(const std::string& folder)> prepare;
    bool asNobody;
};

inline std::vector<InPlaceCase> inPlaceCases()
{
    auto old = [](const std::string& folder) {
        writeFile(folder + "/a.bin", kOldContent);
        return folder + "/a.bin";
    };
    // clang-format off
    std::vector<InPlaceCase> cases = {
        {"hard link",
         [old](const std::string& folder) {
             const std::string path = old(folder);
             ::link(path.c_str(), (folder + "/b.bin").c_str());
             return path;
         },
         false},
        {"a group the saving user is not in",
         [old](const std::string& folder) {
             const std::string path = old(folder);
             EXPECT_EQ(::chown(path.c_str(), kNobody, 0), 0);
             ::chmod(path.c_str(), 0664);
             return path;
         },
         true},
        {"another user's file that anyone may write",
         [old](const std::string& folder) {
             const std::string path = old(folder);
             EXPECT_EQ(::chown(path.c_str(), 0, 0), 0);
             ::chmod(path.c_str(), 0666);
             return path;
         },
         true},
    };
    // clang-format on
    return cases;
}

// The cases this user can run: another user's files need root.
inline std::vector<InPlaceCase> runnableInPlaceCases(std::vector<std::string>& notRun)
{
    std::vector<InPlaceCase> runnable;
    for (const InPlaceCase& c : inPlaceCases()) {
        if (c.asNobody && !isRoot())
            notRun.push_back(c.name);
        else
            runnable.push_back(c);
    }
    return runnable;
}

inline std::string oldBytesCopyOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".before-save")).string();
}

inline std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return sorted(names);
}

struct ChildRun {
    bool killed = false;
    Saved result{false, {}};
};

// Runs action in a child, as nobody when asNobody, and returns what it
// reported, or that it was killed.
inline ChildRun inChild(bool asNobody, const std::function<Saved()>& action)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        const Saved saved = action();
        std::string text = saved.ok ? "1" : "0";
        for (const std::string& m : saved.messages)
            text += "\n" + m;
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    int status = 0;
    const std::string text = reportOf(child, out, status);
    ChildRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(run.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
    if (run.killed || text.empty())
        return run;
    run.result.ok = text[0] == '1';
    for (std::size_t at = text.find('\n'); at != std::string::npos;) {
        const std::size_t next = text.find('\n', at + 1);
        run.result.messages.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return run;
}

inline Saved openFile(const std::string& path)
{
    ScriptedMessageBoxes boxes;
    ChunkDocument doc;
    const bool ok = doc.OnOpenDocument(path.c_str());
    return {ok, boxes.texts()};
}

inline std::string restoredMessage(const std::string& path)
{
    return "Das Speichern von " + path + " wurde unterbrochen. Die Datei hat wieder ihren vorigen Inhalt.";
}

// What must hold of a file written in place after anything: it is still the
// same file with the same owner, group and mode, and every name sees it.
inline void expectSameFile(const std::string& folder, const std::string& path, const struct stat& before)
{
    const struct stat now = statOf(path, false);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_uid, before.st_uid);
    EXPECT_EQ(now.st_gid, before.st_gid);
    EXPECT_EQ(now.st_mode, before.st_mode);
    if (std::filesystem::exists(folder + "/b.bin")) {
        EXPECT_EQ(statOf(folder + "/b.bin").st_ino, before.st_ino);
    }
}

// A file system with exactly pages pages of room left, after the old file
// is in place: a filler file takes the rest.
inline void leaveRoom(const std::string& folder, std::size_t pages)
{
    const std::string filler = folder + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> block(4096, 'f');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
        size += 4096;
    ::ftruncate(fd, std::max<off_t>(0, size - static_cast<off_t>(pages * 4096)));
    ::close(fd);
}

}  // namespace savetest
