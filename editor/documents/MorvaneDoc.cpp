#include "MorvaneDoc.h"

#include "DocumentTypes.h"
#include "EditorText.h"
#include "ImageException.h"
#include "JpgImage.h"
#include "PictureLoad.h"
#include "afxmsgbox.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CMorvaneDoc, CDocument)
IMPLEMENT_DYNCREATE(CMorvaneDocBmp, CMorvaneDoc)
IMPLEMENT_DYNCREATE(CMorvaneDocJpg, CMorvaneDoc)
IMPLEMENT_DYNCREATE(CMorvaneDocPng, CMorvaneDoc)

CMorvaneDoc::~CMorvaneDoc()
{
    if (!m_pPictureLoad)
        return;
    PictureLoad::Abandon(std::move(m_pPictureLoad));
    if (m_loadEndListener)
        m_loadEndListener(LoadEnd::cancelled);
}

void CMorvaneDoc::DeleteContents()
{
    if (m_pPictureLoad)
        m_pPictureLoad->Cancel();
    m_pWorkImage.reset();
    m_strLoadWarning.clear();
    m_metadata = PictureMetadata();
    m_pDisplayColour.reset();
    m_bDisplayColourMade = false;
    m_fileChannels = FileChannels();
    m_planeLayout = PlaneLayout();
    m_bPlaneLossTold = false;
    CDocument::DeleteContents();
}

BOOL CMorvaneDoc::OnNewDocument()
{
    // Every document comes from a file.
    return FALSE;
}

void CMorvaneDoc::TakePictureFrom(CMorvaneDoc& other)
{
    DeleteContents();
    MovePicture(other);
    // The steps belong to the picture, and so does whoever listens to them.
    m_stepRecord = std::move(other.m_stepRecord);
    other.m_stepRecord = StepRecord();
    m_stepStates = std::move(other.m_stepStates);
    other.m_stepStates.Clear();
}

void CMorvaneDoc::MovePicture(CMorvaneDoc& other)
{
    m_pWorkImage = std::move(other.m_pWorkImage);
    m_size = other.m_size;
    m_nXPelsPerMeter = other.m_nXPelsPerMeter;
    m_nYPelsPerMeter = other.m_nYPelsPerMeter;
    m_metadata = std::move(other.m_metadata);
    other.m_metadata = PictureMetadata();
    m_pDisplayColour.reset();
    m_bDisplayColourMade = false;
    m_fileChannels = other.m_fileChannels;
    m_planeLayout = other.m_planeLayout;
    m_bPlaneLossTold = other.m_bPlaneLossTold;
    other.m_bPlaneLossTold = false;
    other.m_size = CSize();
    other.m_fileChannels = FileChannels();
    other.m_planeLayout = PlaneLayout();
}

const DisplayColour* CMorvaneDoc::GetDisplayColour()
{
    if (!m_bDisplayColourMade) {
        m_pDisplayColour = DisplayColour::ForProfile(m_metadata.iccProfile);
        m_bDisplayColourMade = true;
    }
    return m_pDisplayColour.get();
}

std::unique_ptr<PictureLoad> CMorvaneDoc::StartReading(std::unique_ptr<CMorvaneDoc> loader, const std::string& path,
                                                       std::function<void()> wake, PictureLoad::RowsReadHook rowsRead)
{
    CMorvaneDoc& reader = *loader;
    auto load = std::make_unique<PictureLoad>(std::move(loader), path, std::move(wake), std::move(rowsRead));
    reader.SetLoadProgress(&load->Progress());
    if (!load->Start())
        return nullptr;
    return load;
}

void CMorvaneDoc::BeginLoading(std::unique_ptr<PictureLoad> load)
{
    m_pPictureLoad = std::move(load);
    UpdateLoadingSize();
}

void CMorvaneDoc::UpdateLoadingSize()
{
    if (m_pPictureLoad)
        m_pPictureLoad->WithRows([this](const PictureLoad::Rows& rows) { m_size = CSize(rows.width, rows.height); });
}

void CMorvaneDoc::TakeLoadedPicture(CMorvaneDoc& loader)
{
    MovePicture(loader);
    m_strLoadWarning = loader.m_strLoadWarning;
}

BOOL CMorvaneDoc::EndLoading()
{
    // The worker has ended: its destructor below joins at once.
    const std::unique_ptr<PictureLoad> load = std::move(m_pPictureLoad);
    std::function<void(LoadEnd)> listener = std::move(m_loadEndListener);
    m_loadEndListener = nullptr;
    const bool opened = load->Succeeded() != FALSE;
    if (opened) {
        auto& loader = static_cast<CMorvaneDoc&>(load->Document());
        loader.SetLoadProgress(nullptr);
        TakeLoadedPicture(loader);
        SetModifiedFlag(FALSE);
        // Only a picture that opened goes on the recent-file list.
        SetPathName(GetPathName().c_str());
    }
    // The reader has said why, as an open in place would have; whoever
    // listens hears of it once the document has gone.
    if (!opened)
        OnCloseDocument();
    if (listener)
        listener(opened ? LoadEnd::opened : LoadEnd::failed);
    return opened;
}

BOOL CMorvaneDoc::FinishOpening()
{
    if (!m_pPictureLoad)
        return TRUE;
    const Handle self = GetHandle();
    m_pPictureLoad->Wait();
    // Its boxes ran events of their own, which may have closed the window
    // or ended the read.
    CMorvaneDoc* doc = FromHandle(self);
    if (!doc)
        return FALSE;
    return !doc->IsLoading() || doc->EndLoading();
}

BOOL CMorvaneDoc::MoveContentsTo(CDocument& other)
{
    auto* target = dynamic_cast<CMorvaneDoc*>(&other);
    if (!target)
        return FALSE;
    target->TakePictureFrom(*this);
    return TRUE;
}

void CMorvaneDoc::PackRows(int width, int height, const std::uint8_t* padded, std::uint8_t* packed)
{
    const std::int64_t stride = WorkImage::StrideOf(width);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    for (int i = 0; i < height; ++i)
        std::memcpy(packed + i * rowBytes, padded + i * stride, rowBytes);
}

namespace {

// Runs step; an ImageException leaving it is shown with its own message,
// released, and replaced by what end throws: the generic archive exception
// that abandons an open, or the user exception of a save already reported.
template <typename Step>
void reportImageFailure(Step&& step, void (*end)())
{
    try {
        step();
    } catch (ImageException* e) {
        e->ReportError(0, 0);
        e->Delete();
        end();
    }
}

// Reads the file into image. A reader that fails once the open has been
// cancelled ends as cancelled: nobody waits for its message any more.
void readPicture(Image& image, CArchive& ar, const LoadProgress* progress)
{
    try {
        image.Load(ar);
    } catch (CException* e) {
        if (!progress || !progress->IsCancelled() || e->IsKindOf(RUNTIME_CLASS(LoadCancelledException)))
            throw;
        e->Delete();
        throw new LoadCancelledException;
    }
}

[[noreturn]] void AbandonOpen()
{
    AfxThrowArchiveException(CArchiveException::generic);
}

}  // namespace

void CMorvaneDoc::LoadPicture(CArchive& ar, std::unique_ptr<Image> image)
{
    // Whoever watches the rows stops before they move into the work image
    // or go with the image, on every way out.
    struct RowsWatched {
        const LoadProgress* progress;
        ~RowsWatched()
        {
            if (progress)
                progress->RowsMoving();
        }
    } watched{m_pLoadProgress};
    if (m_pLoadProgress) {
        m_pLoadProgress->ThrowIfCancelled();
        image->SetProgress(m_pLoadProgress);
    }
    reportImageFailure([&] { readPicture(*image, ar, m_pLoadProgress); }, AbandonOpen);
    if (m_pLoadProgress)
        m_pLoadProgress->ThrowIfCancelled();
    PrepareLoadedImage(*image);
    if (m_pLoadProgress)
        m_pLoadProgress->ThrowIfCancelled();
    m_size = CSize(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
    image->GetResolution(&m_nXPelsPerMeter, &m_nYPelsPerMeter);
    m_strLoadWarning = image->GetWarning();
    m_metadata = image->TakeMetadata();
    m_pDisplayColour.reset();
    m_bDisplayColourMade = false;
    m_fileChannels = image->GetFileChannels();
    // The image is deleted next; its rows become the work image's.
    if (m_pLoadProgress)
        m_pLoadProgress->RowsMoving();
    m_pWorkImage = std::make_unique<WorkImage>(m_size.cx, m_size.cy, image->ReleaseBits());
    m_planeLayout = image->GetPlaneLayout();
    m_bPlaneLossTold = false;
    if (!m_planeLayout.Empty() && image->GetExtra())
        m_pWorkImage->SetExtra(m_planeLayout.Bytes(), image->ReleaseExtra());
    else
        m_planeLayout = PlaneLayout();
    // A new picture: the steps recorded on the old one no longer apply.
    m_stepRecord.Clear();
    m_stepStates.Clear();
}

void CMorvaneDoc::PrepareLoadedImage(Image& image)
{
    if (image.GetBitsPerPixel() != 24) {
        AfxMessageBox(EditorText::NoTrueColorTga, MB_ICONEXCLAMATION, 0);
        AfxThrowArchiveException(CArchiveException::generic);
    }
}

void CMorvaneDoc::SavePicture(CArchive& ar, const JpegSaveOptions* options)
{
    if (!m_pWorkImage) {
        AfxMessageBox(EditorText::NoDataToSave, MB_ICONEXCLAMATION, 0);
        // Nothing to write: the save is abandoned and the file on disk stays.
        AfxThrowUserException();
    }
    BITMAPINFOHEADER header;
    const std::uint8_t* bits;
    m_pWorkImage->GetDib(&header, &bits);
    const auto width = static_cast<std::uint32_t>(header.biWidth);
    const auto height = static_cast<std::uint32_t>(header.biHeight);
    // The writer takes the work image's rows as they lie, fill and all: no
    // second copy of the picture is made to save it.
    std::unique_ptr<Image> image = DocumentTypeOfClass(GetRuntimeClass()).createImage();
    const WorkImage* plane = m_pWorkImage->Extra();
    ByteBuffer flattened;
    if (plane && image->KeepsPlane(m_planeLayout)) {
        image->BorrowRows(width, height, bits, m_pWorkImage->stride);
        image->BorrowExtra(m_planeLayout, plane->Bits(), plane->stride);
    } else if (plane) {
        // A format that cannot hold the plane gets the picture as a reader
        // of 8-bit pictures makes it: composited over white, rounded.
        const std::uint64_t rowBytes = 3 * static_cast<std::uint64_t>(width);
        flattened = AfxAllocBytes(AfxPictureBytes(width, height, 24, 1).bytes);
        for (std::uint32_t y = 0; y < height; ++y)
            FlattenRow(bits + y * m_pWorkImage->stride, plane->Bits() + y * plane->stride, m_planeLayout, width,
                       flattened.get() + y * rowBytes);
        image->BorrowRows(width, height, flattened.get(), static_cast<std::int64_t>(rowBytes));
    } else {
        image->BorrowRows(width, height, bits, m_pWorkImage->stride);
    }
    image->SetResolution(m_nXPelsPerMeter, m_nYPelsPerMeter);
    image->SetMetadata(m_metadata);
    // Reported there; the save as a whole has failed.
    reportImageFailure([&] { image->Write(ar, 0, options); }, AfxThrowUserException);
}

FileChannels CMorvaneDoc::SaveWouldLose() const
{
    if (!m_pWorkImage)
        return FileChannels();
    const WorkImage* plane = m_pWorkImage->Extra();
    if (!plane)
        return m_fileChannels;
    const bool kept = DocumentTypeOfClass(GetRuntimeClass()).createImage()->KeepsPlane(m_planeLayout);
    FileChannels lost;
    // Deeper samples the plane does not hold were rounded when the file was
    // read; those it holds go where the plane goes.
    lost.sampleBits = kept && m_planeLayout.Sixteen() ? 8 : m_fileChannels.sampleBits;
    if (m_bPlaneLossTold)
        return lost;
    // As the picture is now: a warp may have moved every transparent pixel
    // out of it.
    lost.alpha = !kept &&
                 PlaneHasTransparency(plane->Bits(), plane->stride, m_planeLayout,
                                      static_cast<std::uint32_t>(m_size.cx), static_cast<std::uint32_t>(m_size.cy));
    return lost;
}

void CMorvaneDoc::SavedWhole()
{
    m_bPlaneLossTold = m_pWorkImage && m_pWorkImage->Extra() &&
                       !DocumentTypeOfClass(GetRuntimeClass()).createImage()->KeepsPlane(m_planeLayout);
    m_fileChannels = FileChannels();
    m_stepRecord.MarkSaved();
}

BOOL CMorvaneDoc::ConfirmSaveLosses() const
{
    const FileChannels lost = SaveWouldLose();
    if (!lost.MoreThanThePicture())
        return TRUE;
    const std::string text = EditorText::SaveLoses(lost.alpha, lost.sampleBits);
    return AfxMessageBox(text.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION, 0) == IDOK;
}

BOOL CMorvaneDoc::OnSaveDocument(const char* lpszPathName)
{
    if (!ConfirmSaveLosses() || !CDocument::OnSaveDocument(lpszPathName))
        return FALSE;
    SavedWhole();
    return TRUE;
}

void CMorvaneDoc::Serialize(CArchive& ar)
{
    const DocumentType& type = DocumentTypeOfClass(GetRuntimeClass());
    if (ar.IsLoading())
        LoadPicture(ar, type.createImage());
    else if (type.savedThroughArchive)
        SavePicture(ar, nullptr);
    else
        AfxThrowArchiveException(CArchiveException::generic);
}

void CMorvaneDocBmp::PrepareLoadedImage(Image& image)
{
    if (image.GetBitsPerPixel() == 24)
        return;
    reportImageFailure([&] { image.ConvertTo24(); }, AbandonOpen);
}

void CMorvaneDocJpg::PrepareLoadedImage(Image&)
{
    // The reader always delivers 24 bits.
}

void CMorvaneDocJpg::WriteJpeg(CArchive& ar, const JpegSaveOptions* options)
{
    SavePicture(ar, options);
}

BOOL CMorvaneDocJpg::OnSaveDocument(const char* lpszPathName)
{
    // Asked before the settings: a cancel here asks nothing more.
    if (!ConfirmSaveLosses())
        return FALSE;
    if (GetMetadata().exif.size() > JpgImage::kExifBytes &&
        AfxMessageBox(EditorText::ExifTooLarge(GetMetadata().exif.size()).c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION,
                      0) != IDOK)
        return FALSE;
    // Without a window there is nobody to ask: the dialog's defaults.
    const BOOL saved = m_saveHandler ? m_saveHandler(*this, lpszPathName)
                                     : SaveJpeg(lpszPathName, JpegSaveOptions{80, FALSE});
    if (saved)
        SavedWhole();
    return saved;
}

BOOL CMorvaneDocJpg::SaveJpeg(const char* lpszPathName, const JpegSaveOptions& options)
{
    if (!SaveThroughTemporaryFile(lpszPathName, [&](CArchive& ar) { WriteJpeg(ar, &options); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CMorvaneDocPng::PrepareLoadedImage(Image&)
{
    // The reader always delivers 24 bits.
}
