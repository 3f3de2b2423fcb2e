#include "afxsave.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool unnamedTemporaries = true;
void (*saveStepHook)(const char*) = nullptr;
std::string faultStep;
int faultError = 0;
int faultSkips = 0;

// Tells the test hook where the save is; returns the error a test wants
// this step to fail with, else 0.
int step(const char* name)
{
    if (saveStepHook)
        saveStepHook(name);
    if (faultError == 0 || faultStep != name)
        return 0;
    return faultSkips-- > 0 ? 0 : faultError;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every symbolic link of its last component followed: the
// file a save must write. Folders on the way are left to the system.
bool resolveLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return false;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            target = std::move(link);
        } else {
            target = folderOf(target);
            target += '/';
            target += link;
        }
    }
    errno = ELOOP;
    return false;
}

// Temporary files are ".NAME.save-" and six letters or digits, kept within
// the length a name may have.
constexpr std::size_t kRandomLetters = 6;

std::string temporaryPrefix(const std::string& name)
{
    const std::string tail = ".save-";
    const std::size_t room = NAME_MAX - 1 - tail.size() - kRandomLetters;
    return "." + name.substr(0, room) + tail;
}

std::string randomLettersFor(std::mt19937_64& random)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        s += letters[random() % (sizeof letters - 1)];
    return s;
}

bool isTemporaryName(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + kRandomLetters || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes what killed saves of this file left behind. A save in progress
// holds a lock on its temporary file, so only abandoned ones are taken; and
// only files of this user or of the target's owner (a save as root gives
// its copy the old file's owner).
void removeAbandonedTemporaries(const std::string& folder, const std::string& name, uid_t targetOwner)
{
    const std::string prefix = temporaryPrefix(name);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const FileDescriptor fd(::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid())
            continue;
        struct stat st = {};
        struct stat named = {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_uid == ::geteuid() || st.st_uid == targetOwner) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

// The mode a new file gets from open(…, 0666) under the current umask. Read
// from the process's status, not set and set back with umask(), which would
// leave another thread creating a file meanwhile with a mask of 0.
mode_t defaultFileMode()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Makes sure a rename or link in the folder reaches the disk.
void syncFolder(const std::string& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

bool writableByUser(const std::string& path, const struct stat& st)
{
    // The system's own check, for this user (root passes it for any file),
    // and a file that nobody may write is read-only for root too.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if ((st.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// An unnamed file in folder, or none with errno set: EOPNOTSUPP (or EISDIR,
// EINVAL) where the file system has none, or where linking it later through
// /proc could not work.
FileDescriptor openUnnamed(const std::string& folder, int access, mode_t mode)
{
    FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, mode));
    if (fd.valid() && ::access(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), F_OK) != 0) {
        fd.close();
        errno = EOPNOTSUPP;
    }
    return fd;
}

// The copy of the old bytes that an in-place save keeps beside the file
// while it overwrites it: ".NAME.before-save". A name too long for that gets
// a shortened one made unique by a hash of the whole name.
std::string oldBytesPathOf(const std::string& target)
{
    const std::string name = nameOf(target);
    const std::string tail = ".before-save";
    std::string hidden = "." + name + tail;
    if (hidden.size() > NAME_MAX) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        hidden = "." + name.substr(0, NAME_MAX - 1 - 1 - 16 - tail.size()) + "~" + hex + tail;
    }
    return folderOf(target) + "/" + hidden;
}

// Copies length bytes from the start of one file over the start of another
// in pieces (each piece a step a test can stop at); the system's in-kernel
// copy where it has one. Returns 0 or the error.
int copyBytes(int from, int to, off_t length, const char* stepName)
{
    constexpr std::size_t kPiece = std::size_t{128} * 1024;
    std::vector<char> buffer;
    bool kernelCopy = true;
    for (off_t at = 0; at < length;) {
        if (const int injected = step(stepName))
            return injected;
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(kPiece, length - at));
        ssize_t n = -1;
        if (kernelCopy) {
            off_t in = at, out = at;
            n = ::copy_file_range(from, &in, to, &out, want, 0);
            kernelCopy = n >= 0 || !(errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP);
        }
        if (!kernelCopy) {
            buffer.resize(kPiece);
            n = ::pread(from, buffer.data(), want, at);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
                if (w < 0 && errno != EINTR)
                    return errno;
                done += std::max<ssize_t>(w, 0);
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;  // the file is shorter than it was a moment ago
        at += n;
    }
    return 0;
}

// The result of restoreOldBytes when the copy is not one to trust: not a
// plain file, or made by someone other than this user, the file's owner or
// root, who could otherwise slip their bytes into the file this way.
constexpr int kNotOurs = -1;

// Puts the kept old bytes back over the file (whose lock the caller holds)
// and then removes the copy. Returns 0, kNotOurs or the error; the copy
// stays unless it was put back.
int restoreOldBytes(int target, const std::string& copy)
{
    FileDescriptor fd(::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? ENOENT : kNotOurs;
    struct stat st {};
    struct stat owner {};
    int error = 0;
    if (::fstat(fd.get(), &st) != 0 || ::fstat(target, &owner) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        !(st.st_uid == ::geteuid() || st.st_uid == owner.st_uid || st.st_uid == 0))
        error = kNotOurs;
    if (!error)
        error = copyBytes(fd.get(), target, st.st_size, "restoring");
    if (!error && ::ftruncate(target, st.st_size) != 0)
        error = errno;
    if (!error && ::fsync(target) != 0 && errno != EINVAL)
        error = errno;
    fd.close();
    if (error)
        return error;
    ::unlink(copy.c_str());
    syncFolder(folderOf(copy));
    return 0;
}

}  // namespace

void AfxSetUnnamedTemporaryFilesForTesting(bool enabled)
{
    unnamedTemporaries = enabled;
}

void AfxSetSaveStepHookForTesting(void (*hook)(const char*))
{
    saveStepHook = hook;
}

void AfxSetSaveFaultForTesting(const char* step, int error, int after)
{
    faultStep = step ? step : "";
    faultError = step ? error : 0;
    faultSkips = after;
}

AfxInterruptedSave AfxRecoverInterruptedSave(const char* path)
{
    AfxInterruptedSave result;
    std::string target;
    if (!path || !resolveLinks(path, target))
        return result;
    struct stat st {};
    // A save killed between putting its temporary under a name and renaming
    // it over the file left that temporary beside it.
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        removeAbandonedTemporaries(folderOf(target), nameOf(target), st.st_uid);
    const std::string copy = oldBytesPathOf(target);
    if (::lstat(copy.c_str(), &st) != 0 || ::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return result;
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    const bool writable = fd.valid();
    if (!writable)
        fd = FileDescriptor(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return result;
    // A save in progress holds this lock until its copy is gone again.
    ::flock(fd.get(), LOCK_EX);
    const int error = writable ? restoreOldBytes(fd.get(), copy) : EACCES;
    fd.close();
    if (error == 0)
        result.outcome = AfxInterruptedSave::restored;
    else if (error != ENOENT && error != kNotOurs) {
        result.outcome = AfxInterruptedSave::kept;
        result.copyPath = copy;
    }
    return result;
}

CMirrorFile::~CMirrorFile()
{
    Abort();
}

void CMirrorFile::Fail(int error) const
{
    AfxThrowFileException(CFileException::OsErrorToException(error), error, m_strFileName.c_str());
}

void CMirrorFile::FailInFolder(int error) const
{
    // The file may well be the user's to write: what is refused is a new
    // file beside it, so the message names the folder.
    if (error == EACCES || error == EPERM)
        AfxThrowFileException(CFileException::OsErrorToException(error), error, m_strFolder.c_str());
    Fail(error);
}

BOOL CMirrorFile::Open(const char* path, UINT, CFileException* pError)
{
    Abort();
    m_strFileName = path ? path : "";
    try {
        OpenOrThrow();
    } catch (CFileException* e) {
        Abort();
        if (pError) {
            pError->m_cause = e->m_cause;
            pError->m_lOsError = e->m_lOsError;
            pError->m_strFileName = e->m_strFileName;
        }
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CMirrorFile::OpenOrThrow()
{
    if (!resolveLinks(m_strFileName, m_strTarget))
        Fail(errno);
    m_strFolder = folderOf(m_strTarget);
    struct stat old {};
    m_bTargetExists = ::lstat(m_strTarget.c_str(), &old) == 0;
    if (!m_bTargetExists && errno != ENOENT)
        Fail(errno);
    if (m_bTargetExists) {
        if (S_ISDIR(old.st_mode))
            Fail(EISDIR);
        if (!writableByUser(m_strTarget, old))
            Fail(errno);
    }
    if (!m_bTargetExists || S_ISREG(old.st_mode)) {
        OpenTemporary(m_bTargetExists, old);
        if (m_kind != Kind::inPlace)
            return;
        // The new content goes to the temporary file first; the file itself
        // is opened now, so that a save it refuses fails before any work.
        m_target = FileDescriptor(::open(m_strTarget.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!m_target.valid() || ::fstat(m_target.get(), &opened) != 0)
            Fail(errno);
        if (opened.st_ino != old.st_ino || opened.st_dev != old.st_dev)
            Fail(EAGAIN);
        return;
    }
    // A device or a FIFO has no old bytes to keep: written through its path,
    // as any program writing it would.
    const int fd = ::open(m_strTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(errno);
    m_hFile = fd;
    m_kind = Kind::device;
}

// Creates the temporary file beside the target. It replaces the target when
// it can have the target's owner, group and mode; otherwise (and for a file
// with other hard links) it only holds the new content until it is written
// over the file in place.
void CMirrorFile::OpenTemporary(bool exists, const struct stat& old)
{
    const std::string name = nameOf(m_strTarget);
    removeAbandonedTemporaries(m_strFolder, name, exists ? old.st_uid : ::geteuid());

    FileDescriptor opened;
    if (unnamedTemporaries) {
        opened = openUnnamed(m_strFolder, O_RDWR, 0666);
        if (opened.valid()) {
            m_kind = Kind::unnamed;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            FailInFolder(errno);
        }
    }
    if (!opened.valid()) {
        std::string temporary = m_strFolder + "/" + temporaryPrefix(name) + "XXXXXX";
        opened = FileDescriptor(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!opened.valid())
            FailInFolder(errno);
        m_strTemporary = temporary;
        m_kind = Kind::named;
        if (!exists)
            ::fchmod(opened.get(), defaultFileMode());
    }
    // The file's own from here: Abort closes it.
    const int fd = m_hFile = opened.release();
    // Tells a later save that this file is still being written.
    ::flock(fd, LOCK_EX);

    if (!exists)
        return;
    bool keepsEverything = old.st_nlink == 1;
    if (keepsEverything) {
        struct stat mine {};
        ::fstat(fd, &mine);
        // After fchown, which clears the set-id bits, the mode.
        keepsEverything = ((mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) ||
                           ::fchown(fd, old.st_uid, old.st_gid) == 0) &&
                          ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    if (keepsEverything)
        return;
    // A copy would split the links, or change who owns the file or how it
    // may be used (or the file system keeps these fixed): the file itself
    // is written, and this one is nobody's business but this save's.
    if (m_kind == Kind::named) {
        ::fchmod(fd, 0600);
        ::unlink(m_strTemporary.c_str());
        m_strTemporary.clear();
    }
    m_kind = Kind::inPlace;
}

// Gives the unnamed file a name: the target's when there is none yet, else
// a fresh one that Close renames over the target (a link never replaces).
void CMirrorFile::LinkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_hFile);
    if (!m_bTargetExists) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_strTarget.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_strTemporary = m_strTarget;
            return;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    m_strTemporary = LinkFresh(m_hFile);
}

// Links an open unnamed file under a fresh temporary name beside the target.
std::string CMirrorFile::LinkFresh(int fd) const
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::mt19937_64 random(std::random_device{}());
    const std::string prefix = m_strFolder + "/" + temporaryPrefix(nameOf(m_strTarget));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + randomLettersFor(random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return candidate;
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

// Writes a complete, flushed copy of the target's old bytes beside it, under
// its final name only once it is whole. Nothing of the target is touched;
// a failure (no room for the copy) leaves no copy behind.
void CMirrorFile::KeepOldBytes(off_t length)
{
    const std::string name = nameOf(m_strTarget);
    std::string temporary;
    FileDescriptor fd = unnamedTemporaries ? openUnnamed(m_strFolder, O_WRONLY, 0600) : FileDescriptor();
    if (!fd.valid()) {
        temporary = m_strFolder + "/" + temporaryPrefix(name) + "XXXXXX";
        fd = FileDescriptor(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!fd.valid())
            FailInFolder(errno);
        ::fchmod(fd.get(), 0600);
        ::flock(fd.get(), LOCK_EX);
    }
    int error = copyBytes(m_target.get(), fd.get(), length, "copying");
    if (!error)
        error = step("copied");
    if (!error && ::fsync(fd.get()) != 0 && errno != EINVAL)
        error = errno;
    try {
        if (error)
            Fail(error);
        // A link never replaces another copy, which would be the one that
        // holds the old bytes.
        const int linked = temporary.empty() ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd.get())).c_str(),
                                                        AT_FDCWD, m_strOldBytes.c_str(), AT_SYMLINK_FOLLOW)
                                             : ::link(temporary.c_str(), m_strOldBytes.c_str());
        if (linked != 0)
            Fail(errno);
    } catch (CException*) {
        fd.close();
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        throw;
    }
    // The named temporary goes while its lock still tells other saves it is
    // in use.
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    fd.close();
    syncFolder(m_strFolder);
}

// Writes the new content, complete in the temporary file, over the target
// itself, with the old bytes kept beside it until the new ones are flushed.
void CMirrorFile::WriteInPlace()
{
    struct stat staged {};
    struct stat old {};
    if (::fstat(m_hFile, &staged) != 0)
        Fail(errno);
    // Against other saves of this file, and against an open that would put
    // back the old bytes under this one.
    ::flock(m_target.get(), LOCK_EX);
    m_strOldBytes = oldBytesPathOf(m_strTarget);
    // What a killed save left first, so that the copy made next is of the
    // file as it was last whole.
    if (const int left = restoreOldBytes(m_target.get(), m_strOldBytes); left != 0 && left != ENOENT)
        Fail(left == kNotOurs ? EEXIST : left);
    if (::fstat(m_target.get(), &old) != 0)
        Fail(errno);
    KeepOldBytes(old.st_size);
    step("kept");

    // Make sure of the room before the first byte changes; blocks reserved
    // past the end do not change the file's content or length.
    int error = step("allocating");
    if (!error && ::fallocate(m_target.get(), FALLOC_FL_KEEP_SIZE, 0, staged.st_size) != 0)
        error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS)
        error = 0;  // the file system cannot: the write itself finds out
    if (error) {
        // Gives back what was reserved before the failure.
        if (staged.st_size > old.st_size)
            ::fallocate(m_target.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, old.st_size,
                        staged.st_size - old.st_size);
        ::unlink(m_strOldBytes.c_str());
        syncFolder(m_strFolder);
        Fail(error);
    }
    step("allocated");

    error = copyBytes(m_hFile, m_target.get(), staged.st_size, "overwriting");
    if (!error && staged.st_size < old.st_size && ::ftruncate(m_target.get(), staged.st_size) != 0)
        error = errno;
    if (!error && ::fsync(m_target.get()) != 0 && errno != EINVAL)
        error = errno;
    if (error) {
        // The old bytes go back; if even that fails they stay in the copy,
        // which the next open or save of the file puts back.
        restoreOldBytes(m_target.get(), m_strOldBytes);
        Fail(error);
    }
    step("overwritten");
    ::unlink(m_strOldBytes.c_str());
    syncFolder(m_strFolder);
    step("removed");
}

void CMirrorFile::Close()
{
    switch (m_kind) {
    case Kind::closed: return;
    case Kind::device:
    case Kind::inPlace:
        try {
            // The temporary file's content is read back, never kept: only
            // the target's own writes need flushing.
            if (m_kind == Kind::inPlace)
                WriteInPlace();
            else
                CFile::Flush();
            CFile::Close();
        } catch (CException*) {
            Abort();
            throw;
        }
        Abort();
        return;
    case Kind::unnamed:
    case Kind::named: break;
    }
    // The temporary file stays open, and so locked against removal by
    // another save, until it has replaced the target.
    try {
        CFile::Flush();
        step("written");
        if (m_kind == Kind::unnamed) {
            LinkUnnamed();
            step("linked");
        }
        if (m_strTemporary != m_strTarget && ::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0)
            Fail(errno);
        m_strTemporary.clear();
        step("renamed");
        syncFolder(m_strFolder);
        CFile::Close();
    } catch (CException*) {
        Abort();
        throw;
    }
    m_kind = Kind::closed;
}

void CMirrorFile::Abort()
{
    CFile::Abort();
    m_target.close();
    if (!m_strTemporary.empty() && m_strTemporary != m_strTarget)
        ::unlink(m_strTemporary.c_str());
    m_strTemporary.clear();
    m_kind = Kind::closed;
}
