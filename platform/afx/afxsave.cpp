#include "afxsave.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool unnamedTemporaries = true;
void (*saveStepHook)(const char*) = nullptr;

void step(const char* name)
{
    if (saveStepHook)
        saveStepHook(name);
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
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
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
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        struct stat named = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == targetOwner) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The mode a new file gets from open(…, 0666) under the current umask.
mode_t defaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes sure a rename or link in the folder reaches the disk.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

}  // namespace

void AfxSetUnnamedTemporaryFilesForTesting(bool enabled) { unnamedTemporaries = enabled; }

void AfxSetSaveStepHookForTesting(void (*hook)(const char*)) { saveStepHook = hook; }

CMirrorFile::~CMirrorFile() { Abort(); }

void CMirrorFile::Fail(int error) const
{
    AfxThrowFileException(CFileException::OsErrorToException(error), error, m_strFileName.c_str());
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
    const bool replaceable = !m_bTargetExists || (S_ISREG(old.st_mode) && old.st_nlink == 1);
    if (replaceable && OpenTemporary(m_bTargetExists, old))
        return;
    // Through the path, as any program writing the file would.
    const int fd = ::open(m_strTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(errno);
    m_hFile = fd;
    m_kind = Kind::inPlace;
}

// Creates the temporary file beside the target with the target's owner,
// group and mode. False when the file should rather be written in place.
bool CMirrorFile::OpenTemporary(bool exists, const struct stat& old)
{
    const std::string name = nameOf(m_strTarget);
    removeAbandonedTemporaries(m_strFolder, name, exists ? old.st_uid : ::geteuid());

    int fd = -1;
    if (unnamedTemporaries) {
        fd = ::open(m_strFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Linking it later goes through /proc; without it, use a named file.
        if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
            ::close(fd);
            fd = -1;
            errno = EOPNOTSUPP;
        }
        if (fd >= 0) {
            m_kind = Kind::unnamed;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail(errno);
        }
    }
    if (fd < 0) {
        std::string temporary = m_strFolder + "/" + temporaryPrefix(name) + "XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            Fail(errno);
        m_strTemporary = temporary;
        m_kind = Kind::named;
        if (!exists)
            ::fchmod(fd, defaultFileMode());
    }
    m_hFile = fd;
    // Tells a later save that this file is still being written.
    ::flock(fd, LOCK_EX);

    if (exists) {
        struct stat mine {};
        ::fstat(fd, &mine);
        // After fchown, which clears the set-id bits, the mode.
        const bool ownerKept =
            (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) || ::fchown(fd, old.st_uid, old.st_gid) == 0;
        if (!ownerKept || ::fchmod(fd, old.st_mode & 07777) != 0) {
            // A copy would change who owns the file or how it may be used
            // (or the file system keeps these fixed): write the file itself.
            Abort();
            return false;
        }
    }
    return true;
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
    std::mt19937_64 random(std::random_device{}());
    const std::string prefix = m_strFolder + "/" + temporaryPrefix(nameOf(m_strTarget));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + randomLettersFor(random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_strTemporary = candidate;
            return;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

void CMirrorFile::Close()
{
    switch (m_kind) {
    case Kind::closed: return;
    case Kind::inPlace:
        try {
            CFile::Flush();
            CFile::Close();
        } catch (CException*) {
            Abort();
            throw;
        }
        m_kind = Kind::closed;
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
    if (!m_strTemporary.empty() && m_strTemporary != m_strTarget)
        ::unlink(m_strTemporary.c_str());
    m_strTemporary.clear();
    m_kind = Kind::closed;
}
