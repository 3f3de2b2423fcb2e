// Printing and the print preview of a view.
#include "afxtext.h"
#include "afxwidgets.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

// ---------------------------------------------------------------------------
// CPrintInfo

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

// ---------------------------------------------------------------------------
// Where prints go

void AfxPrintIntoFile(QPrinter& printer, const std::string& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(AfxQt(path));
}

void AfxCopyPrintTarget(const QPrinter& from, QPrinter& to)
{
    if (from.outputFormat() == QPrinter::PdfFormat && !from.outputFileName().isEmpty()) {
        AfxPrintIntoFile(to, AfxStd(from.outputFileName()));
    } else {
        to.setOutputFileName(QString());
        if (!from.printerName().isEmpty())
            to.setPrinterName(from.printerName());
    }
    // A printer of its own brings its paper: the chosen layout goes last.
    to.setPageLayout(from.pageLayout());
}

// ---------------------------------------------------------------------------
// CView's printing

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    // A print starts from the application's printer, and what the user
    // chooses for it becomes the application's printer, as after setting up.
    QPrinter& printer = AfxGetApp()->GetPrinter();
    pInfo->m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    AfxCopyPrintTarget(printer, *pInfo->m_pPrinter);
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return TRUE;

    ModalRequest request{ModalRequest::print, AfxText::PrintTitle, {}, AfxStd(printer.outputFileName()), 0};
    if (const auto answer = AfxAskModalScript(request)) {
        if (!answer->accepted)
            return FALSE;
        if (!answer->path.empty())
            AfxPrintIntoFile(*pInfo->m_pPrinter, answer->path);
    } else {
        QPrintDialog dialog(pInfo->m_pPrinter.get(), AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
        if (dialog.exec() != QDialog::Accepted)
            return FALSE;
    }
    pInfo->m_strOutputFile = AfxStd(pInfo->m_pPrinter->outputFileName());
    AfxCopyPrintTarget(*pInfo->m_pPrinter, printer);
    return TRUE;
}

bool CView::PrintToPainter(QPainter& painter, QPrinter& printer, CPrintInfo& info)
{
    CDC dc;
    dc.AttachPainter(&painter, &printer, true);
    OnBeginPrinting(&dc, &info);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    info.m_rectDraw = CRect{0, 0, page.width(), page.height()};
    info.m_nCurPage = 1;
    OnPrepareDC(&dc, &info);
    OnPrint(&dc, &info);
    OnEndPrinting(&dc, &info);
    return true;
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    // Printing from the command line goes to the printer without asking.
    info.m_bDirect = AfxGetCurrentCommand() == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(&info))
        return;
    QPainter painter;
    if (!painter.begin(info.m_pPrinter.get())) {
        AfxMessageBox(AfxText::FailedToPrint, MB_ICONEXCLAMATION);
        return;
    }
    PrintToPainter(painter, *info.m_pPrinter, info);
    painter.end();
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    QPrinter* printer = info.m_pPrinter.get();
    QPrintPreviewDialog dialog(printer, AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    dialog.setWindowTitle(AfxText::PrintPreviewTitle);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &info](QPrinter* p) {
        QPainter painter(p);
        PrintToPainter(painter, *p, info);
    });
    // The preview ends with its own command, as the frame's preview bar does.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        const std::string close = AfxLoadString(AFX_IDS_PREVIEW_CLOSE);
        QAction* action = bar->addAction(AfxQt(AfxExtractSubString(close, 1)));
        action->setStatusTip(AfxQt(AfxExtractSubString(close, 0)));
        action->setObjectName("afxPreviewClose");
        QObject::connect(action, &QAction::triggered, &dialog, &QDialog::accept);
    }
    ModalRequest request{ModalRequest::dialog, AfxText::PrintPreviewTitle, {}, {}, AFX_IDS_PREVIEW_CLOSE};
    if (const auto answer = AfxAskModalScript(request)) {
        if (answer->fill)
            answer->fill(&dialog);
        return;
    }
    dialog.exec();
}
