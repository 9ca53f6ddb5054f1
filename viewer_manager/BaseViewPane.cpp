#include "BaseViewPane.h"

#include "TabulaCtrlOperationRDX.h"

#include <TabulaCtrl.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace {

// Toolbar bitmaps of 32 x 24: rows with marks for all / none / show / hide.
QIcon toolIcon(unsigned id)
{
    QPixmap pm(32, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    for (int i = 0; i < 3; ++i) {
        const int y = 4 + i * 6;
        const bool marked =
            id == BaseViewPane::ID_SELECT_ALL || (id != BaseViewPane::ID_SELECT_NONE && i == 1);
        p.setBrush(marked ? QColor(51, 153, 255) : QColor(255, 255, 255));
        p.drawRect(QRect(4, y, 16, 4));
    }
    if (id == BaseViewPane::ID_SHOW_SELECTED) {
        p.setPen(QPen(QColor(0, 150, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(22, 8, 8, 8));
    } else if (id == BaseViewPane::ID_HIDE_SELECTED) {
        p.setPen(QPen(QColor(210, 0, 0), 2));
        p.drawLine(22, 8, 30, 16);
        p.drawLine(30, 8, 22, 16);
    }
    p.end();
    return QIcon(pm);
}

// The pane's client area: grey background, toolbar on top, grid below.
class PaneBody : public QWidget
{
public:
    explicit PaneBody(BaseViewPane* pane) : QWidget(pane), m_pane(pane)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(pal);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_pane->AdjustLayout();
    }

private:
    BaseViewPane* m_pane;
};

} // namespace

BaseViewPane::BaseViewPane(QWidget* parent) : QDockWidget(parent), m_grid(new TabulaCtrl) {}

BaseViewPane::~BaseViewPane()
{
    m_grid->SetEvent(nullptr);
    delete m_grid;
}

TabulaCtrl& BaseViewPane::GetTabulaCtrl() { return *m_grid; }

bool BaseViewPane::Create(const std::wstring& caption, QMainWindow* frame)
{
    if (m_created)
        return true;
    m_frame = frame;
    setParent(frame);
    setWindowTitle(QString::fromStdWString(caption));
    setObjectName(QStringLiteral("VelkoraListPane"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    resize(260, 200);

    m_body = new PaneBody(this);
    setWidget(m_body);

    m_toolbar = new QToolBar(m_body);
    m_toolbar->setObjectName(QStringLiteral("toolbar-15000"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(32, 24));
    const struct
    {
        unsigned id;
        const wchar_t* tip;
    } buttons[] = {
        {ID_SELECT_ALL, L"全選択"},
        {ID_SELECT_NONE, L"全非選択"},
        {ID_SHOW_SELECTED, L"選択表示"},
        {ID_HIDE_SELECTED, L"選択非表示"},
    };
    for (const auto& b : buttons) {
        QAction* a = m_toolbar->addAction(toolIcon(b.id), QString::fromWCharArray(b.tip));
        a->setToolTip(QString::fromWCharArray(b.tip));
        // The description also goes to the frame's status bar while the pointer is on it.
        a->setStatusTip(QString::fromWCharArray(b.tip));
        a->setData(b.id);
        a->setObjectName(QStringLiteral("pane-%1").arg(b.id));
        const unsigned id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }

    m_grid->SetEvent(this);
    if (!m_grid->Create(m_body, QRect(0, 0, 1, 1), IDC_GRID, false))
        return false;
    m_grid->AdjustLayout();
    m_grid->SetMultiSelect(true);
    m_grid->SetDoubleBuffer(true);
    const int w = m_grid->GetCharWidthW() > 0 ? m_grid->GetCharWidthW() : 7;
    m_grid->AddColumn(L"表示", 2, 5 * w);
    m_grid->AddColumn(L"図形名", 0, 19 * w);
    m_grid->AddColumn(L"設定色", 2, 7 * w);

    // Only a pane that is really shown or hidden counts (not one behind a tab or in a
    // minimized frame).
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (m_operation && visible != isHidden())
            m_operation->OnShowPane(visible);
    });
    installEventFilter(this);
    m_created = true;
    AdjustLayout();
    return true;
}

QAction* BaseViewPane::GetToolBarAction(unsigned id) const
{
    if (!m_toolbar)
        return nullptr;
    for (QAction* a : m_toolbar->actions())
        if (a->data().toUInt() == id)
            return a;
    return nullptr;
}

bool BaseViewPane::OnCommand(unsigned id)
{
    if (!m_operation)
        return true;
    switch (id) {
    case ID_SELECT_ALL:
        m_operation->SelectAll();
        break;
    case ID_SELECT_NONE:
        m_operation->ClearSelection();
        break;
    case ID_SHOW_SELECTED:
        m_operation->SetDrawSelected(1);
        break;
    case ID_HIDE_SELECTED:
        m_operation->SetDrawSelected(2);
        break;
    default:
        break; // every other command stops here
    }
    return true;
}

void BaseViewPane::AdjustLayout()
{
    if (!m_body)
        return;
    if (m_operation)
        m_operation->HidePicker();
    const QRect r = m_body->rect();
    QWidget* grid = m_grid->GetBaseWnd();
    if (m_toolbar) {
        const int t = m_toolbar->sizeHint().height();
        m_toolbar->setGeometry(r.left(), r.top(), r.width(), t);
        if (grid)
            grid->setGeometry(r.left() + 1, r.top() + t + 2, r.width() - 2, r.height() - t - 3);
    } else if (grid) {
        grid->setGeometry(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    }
    if (m_grid->GetColumnCount() >= 3) {
        TabulaColumnDef c0, c2;
        m_grid->GetColumnDef(0, &c0);
        const int w0 = c0.width;
        m_grid->GetColumnDef(2, &c2);
        const int w2 = c2.width;
        // Room is left for the list's vertical scroll bar, so that the three columns fit
        // without a horizontal one.
        const int w1 = r.width() - 10 - w0 - w2 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (w1 > 0)
            m_grid->SetColumn(1, L"図形名", 0, w1);
    }
}

bool BaseViewPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Resize && m_operation)
        m_operation->HidePicker();
    return QDockWidget::eventFilter(watched, event);
}

void BaseViewPane::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // no context menu of its own
}

// Grid callbacks go to the operation.

int BaseViewPane::GetCellType(TabulaCtrl*, int row, int column)
{
    return m_operation ? m_operation->GetCellType(row, column) : 0;
}

bool BaseViewPane::GetCellText(TabulaCtrl*, int row, int column, std::wstring& text)
{
    return m_operation && m_operation->GetCellText(row, column, text);
}

void BaseViewPane::SetCellText(TabulaCtrl*, int row, int column, const std::wstring& text)
{
    if (m_operation)
        m_operation->SetCellText(row, column, text);
}

void BaseViewPane::OnCurrentCell(TabulaCtrl*, int row, int column)
{
    if (m_operation)
        m_operation->OnCurrentCell(row, column);
}

bool BaseViewPane::GetCellColor(TabulaCtrl*, int row, int column, TabulaCellColor& colours)
{
    return m_operation && m_operation->GetCellColor(row, column, colours);
}

void BaseViewPane::OnCellPressed(TabulaCtrl*, int row, int column)
{
    if (m_operation)
        m_operation->OnCellPressed(row, column);
}

void BaseViewPane::OnCellDoubleClicked(TabulaCtrl*, int row, int column)
{
    if (m_operation)
        m_operation->OnCellDoubleClicked(row, column);
}

void BaseViewPane::OnCellRightPressed(TabulaCtrl*, int row, int column)
{
    if (m_operation)
        m_operation->OnCellRightPressed(row, column);
}

bool BaseViewPane::OnKeyDown(TabulaCtrl*, int key) { return m_operation && m_operation->OnKeyDown(key); }

bool BaseViewPane::DrawRow(TabulaCtrl*, int row, QPainter* dc, const QRect& rect, bool)
{
    return m_operation && m_operation->DrawRow(row, dc, rect);
}

bool BaseViewPane::DrawCell(TabulaCtrl*, int row, int column, QPainter* dc, const QRect& rect, bool)
{
    return m_operation && m_operation->DrawCell(row, column, dc, rect);
}

bool BaseViewPane::GetRowColor(TabulaCtrl*, int row, bool, QColor& colour)
{
    return m_operation && m_operation->GetRowColor(row, colour);
}

void BaseViewPane::OnBeginScroll()
{
    if (m_operation)
        m_operation->OnBeginScroll();
}

void BaseViewPane::OnBeginTrack()
{
    if (m_operation)
        m_operation->OnBeginTrack();
}
