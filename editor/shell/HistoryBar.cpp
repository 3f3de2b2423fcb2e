#include "HistoryBar.h"

#include "EditorText.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"
#include "StepHistory.h"
#include "afxwidgets.h"
#include "afxwin.h"

#include <QMainWindow>

CHistoryBar::~CHistoryBar()
{
    if (m_pDock)
        QObject::disconnect(m_pDock, nullptr, nullptr, nullptr);
    if (m_pList)
        QObject::disconnect(m_pList, nullptr, nullptr, nullptr);
}

void CHistoryBar::Create(CMDIFrameWnd* frame)
{
    m_pFrame = frame;
    QMainWindow* window = frame->GetMainWindow();
    m_pDock = new QDockWidget(AfxQt(EditorText::HistoryTitle), window);
    m_pDock->setObjectName("Verlauf");
    m_pDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    m_pList = new QListWidget(m_pDock);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pDock->setWidget(m_pList);
    window->addDockWidget(Qt::RightDockWidgetArea, m_pDock);
    m_pDock->hide();
    QObject::connect(m_pList, &QListWidget::itemClicked, m_pList,
                     [this](QListWidgetItem* item) { GoTo(m_pList->row(item)); });
    // Shown again, it lists what is there now.
    QObject::connect(m_pDock, &QDockWidget::visibilityChanged, m_pDock, [this](bool) { Update(); });
}

bool CHistoryBar::IsVisible() const
{
    return m_pDock && !m_pDock->isHidden();
}

void CHistoryBar::SetVisible(bool show)
{
    if (m_pDock)
        m_pDock->setVisible(show);
}

CMorvaneDoc* CHistoryBar::ActiveDocument() const
{
    CView* view = m_pFrame ? m_pFrame->GetActiveView() : nullptr;
    return view ? dynamic_cast<CMorvaneDoc*>(view->GetDocument()) : nullptr;
}

void CHistoryBar::Update()
{
    if (!IsVisible())
        return;
    CMorvaneDoc* doc = ActiveDocument();
    const std::uint64_t version = doc ? doc->GetStepRecord().Version() : 0;
    if (doc == m_pShown && version == m_nShownVersion && (m_pList->count() > 0) == (doc != nullptr))
        return;
    m_pShown = doc;
    m_nShownVersion = version;
    m_bFilling = true;
    m_pList->clear();
    if (doc) {
        const StepRecord& record = doc->GetStepRecord();
        m_pList->addItem(AfxQt(EditorText::HistoryOpened));
        for (const std::string& line : record.Lines())
            m_pList->addItem(AfxQt(StepHistory::Describe(line)));
        const int current = static_cast<int>(record.Lines().size());
        // The steps ahead are greyed: gone back over, still to be gone to.
        for (const std::string& line : record.Ahead()) {
            auto* item = new QListWidgetItem(AfxQt(StepHistory::Describe(line)), m_pList);
            item->setForeground(m_pList->palette().brush(QPalette::Disabled, QPalette::Text));
        }
        QListWidgetItem* item = m_pList->item(current);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        m_pList->setCurrentRow(current);
        m_pList->scrollToItem(item);
    }
    m_bFilling = false;
}

void CHistoryBar::GoTo(int row)
{
    if (m_bFilling || row < 0)
        return;
    if (auto* view = dynamic_cast<CMorvaneView*>(m_pFrame->GetActiveView()))
        view->GoToStep(static_cast<std::size_t>(row));
    Update();
}
