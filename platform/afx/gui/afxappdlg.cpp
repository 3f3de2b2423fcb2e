// The application's file and printer dialogs, or the script that answers
// them.
#include "afxtext.h"
#include "afxwidgets.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

namespace {

std::vector<std::string> templateFilters(const std::vector<std::unique_ptr<CDocTemplate>>& templates)
{
    std::vector<std::string> filters;
    for (const auto& t : templates) {
        std::string name;
        if (t->GetDocString(name, CDocTemplate::filterName))
            filters.push_back(name);
    }
    return filters;
}

CDocTemplate* templateWithFilter(const std::vector<std::unique_ptr<CDocTemplate>>& templates, const std::string& filter)
{
    for (const auto& t : templates) {
        std::string name;
        if (t->GetDocString(name, CDocTemplate::filterName) && name == filter)
            return t.get();
    }
    return nullptr;
}

QString qtFilters(const std::vector<std::string>& filters, bool withAll)
{
    QStringList list;
    for (const std::string& f : filters) {
        // Qt matches "*.tga" with case on this platform: add the other case.
        // Qt separates a filter's patterns with spaces, where ours have ';'.
        QString filter = AfxQt(f);
        const int open = filter.indexOf('(');
        const int close = filter.lastIndexOf(')');
        if (open > 0 && close > open) {
            const QString pattern = filter.mid(open + 1, close - open - 1).replace(';', ' ');
            filter = filter.left(open) + "(" + pattern + " " + pattern.toUpper() + ")";
        }
        list << filter;
    }
    if (withAll)
        list << AfxText::AllFilesFilter;
    return list.join(";;");
}

// Qt's own dialog shows every column whole ("Verzeichnis", the dates): the
// name takes what is left, and the dialog grows to give it room. Its widgets
// exist once it is shown.
void fitColumns(QFileDialog& dialog)
{
    QTimer::singleShot(0, &dialog, [&dialog]() {
        auto* view = dialog.findChild<QTreeView*>();
        if (!view)
            return;  // the desktop's own dialog lays itself out
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        int columns = 0;
        for (int i = 1; i < header->count(); ++i)
            columns += header->sectionSizeHint(i);
        const int name = 260;
        const int wanted = dialog.width() - view->viewport()->width() + name + columns;
        if (wanted > dialog.width())
            dialog.resize(wanted, dialog.height());
    });
}

}  // namespace

std::vector<std::string> CWinApp::GetOpenFilters() const
{
    return templateFilters(m_templates);
}

bool CWinApp::PromptOpenFileName(std::string& path)
{
    const std::vector<std::string> filters = GetOpenFilters();
    ModalRequest request{ModalRequest::openFile, AfxText::OpenTitle, filters, {}, 0};
    if (const auto answer = AfxAskModalScript(request)) {
        path = answer->path;
        return answer->accepted && !path.empty();
    }
    QFileDialog dialog(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, AfxText::OpenTitle);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtFilters(filters, true).split(";;"));
    fitColumns(dialog);
    path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0).toStdString() : std::string();
    return !path.empty();
}

bool CWinApp::PromptSaveFileName(CDocument& doc, std::string& path)
{
    // Every type is offered, the document's own first chosen: a name of
    // another type saves the document as that type.
    const std::vector<std::string> filters = templateFilters(m_templates);
    std::string filter, ext;
    if (CDocTemplate* t = doc.GetDocTemplate()) {
        t->GetDocString(filter, CDocTemplate::filterName);
        ext = t->GetDefaultExtension();
    }
    ModalRequest request{ModalRequest::saveFile, AfxText::SaveAsTitle, filters, path, 0};
    std::string chosen;
    if (const auto answer = AfxAskModalScript(request)) {
        if (!answer->accepted)
            return false;
        chosen = answer->path;
    } else {
        const QStringList qt = qtFilters(filters, false).split(";;");
        QString selected = qt.value(
            static_cast<int>(std::find(filters.begin(), filters.end(), filter) - filters.begin()));
        QFileDialog dialog(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, AfxText::SaveAsTitle, AfxQt(path));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(qt);
        dialog.selectNameFilter(selected);
        if (!path.empty())
            dialog.selectFile(AfxQt(path));
        fitColumns(dialog);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0).toStdString();
        selected = dialog.selectedNameFilter();
        const int index = static_cast<int>(qt.indexOf(selected));
        if (index >= 0)
            if (CDocTemplate* t = templateWithFilter(m_templates, filters[static_cast<std::size_t>(index)]))
                ext = t->GetDefaultExtension();
    }
    if (chosen.empty())
        return false;
    // A name without an extension gets the chosen type's: the document's
    // own unless the dialog's filter was changed.
    if (!ext.empty() && std::filesystem::path(chosen).extension().empty())
        chosen += ext;
    path = chosen;
    return true;
}

bool CWinApp::PromptFileName(bool save, const std::string& title, const std::string& filter, std::string& path)
{
    ModalRequest request{save ? ModalRequest::saveFile : ModalRequest::openFile, title, {filter}, path, 0};
    std::string chosen;
    if (const auto answer = AfxAskModalScript(request)) {
        if (!answer->accepted)
            return false;
        chosen = answer->path;
    } else {
        QFileDialog dialog(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, AfxQt(title), AfxQt(path));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!save)
            dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(qtFilters({filter}, true).split(";;"));
        fitColumns(dialog);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0).toStdString();
    }
    if (chosen.empty())
        return false;
    const std::size_t star = filter.find("(*.");
    if (save && star != std::string::npos && std::filesystem::path(chosen).extension().empty())
        chosen += filter.substr(star + 2, filter.find_first_of(";)", star) - star - 2);
    path = chosen;
    return true;
}

void CWinApp::OnFileOpen()
{
    std::string path;
    if (PromptOpenFileName(path))
        OpenDocumentFile(path.c_str());
}

QPrinter& CWinApp::GetPrinter()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CWinApp::OnFilePrintSetup()
{
    // The choice stays with the application: every later print and preview
    // starts from it.
    QPrinter& printer = GetPrinter();
    ModalRequest request{ModalRequest::printSetup, AfxText::PrintSetupTitle, {}, AfxStd(printer.outputFileName()), 0};
    if (const auto answer = AfxAskModalScript(request)) {
        if (answer->accepted && !answer->path.empty())
            AfxPrintIntoFile(printer, answer->path);
        return;
    }
    QPrintDialog dialog(&printer, m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
    dialog.setWindowTitle(AfxText::PrintSetupTitle);
    // Setting up chooses the printer and its paper; pages and copies belong
    // to each print.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->standardButton(button) == QDialogButtonBox::NoButton)
                button->hide();  // the print's own options
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(AfxText::PrintSetupAccept);
    }
    dialog.exec();
}
