// The documents of the four file types. CMorvaneDoc is the TARGA document
// and the base of the others; each owns the WorkImage of its picture.
#pragma once

#include "Image.h"
#include "StepRecord.h"
#include "WorkImage.h"
#include "afxdoc.h"

#include <functional>
#include <memory>

class PictureLoad;

class CMorvaneDoc : public CDocument {
    DECLARE_DYNCREATE(CMorvaneDoc)
public:
    CMorvaneDoc() = default;
    ~CMorvaneDoc() override;

    CSize GetImageSize() const { return m_size; }
    WorkImage* GetWorkImage() const { return m_pWorkImage.get(); }
    // The steps applied since the picture was opened; every window on the
    // document adds to it.
    StepRecord& GetStepRecord() { return m_stepRecord; }
    // What the reader of the last open read past (a truncated JPEG), for the
    // status bar; empty after a clean open.
    const std::string& GetLoadWarning() const { return m_strLoadWarning; }
    // What the file carried beside the pixels; saving writes what the
    // document's type can hold of it.
    const PictureMetadata& GetMetadata() const { return m_metadata; }

    // The next opens report their rows to progress and end when it is
    // cancelled; null (as it starts) for an open that reports nothing.
    void SetLoadProgress(LoadProgress* progress) { m_pLoadProgress = progress; }

    // A document whose window stands while its file is read in the
    // background into another document: the read, until the picture is
    // taken over; null for every other document. Closing the document
    // cancels the read.
    PictureLoad* GetPictureLoad() const { return m_pPictureLoad; }
    bool IsLoading() const { return m_pPictureLoad != nullptr; }
    void BeginLoading(PictureLoad& load);
    // The picture's size as far as the read knows it.
    void UpdateLoadingSize();
    // The read has ended well: its picture, resolution and warning become
    // this document's; the recorded steps (and whoever listens to them) stay.
    void TakeLoadedPicture(CMorvaneDoc& loader);
    // Waits for a read in the background through the handler the windowed
    // editor installs.
    BOOL FinishOpening() override;
    using OpeningFinisher = std::function<BOOL(CMorvaneDoc& doc)>;
    static void SetOpeningFinisher(OpeningFinisher finisher);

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
    // The document type's step between reading and building the WorkImage.
    virtual void PrepareLoadedImage(Image& image);
    // The save procedure: the WorkImage's rows written through a 24-bit
    // format image, straight from the work image. A failed write has been
    // reported when this throws.
    void SavePicture(CArchive& ar, const JpegSaveOptions* options);

    CSize m_size;
    std::unique_ptr<WorkImage> m_pWorkImage;
    StepRecord m_stepRecord;
    int m_nXPelsPerMeter = 0;
    int m_nYPelsPerMeter = 0;
    std::string m_strLoadWarning;
    PictureMetadata m_metadata;
    LoadProgress* m_pLoadProgress = nullptr;
    PictureLoad* m_pPictureLoad = nullptr;
};

class CMorvaneDocBmp : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocBmp)
protected:
    void PrepareLoadedImage(Image& image) override;
};

class CMorvaneDocJpg : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocJpg)
public:
    // The save through the settings dialog: the windowed editor installs it.
    using SaveHandler = std::function<BOOL(CMorvaneDocJpg& doc, const char* lpszPathName)>;
    static void SetSaveHandler(SaveHandler handler);

    // Asks for the settings and saves outside Serialize; FALSE when the
    // dialog is cancelled or the file could not be written.
    BOOL OnSaveDocument(const char* lpszPathName) override;
    void WriteJpeg(CArchive& ar, const JpegSaveOptions* options);
    // Saves with the given settings through the same temporary-file path as
    // every other save; TRUE when the file was written.
    BOOL SaveJpeg(const char* lpszPathName, const JpegSaveOptions& options);

protected:
    void PrepareLoadedImage(Image& image) override;
};

class CMorvaneDocPng : public CMorvaneDoc {
    DECLARE_DYNCREATE(CMorvaneDocPng)
protected:
    void PrepareLoadedImage(Image& image) override;
};
