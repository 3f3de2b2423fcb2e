// The file a save writes: the document's file is replaced only by a complete
// copy, or written in place where replacing it would be wrong.
#pragma once

#include "afxfile.h"
#include "winfd.h"

#include <string>
#include <sys/types.h>

// Opened on the document's path, it resolves symbolic links to the file they
// name and then either
// - writes a temporary file in that file's folder which Close puts in place
//   whole (owner, group and mode of the old file kept): an unnamed file where
//   the file system has them, so that a killed save leaves nothing, else a
//   named one that the next save of the same file removes; or
// - when the file has other hard links, or its owner, group or mode could
//   not be kept on a copy, writes the new content to such a temporary file
//   first and Close then writes it over the file itself: with the room for
//   it reserved and a flushed copy of the old bytes beside the file
//   (".NAME.before-save") until the new ones are flushed. A failure puts the
//   old bytes back; a kill leaves them whole in that copy, which
//   AfxRecoverInterruptedSave puts back; or
// - writes a device or a FIFO through its path, as opening it for writing
//   does.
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
    // Drops what was written; the file itself is as it was.
    void Abort() override;

    bool WritesInPlace() const { return m_kind == Kind::inPlace || m_kind == Kind::device; }

private:
    enum class Kind { closed, unnamed, named, inPlace, device };

    void OpenOrThrow();
    void OpenTemporary(bool exists, const struct stat& old);
    void LinkUnnamed();
    std::string LinkFresh(int fd) const;
    void KeepOldBytes(off_t length);
    void WriteInPlace();
    [[noreturn]] void Fail(int error) const;
    // A new file in the target's folder could not be made.
    [[noreturn]] void FailInFolder(int error) const;

    Kind m_kind = Kind::closed;
    FileDescriptor m_target;     // the file written in place, while it is
    std::string m_strTarget;     // the file replaced or written: links resolved
    std::string m_strFolder;     // its folder
    std::string m_strTemporary;  // the temporary file's name, once it has one
    std::string m_strOldBytes;   // the copy of the old bytes beside the target
    bool m_bTargetExists = false;
};

// What an in-place save that was killed left beside the file at path, put
// right: restored (the old bytes are back in the file, the copy is gone),
// kept (they could not be put back and stay in the copy at copyPath), or
// none (nothing was left). Waits for a save of the file in progress.
struct AfxInterruptedSave {
    enum Outcome { none, restored, kept } outcome = none;
    std::string copyPath;
};
AfxInterruptedSave AfxRecoverInterruptedSave(const char* path);

// Tests: false makes saves use named temporary files, as on file systems
// without unnamed ones; true restores the default.
void AfxSetUnnamedTemporaryFilesForTesting(bool enabled);
// Tests: called as a save puts its file in place, after each step: "written"
// (the data is on the disk), "linked" (the unnamed file has a name),
// "renamed" (it has replaced the target). A save in place calls it before
// each piece it copies ("copying" the old bytes, "overwriting" the file,
// "restoring" it) and after "copied", "kept" (the copy has its name),
// "allocating", "allocated", "overwritten" and "removed" (the copy is
// gone). Null removes the hook.
void AfxSetSaveStepHookForTesting(void (*hook)(const char* step));
// Tests: the save in place fails with error, as its system call would, at
// the "copying", "copied", "allocating", "overwriting" or "restoring" step
// of that name that comes after the first `after` of them (and at every
// later one); a null step removes the fault.
void AfxSetSaveFaultForTesting(const char* step, int error, int after = 0);
