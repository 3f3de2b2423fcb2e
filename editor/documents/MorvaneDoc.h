// The documents of the four file types. CMorvaneDoc is the TARGA document
// and the base of the others; each owns the WorkImage of its picture.
#pragma once

#include "DisplayColour.h"
#include "Image.h"
#include "PictureLoad.h"
#include "StepRecord.h"
#include "StepStates.h"
#include "WorkImage.h"
#include "afxdoc.h"

#include <functional>
#include <memory>

class CMorvaneDoc : public CDocument {
    DECLARE_DYNCREATE(CMorvaneDoc)
public:
    CMorvaneDoc() = default;
    ~CMorvaneDoc() override;

    CSize GetImageSize() const { return m_size; }
    // The picture to change goes only with a document that may be changed.
    WorkImage* GetWorkImage() { return m_pWorkImage.get(); }
    const WorkImage* GetWorkImage() const { return m_pWorkImage.get(); }
    // The steps applied since the picture was opened; every window on the
    // document adds to it.
    StepRecord& GetStepRecord() { return m_stepRecord; }
    // What the history keeps of those steps' pixels.
    StepStates& GetStepStates() { return m_stepStates; }
    // What the reader of the last open read past (a truncated JPEG), for the
    // status bar; empty after a clean open.
    const std::string& GetLoadWarning() const { return m_strLoadWarning; }
    // What the file carried beside the pixels; saving writes what the
    // document's type can hold of it.
    const PictureMetadata& GetMetadata() const { return m_metadata; }
    // How the picture is shown in sRGB when its profile is another; null
    // when it is shown as it is. Made at the first call after each open.
    const DisplayColour* GetDisplayColour();
    // What the picture's file held that the picture does not (transparency,
    // deeper samples); nothing once the picture has been saved.
    const FileChannels& GetFileChannels() const { return m_fileChannels; }
    // What the bytes of the work image's extra plane are (empty without one).
    const PlaneLayout& GetPlaneLayout() const { return m_planeLayout; }

    // The next opens report their rows to progress and end when it is
    // cancelled; null (as it starts) for an open that reports nothing.
    void SetLoadProgress(LoadProgress* progress) { m_pLoadProgress = progress; }

    // The background read of a document whose window stands while its file
    // is read into a hidden document of its type. This document owns the
    // read from BeginLoading until the picture is taken over (EndLoading);
    // closing the document cancels it. Null for every other document.
    PictureLoad* GetPictureLoad() const { return m_pPictureLoad.get(); }
    bool IsLoading() const { return m_pPictureLoad != nullptr; }
    // A read of path into loader (a new document of this document's type),
    // started; null, with nothing started, when no thread can be made.
    static std::unique_ptr<PictureLoad> StartReading(std::unique_ptr<CMorvaneDoc> loader, const std::string& path,
                                                     std::function<void()> wake,
                                                     PictureLoad::RowsReadHook rowsRead = {});
    void BeginLoading(std::unique_ptr<PictureLoad> load);
    // The picture's size as far as the read knows it.
    void UpdateLoadingSize();
    // How a read ended, for whoever waits for it.
    enum class LoadEnd { opened, failed, cancelled };
    // Called once when the read this document shows ends: opened, failed
    // (the reader has said why; the document then closes) or cancelled (the
    // document closed first).
    void SetLoadEndListener(std::function<void(LoadEnd how)> listener) { m_loadEndListener = std::move(listener); }
    // Main thread, once the read is done: the picture, resolution and
    // warning of the read become this document's and it goes on the
    // recent-file list (TRUE), or the document closes and is gone (FALSE).
    BOOL EndLoading();
    // The read has ended well: its picture, resolution and warning become
    // this document's; the recorded steps (and whoever listens to them) stay.
    void TakeLoadedPicture(CMorvaneDoc& loader);
    // Waits for a read in the background, its messages shown, and ends it:
    // TRUE when the document holds its picture; FALSE when it is gone.
    BOOL FinishOpening() override;
    // Calls made on the main thread after a wait (a posted wake) find the
    // document through this while it lives.
    using Handle = std::weak_ptr<CMorvaneDoc* const>;
    Handle GetHandle() const { return m_self; }
    static CMorvaneDoc* FromHandle(const Handle& handle)
    {
        const std::shared_ptr<CMorvaneDoc* const> doc = handle.lock();
        return doc ? *doc : nullptr;
    }

    // Says what the save would lose of the file and lets the user cancel.
    BOOL OnSaveDocument(const char* lpszPathName) override;
    // Loads and saves through the format image of the document's type.
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    BOOL OnNewDocument() override;

    // Moves the picture (with its resolution and its recorded steps) out of
    // another document, so it can be saved as another type.
    void TakePictureFrom(CMorvaneDoc& other);
    // Save As under another type's name: the picture moves as above.
    BOOL MoveContentsTo(CDocument& other) override;

    // Copies height rows of 3 · width bytes out of WorkImage-padded rows.
    static void PackRows(int width, int height, const std::uint8_t* padded, std::uint8_t* packed);

protected:
    // The load procedure of every type: the format image reads the file, the
    // type's own step runs on it, and it becomes the WorkImage.
    void LoadPicture(CArchive& ar, std::unique_ptr<Image> image);
    // The work image, its size and resolution move here from other.
    void MovePicture(CMorvaneDoc& other);
    // Before a save: says what the file held that the save cannot write and
    // asks whether to save anyway; TRUE when there is nothing to lose or OK
    // was chosen.
    BOOL ConfirmSaveLosses() const;
    // What a save in the document's type would not write of the picture.
    FileChannels SaveWouldLose() const;
    // After a save: the file now holds what the picture holds.
    void SavedWhole();
    // The document type's step between reading and building the WorkImage.
    virtual void PrepareLoadedImage(Image& image);
    // The save procedure: the WorkImage's rows written through a 24-bit
    // format image, straight from the work image. A failed write has been
    // reported when this throws.
    void SavePicture(CArchive& ar, const JpegSaveOptions* options);

    CSize m_size;
    std::unique_ptr<WorkImage> m_pWorkImage;
    StepRecord m_stepRecord;
    StepStates m_stepStates;
    int m_nXPelsPerMeter = 0;
    int m_nYPelsPerMeter = 0;
    std::string m_strLoadWarning;
    PictureMetadata m_metadata;
    std::unique_ptr<DisplayColour> m_pDisplayColour;
    bool m_bDisplayColourMade = false;
    FileChannels m_fileChannels;
    PlaneLayout m_planeLayout;
    // The extra plane went into a file that could not hold it, and the user
    // was told: later saves of that file do not ask again.
    bool m_bPlaneLossTold = false;
    LoadProgress* m_pLoadProgress = nullptr;

private:
    std::shared_ptr<CMorvaneDoc* const> m_self = std::make_shared<CMorvaneDoc* const>(this);
    std::unique_ptr<PictureLoad> m_pPictureLoad;
    std::function<void(LoadEnd how)> m_loadEndListener;
};

class CMorvaneDocBmp : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocBmp)
protected:
    void PrepareLoadedImage(Image& image) override;
};

class CMorvaneDocJpg : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocJpg)
public:
    // How this document saves: the windowed editor asks for the settings
    // in a dialog, morvane-batch takes those of its command line. Without
    // one, the dialog's defaults.
    using SaveHandler = std::function<BOOL(CMorvaneDocJpg& doc, const char* lpszPathName)>;
    void SetSaveHandler(SaveHandler handler) { m_saveHandler = std::move(handler); }

    // Saves through the handler, outside Serialize; FALSE when the dialog
    // is cancelled or the file could not be written.
    BOOL OnSaveDocument(const char* lpszPathName) override;
    void WriteJpeg(CArchive& ar, const JpegSaveOptions* options);
    // Saves with the given settings through the same temporary-file path as
    // every other save; TRUE when the file was written.
    BOOL SaveJpeg(const char* lpszPathName, const JpegSaveOptions& options);

protected:
    void PrepareLoadedImage(Image& image) override;

private:
    SaveHandler m_saveHandler;
};

class CMorvaneDocPng : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocPng)
protected:
    void PrepareLoadedImage(Image& image) override;
};
