// The file a save writes: the document's file is replaced only by a complete
// copy, or written in place where replacing it would be wrong.
#pragma once

#include "afxfile.h"

#include <string>

// Opened on the document's path, it resolves symbolic links to the file they
// name and then either
// - writes a temporary file in that file's folder which Close puts in place
//   whole (owner, group and mode of the old file kept): an unnamed file where
//   the file system has them, so that a killed save leaves nothing, else a
//   named one that the next save of the same file removes; or
// - writes the file in place through its path, as opening it for writing
//   does, when it is not a regular file (a device, a FIFO), has other hard
//   links, or its owner, group or mode could not be kept on a copy.
// A file the user may not write, or that nobody may write, is refused.
// Every error is a CFileException naming the path the save was asked for.
class CMirrorFile : public CFile {
public:
    CMirrorFile() = default;
    ~CMirrorFile() override;

    BOOL Open(const char* path, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Flushes the data to the disk and puts the file in place; throws
    // CFileException* (and leaves the old file as it was) when that fails.
    void Close() override;
    // Drops what was written; a file written in place stays as far as written.
    void Abort() override;

    bool WritesInPlace() const { return m_kind == Kind::inPlace; }

private:
    enum class Kind { closed, unnamed, named, inPlace };

    void OpenOrThrow();
    bool OpenTemporary(bool exists, const struct stat& old);
    void LinkUnnamed();
    void Fail(int error) const;

    Kind m_kind = Kind::closed;
    std::string m_strTarget;  // the file replaced or written: links resolved
    std::string m_strFolder;  // its folder
    std::string m_strTemporary;  // the temporary file's name, once it has one
    bool m_bTargetExists = false;
};

// Tests: false makes saves use named temporary files, as on file systems
// without unnamed ones; true restores the default.
void AfxSetUnnamedTemporaryFilesForTesting(bool enabled);
// Tests: called as a save puts its file in place, after each step: "written"
// (the data is on the disk), "linked" (the unnamed file has a name),
// "renamed" (it has replaced the target). Null removes the hook.
void AfxSetSaveStepHookForTesting(void (*hook)(const char* step));
