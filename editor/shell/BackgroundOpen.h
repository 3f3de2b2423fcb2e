// Opening a picture without waiting for all of it. The file is read on a
// worker thread; a picture read within a moment opens exactly as it always
// has, a longer one gets its window at once and shows its rows as they are
// read, with its progress in the status bar. Escape or closing the window
// cancels; the tools, undo, saving, printing and "Neues Fenster" wait for the
// whole picture. The reader's messages come as they would, and the window
// then closes.
#pragma once

#include "PictureLoad.h"
#include "afxwin.h"

#include <chrono>
#include <string>

class CMorvaneDoc;

class CMorvaneDocTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    // Opens the file in the background (BackgroundOpen below); where no
    // thread can be made, in place, as the framework opens.
    CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) override;
    // A JPEG document asks for its settings in the dialog before it saves.
    CDocument* CreateNewDocument() override;
    // Starts reading the file (a canonical path) now, before any window is
    // made for it: the template's next open of that file takes the read
    // over, and until then the reader's messages wait.
    void ReadAhead(const std::string& path);
    // For tests: called on the worker of every read this template starts
    // from now on, after each report of rows.
    void SetRowsReadHook(PictureLoad::RowsReadHook hook) { m_rowsReadHook = std::move(hook); }

private:
    std::unique_ptr<PictureLoad> StartReading(const std::string& path);

    PictureLoad::RowsReadHook m_rowsReadHook;
};

namespace BackgroundOpen {

// How long an open waits for its picture before its window stands with
// the rows read so far (0: at once).
void SetWait(std::chrono::milliseconds wait);
// Reads whose windows stand, and abandoned ones whose workers still run.
int Running();
// Whether a file is worth reading ahead of its window: a regular file small
// enough to be read while the windows are made. A longer read gains little
// from starting early, and a big picture's memory being made meanwhile slows
// the making of the windows down.
bool WorthReadingAhead(const std::string& path);
// Ends a read started ahead that no open has taken over, showing none of
// its messages.
void DropReadAhead();
// Whether the read started ahead has come to a message, which waits for
// its open.
bool ReadAheadHoldsAMessage();
// Cancels every read and waits for the workers, showing no message: the
// program ends.
void CancelAll();

}  // namespace BackgroundOpen
