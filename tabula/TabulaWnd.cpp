/*
 * Window side of the grid: builds the toolbar, header, scroll bars and four shared editors, and
 * turns input into cell moves, selection and edits. Small widget classes forward their Qt events
 * to CTabulaWnd, which finds the cell, commits the open edit, makes the new cell current and shows
 * its editor. Cell text comes from the owner through m_event on demand; the grid itself keeps the
 * row count, one selection flag per row, the skip flags and the scroll position. Positions in
 * pixels derive from m_top (first row shown) and m_hoff (pixels scrolled sideways).
 */
#include "TabulaWnd.h"

#include "Ortho.h"
#include "TabulaCtrl.h"
#include "TabulaEvent.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Stored on the editors as the property "tabulaId". They are separate from the cell kinds 1-4,
// which choose the editor.
constexpr int kEditId = 110;
constexpr int kCheckId = 140;
constexpr int kComboId = 120;
constexpr int kDropId = 130;

const QColor kListBack(233, 233, 233);
const QColor kSkipBack(222, 222, 222);
const QColor kCurrentBack(222, 222, 255);

// Shared by the header and the cells, so a title lines up with its column. A value other than 1 or
// 2 counts as left.
Qt::Alignment AlignOf(int align)
{
    switch (align) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QIcon ArrowIcon(bool down, bool bar, bool twin)
{
    QPixmap pm(32, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 140));
    // Draws one triangle centred on x = 16. The order of the two heights sets the direction:
    // tri(17, 7) has its tip below its base and points down, tri(7, 17) points up.
    auto tri = [&](double tipY, double baseY) {
        QPainterPath path;
        path.moveTo(16, tipY);
        path.lineTo(8, baseY);
        path.lineTo(24, baseY);
        path.closeSubpath();
        p.drawPath(path);
    };
    if (down) {
        if (twin) {
            tri(12, 4);
            tri(20, 12);
        } else {
            tri(17, 7);
        }
        if (bar)
            p.drawRect(QRectF(8, 18, 16, 2.5));
    } else {
        if (twin) {
            tri(4, 12);
            tri(12, 20);
        } else {
            tri(7, 17);
        }
        if (bar)
            p.drawRect(QRectF(8, 3.5, 16, 2.5));
    }
    return QIcon(pm);
}

} // namespace

// ---------------------------------------------------------------- header model

int TabulaHeaderModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent has no columns because the model is flat; the columns exist at the root only.
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TabulaHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return QVariant();
    const Column& c = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return c.title;
    // The alignment travels as a plain int inside the QVariant, which is the form Qt item views
    // read for this role.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(static_cast<int>(AlignOf(c.align)));
    return QVariant();
}

void TabulaHeaderModel::Append(const QString& title, int align)
{
    const int n = static_cast<int>(m_columns.size());
    // The new column's index is the old count, so first and last are both n. The begin and end
    // calls must enclose the push_back, since the header adds its section from these signals.
    beginInsertColumns(QModelIndex(), n, n);
    m_columns.push_back({title, align});
    endInsertColumns();
}

void TabulaHeaderModel::Set(int index, const QString& title, int align)
{
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
        return;
    m_columns[static_cast<size_t>(index)] = {title, align};
    // An existing section repaints its title only when told that its header data changed.
    Q_EMIT headerDataChanged(Qt::Horizontal, index, index);
}

// ---------------------------------------------------------------- widgets

TabulaListWidget::TabulaListWidget(CTabulaWnd* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt sends touch events only to widgets that ask for them; without this, Touch() would not be
    // reached.
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    // Tells Qt not to clear the background before painting, so Paint() has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setMouseTracking(false);
}

// The touch timer ticks this window: stop it while the window is still there.
TabulaListWidget::~TabulaListWidget() { m_owner->m_touchTimer.stop(); }

bool TabulaListWidget::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        // Tab and Shift+Tab move between cells instead of leaving the grid.
        auto* k = static_cast<QKeyEvent*>(e);
        // Caught here because QWidget::event would use both keys to move the focus and could leave
        // the grid before keyPressEvent saw them.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_owner->Touch(static_cast<QTouchEvent*>(e)))
            return true;
        break;
    case QEvent::ToolTip:
        if (m_owner->ToolTip(e))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TabulaListWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_owner->Paint(p);
}

void TabulaListWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_owner->LayoutList();
}

void TabulaListWidget::keyPressEvent(QKeyEvent* e)
{
    // A key pressed in an editor was handled by the editor's filter already; what the
    // editor left unused only passes through here.
    if (m_owner->FocusInEditor()) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (!m_owner->HandleKey(e, this))
        QWidget::keyPressEvent(e);
}

void TabulaListWidget::mousePressEvent(QMouseEvent* e)
{
    // Qt also makes mouse events from touches. Touch() has already passed the contact to Press(),
    // so handling these as well would press twice.
    if (e->source() != Qt::MouseEventNotSynthesized)
        return; // made from touch input
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
        m_owner->Press(e->position().toPoint(), e->button(), false, e->modifiers());
}

void TabulaListWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->source() != Qt::MouseEventNotSynthesized)
        return;
    if (e->button() == Qt::LeftButton)
        m_owner->Press(e->position().toPoint(), e->button(), true, e->modifiers());
}

void TabulaListWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->source() != Qt::MouseEventNotSynthesized)
        return;
    if (e->button() == Qt::LeftButton)
        m_owner->Release(e->position().toPoint());
}

void TabulaListWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        m_owner->Drag(e->position().toPoint());
}

void TabulaListWidget::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    // A usual wheel notch gives 120, which is 120 / 40 = 3 rows. Turning the wheel away from the
    // user is positive and lowers m_top; SetTop clamps the result.
    if (d.y() != 0)
        m_owner->SetTop(m_owner->m_top - d.y() / 40);
    if (d.x() != 0)
        m_owner->ScrollHorz(-d.x() / 4);
    // Accepting the event keeps a parent from scrolling along, even when the grid is already at
    // its end.
    e->accept();
}

void TabulaListWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_owner->FocusIn();
}

void TabulaListWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_owner->FocusOut();
}

void TabulaListWidget::timerEvent(QTimerEvent* e)
{
    QWidget::timerEvent(e);
    m_owner->TimerTick();
}

TabulaBaseWidget::TabulaBaseWidget(CTabulaWnd* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
}

void TabulaBaseWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_owner->Layout();
}

void TabulaBaseWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // The base window takes the focus only to hand it on, so focusing either window leads to the
    // list and its key handling.
    if (m_owner->m_list)
        m_owner->m_list->setFocus(e->reason());
}

// ---------------------------------------------------------------- creation

CTabulaWnd::CTabulaWnd(TabulaCtrl* ctrl) : m_ctrl(ctrl) {}

// Deleting the windows in the destructor's body matters: the list's destructor stops m_touchTimer,
// so the members of this object must still exist. If the parent has already destroyed the base
// window, the pointer is null and nothing happens.
CTabulaWnd::~CTabulaWnd() { delete m_base.data(); }

bool CTabulaWnd::Create(QWidget* parent, const QRect& rect)
{
    // A second call, or one without a parent, fails and changes nothing.
    if (m_base || !parent)
        return false;
    m_base = new TabulaBaseWidget(this, parent);
    m_base->setGeometry(rect);
    // The parent may take the windows down before the control goes.
    connect(m_base, &QObject::destroyed, this, [this] {
        // The children die with the base window, so their pointers are cleared together. The
        // methods that test these pointers then do nothing, and kind 0 keeps Commit from reading a
        // destroyed editor.
        m_toolbar = nullptr;
        m_list = nullptr;
        m_header = nullptr;
        m_model = nullptr;
        m_vbar = m_hbar = nullptr;
        m_edit = nullptr;
        m_check = nullptr;
        m_combo = m_drop = nullptr;
        m_editKind = 0;
    });

    m_toolbar = new QToolBar(m_base);
    m_toolbar->setObjectName(QStringLiteral("TabulaToolBar9007"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(32, 24));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    BuildToolBar();
    // The insert and delete buttons may have been asked for before the window existed. The wish is
    // kept in m_insDel and carried out here.
    if (m_insDel)
        SetInsDelButtons(true);
    m_toolbar->setVisible(m_toolbarShown);

    m_list = new TabulaListWidget(this, m_base);
    m_list->setObjectName(QStringLiteral("TabulaList"));
    m_model = new TabulaHeaderModel(m_list);
    m_header = new QHeaderView(Qt::Horizontal, m_list);
    m_header->setModel(m_model);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setMinimumSectionSize(0);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setVisible(!m_noHeader);
    // The press and release of the mouse are seen on the viewport, where QHeaderView receives
    // them. They tell a drag by the user from a width set by code.
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int c) { HeaderClick(c); });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        // A drag sends many resize signals. The first one after a press hides the editor and tells
        // the owner that tracking begins; m_tracking keeps the later ones from repeating that. A
        // width set by code arrives without a press and only updates the layout.
        if (m_headerPressed && !m_tracking) {
            m_tracking = true;
            HideEditor();
            if (m_event)
                m_event->OnBeginTrack();
        }
        UpdateScrollBars();
        PlaceEditor();
        m_list->update();
    });

    m_vbar = new QScrollBar(Qt::Vertical, m_list);
    m_hbar = new QScrollBar(Qt::Horizontal, m_list);
    m_vbar->hide();
    m_hbar->hide();
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) {
        // The bars are also set by the grid itself. m_syncingBars marks those changes, so that
        // they do not come back here as scrolling by the user.
        if (!m_syncingBars)
            SetTop(v);
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        // The bar gives an absolute position, ScrollHorz takes a distance: at m_hoff 40 a bar
        // value of 100 scrolls by 60.
        if (!m_syncingBars)
            ScrollHorz(v - m_hoff);
    });

    m_edit = new QLineEdit(m_list);
    m_edit->setObjectName(QStringLiteral("TabulaEdit110"));
    m_check = new QCheckBox(QString(), m_list);
    m_check->setObjectName(QStringLiteral("TabulaCheck140"));
    m_check->setAutoFillBackground(true);
    m_combo = new QComboBox(m_list);
    m_combo->setObjectName(QStringLiteral("TabulaCombo120"));
    m_combo->setEditable(true);
    // Text typed into the combo box belongs to the cell, so Enter must not add it to the item
    // list.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_drop = new QComboBox(m_list);
    m_drop->setObjectName(QStringLiteral("TabulaDropList130"));
    m_drop->setEditable(false);
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_check),
                       static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_drop)}) {
        // One editor of each kind serves all cells. They start hidden, and the event filter lets
        // HandleKey see their keys before they do.
        w->hide();
        w->installEventFilter(this);
    }
    m_edit->setProperty("tabulaId", kEditId);
    m_check->setProperty("tabulaId", kCheckId);
    m_combo->setProperty("tabulaId", kComboId);
    m_drop->setProperty("tabulaId", kDropId);
    if (m_combo->lineEdit())
        m_combo->lineEdit()->installEventFilter(this);
    // Picking an item commits at once. The signal activated comes from the user's choice only, so
    // filling the list from code does not commit.
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int) { Commit(); });
    connect(m_drop, qOverload<int>(&QComboBox::activated), this, [this](int) { Commit(); });

    m_font = m_fontSet ? m_font : parent->font();
    m_ctrl->SetFont(m_font);

    m_base->show();
    // The toolbar and list get their geometry before the list takes the focus, so the first
    // painting and key handling work with real sizes.
    Layout();
    m_list->setFocus();
    return true;
}

void CTabulaWnd::BuildToolBar()
{
    struct Button
    {
        unsigned id;
        bool down, bar, twin;
        const wchar_t* tip;
    };
    const Button buttons[] = {
        {TABULA_CMD_LAST, true, true, false, L"最終行"},
        {TABULA_CMD_PAGEDOWN, true, false, true, L"次ページ"},
        {TABULA_CMD_PAGEUP, false, false, true, L"前ページ"},
        {TABULA_CMD_FIRST, false, true, false, L"先頭行"},
    };
    for (const Button& b : buttons) {
        QAction* a = m_toolbar->addAction(ArrowIcon(b.down, b.bar, b.twin), QString::fromStdWString(b.tip));
        a->setData(b.id);
        a->setToolTip(QString::fromStdWString(b.tip));
        // The lambda outlives the loop, so it captures a copy of the id rather than the loop's
        // reference.
        const unsigned id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { DoCommand(id); });
    }
}

void CTabulaWnd::SetInsDelButtons(bool on)
{
    if (!m_toolbar)
        return;
    QAction* insert = nullptr;
    // The insert button stands for the whole group: if it is found, a second call with on = true
    // returns without adding the group twice.
    for (QAction* a : m_toolbar->actions())
        if (a->data().toUInt() == TABULA_CMD_INSERT)
            insert = a;
    if (on) {
        if (insert)
            return;
        // The values 1 and 2 mark the two separators as members of this group, so that switching
        // it off removes them and no other separator. They cannot be mistaken for commands, which
        // start at 40000.
        m_toolbar->addSeparator()->setData(1u);
        const std::pair<unsigned, const wchar_t*> texts[] = {{TABULA_CMD_INSERT, L" 挿入 "},
                                                             {TABULA_CMD_DELETE, L" 削除 "},
                                                             {TABULA_CMD_COPY, L" 複写 "},
                                                             {TABULA_CMD_PASTE, L" 貼付 "}};
        for (const auto& [id, text] : texts) {
            QAction* a = m_toolbar->addAction(QString::fromStdWString(text));
            a->setData(id);
            // A plain copy is needed because a lambda cannot capture a structured binding before
            // C++20.
            const unsigned cmd = id;
            connect(a, &QAction::triggered, this, [this, cmd] { DoCommand(cmd); });
        }
        m_toolbar->addSeparator()->setData(2u);
    } else {
        // actions() returns its own list, so taking actions off the toolbar does not disturb the
        // loop. deleteLater keeps each action alive until the event loop runs again, in case this
        // call comes from its own signal.
        for (QAction* a : m_toolbar->actions()) {
            const unsigned d = a->data().toUInt();
            if ((d >= TABULA_CMD_INSERT && d <= TABULA_CMD_PASTE) ||
                (a->isSeparator() && (d == 1u || d == 2u))) {
                m_toolbar->removeAction(a);
                a->deleteLater();
            }
        }
    }
    UpdateCommands();
}

// ---------------------------------------------------------------- geometry

int CTabulaWnd::ColumnCount() const { return m_model ? m_model->columnCount() : 0; }

int CTabulaWnd::HeaderHeight() const
{
    if (!m_header || m_noHeader)
        return 0;
    // Taken from the size hint, not from the current geometry, because LayoutList uses this value
    // to set that geometry.
    return m_header->sizeHint().height();
}

QRect CTabulaWnd::ClientRect() const
{
    if (!m_list)
        return QRect();
    QRect r = m_list->rect();
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while a
    // parent is not shown yet, and the space for the bar would then be missed.
    if (m_vbar && !m_vbar->isHidden())
        r.setRight(r.right() - m_vbar->sizeHint().width());
    if (m_hbar && !m_hbar->isHidden())
        r.setBottom(r.bottom() - m_hbar->sizeHint().height());
    return r;
}

QRect CTabulaWnd::RowArea() const
{
    QRect r = ClientRect();
    r.setTop(r.top() + HeaderHeight());
    return r;
}

int CTabulaWnd::RowHeight() const
{
    const QFontMetrics fm(m_font);
    // The font sets the lower limit, with 4 pixels of room: a font 15 high gives 19, and an
    // m_itemHeight of 24 raises it to 24. A smaller m_itemHeight has no effect.
    return std::max(fm.height() + 4, m_itemHeight);
}

// Counts whole rows only: an area of 95 pixels with rows of 20 holds 4. The result is at least 1,
// so paging and the scroll range still work in a tiny window.
int CTabulaWnd::RowsPerPage() const { return std::max(1, RowArea().height() / std::max(1, RowHeight())); }

int CTabulaWnd::TotalWidth() const
{
    int w = 0;
    if (m_header)
        for (int c = 0; c < ColumnCount(); ++c)
            w += m_header->sectionSize(c);
    return w;
}

// The rectangle is not clipped; rows outside the view lie above or below it. With a header of 24,
// rows of 20 and m_top 10, row 12 starts at 24 + 2 * 20 = 64.
QRect CTabulaWnd::RowRect(int row) const
{
    const int rh = RowHeight();
    return QRect(-m_hoff, HeaderHeight() + (row - m_top) * rh, TotalWidth(), rh);
}

QRect CTabulaWnd::CellRect(int row, int column) const
{
    const QRect rr = RowRect(row);
    const int n = ColumnCount();
    // A column out of range gives an empty rectangle at the row's left edge, so callers can use
    // the result without a test of their own.
    if (!m_header || column < 0 || column >= n)
        return QRect(rr.left(), rr.top(), 0, rr.height());
    if (column == 0) {
        if (n >= 2)
            return QRect(rr.left(), rr.top(), m_header->sectionPosition(1), rr.height());
        return rr;
    }
    return QRect(m_header->sectionPosition(column) - m_hoff, rr.top(), m_header->sectionSize(column),
                 rr.height());
}

// Inverse of CellRect. Both results are -1 unless the point lies on an existing row and within the
// columns' total width; the empty space beside and below the cells is no hit.
bool CTabulaWnd::HitTest(const QPoint& p, int* row, int* column) const
{
    *row = -1;
    *column = -1;
    const QRect area = RowArea();
    if (!area.contains(p))
        return false;
    // With the area starting at 24, rows of 20 and m_top 10, y = 70 gives 46 / 20 = 2, hence row
    // 12.
    const int r = m_top + (p.y() - area.top()) / std::max(1, RowHeight());
    if (r < 0 || r >= m_count)
        return false;
    const int x = p.x() + m_hoff;
    if (x < 0 || x >= TotalWidth())
        return false;
    *row = r;
    *column = m_header->logicalIndexAt(p.x());
    return true;
}

void CTabulaWnd::Layout()
{
    if (!m_base)
        return;
    const QRect r = m_base->rect();
    const int t = (m_toolbar && m_toolbarShown) ? m_toolbar->sizeHint().height() : 0;
    if (m_toolbar)
        m_toolbar->setGeometry(r.left(), r.top(), r.width(), t);
    // The list is set in by one pixel on each side, which leaves a border of the base window. A
    // base of 200 x 100 with a toolbar of 30 puts the list at (1, 31) with 198 x 68; a window too
    // small for this gives zero, not a negative size.
    if (m_list)
        m_list->setGeometry(r.left() + 1, r.top() + t + 1, std::max(0, r.width() - 2),
                            std::max(0, r.height() - t - 2));
    LayoutList();
}

void CTabulaWnd::LayoutList()
{
    if (!m_list)
        return;
    // Must come first: it decides which bars are shown, and ClientRect, which places the header,
    // depends on that.
    UpdateScrollBars();
    const QRect c = ClientRect();
    m_header->setVisible(!m_noHeader);
    m_header->setGeometry(c.left(), c.top(), c.width(), HeaderHeight());
    m_header->setOffset(m_hoff);
    PlaceEditor();
    m_list->update();
}

void CTabulaWnd::UpdateScrollBars()
{
    if (!m_list)
        return;
    const int sbw = m_vbar->sizeHint().width();
    const int sbh = m_hbar->sizeHint().height();
    const QRect full = m_list->rect();
    const int rh = std::max(1, RowHeight());
    const int hh = HeaderHeight();
    const int total = TotalWidth();
    bool needV = false, needH = false;
    // Two passes, because one bar takes room from the other direction. With a list 200 wide, bars
    // of 16 and columns of 190 in total, the columns fit at first; once the rows call for the
    // vertical bar, 184 remain and the second pass turns on the horizontal bar too.
    for (int i = 0; i < 2; ++i) {
        const int w = full.width() - (needV ? sbw : 0);
        const int h = full.height() - (needH ? sbh : 0) - hh;
        needV = m_count > std::max(1, h / rh);
        needH = total > w;
    }
    // Changing a range can move a bar's value. The guard keeps that from scrolling the grid while
    // the sizes are only half set.
    m_syncingBars = true;
    m_vbar->setVisible(needV);
    m_hbar->setVisible(needH);
    const QRect c = ClientRect();
    m_vbar->setGeometry(c.right() + 1, full.top(), sbw, c.height());
    m_hbar->setGeometry(full.left(), c.bottom() + 1, c.width(), sbh);
    const int ppg = RowsPerPage();
    // The last page is a full one: 10 rows at 4 per page allow m_top up to 6.
    const int maxTop = std::max(0, m_count - ppg);
    const int maxH = std::max(0, total - c.width());
    m_vbar->setRange(0, maxTop);
    m_vbar->setPageStep(ppg);
    m_hbar->setRange(0, maxH);
    m_hbar->setPageStep(std::max(1, c.width()));
    m_hbar->setSingleStep(8);
    m_syncingBars = false;
    // Fewer rows or a larger window can leave the old position beyond the new end. Both offsets go
    // through the normal scroll methods, so the owner and the editor follow as well.
    if (m_top > maxTop)
        SetTop(maxTop);
    if (m_hoff > maxH)
        ScrollHorz(maxH - m_hoff);
    m_syncingBars = true;
    m_vbar->setValue(m_top);
    m_hbar->setValue(m_hoff);
    m_syncingBars = false;
}

// ---------------------------------------------------------------- cells

int CTabulaWnd::CellKind(int row, int column)
{
    if (!m_event)
        return TABULA_CELL_STATIC;
    const int k = m_event->GetCellType(m_ctrl, row, column);
    // An answer outside -1 to 4 counts as display only, so the editor code meets known kinds only.
    return (k >= -1 && k <= 4) ? k : TABULA_CELL_STATIC;
}

bool CTabulaWnd::Enterable(int row, int column)
{
    return !IsSkipped(column) && CellKind(row, column) != TABULA_CELL_NONE;
}

// Finds the next enterable cell in reading order, starting with the given cell itself. The start
// column applies to the first row; later rows are searched from column 0. With three columns and
// column 1 skipped, a search from (0, 1) ends at (0, 2). On failure *found is left unchanged.
bool CTabulaWnd::SearchForward(int row, int column, bool append, TabulaPos* found)
{
    const int n = ColumnCount();
    if (n <= 0 || row < 0)
        return false;
    int c = std::max(0, column);
    bool appended = false;
    for (int r = row;; ++r) {
        if (r >= m_count) {
            // Appending adds one row per move: a new row without an enterable
            // cell ends the move instead of appending rows without end.
            if (!append || appended)
                return false;
            // The owner is asked first and then told to add the row; a refusal at either step ends
            // the move. SetCount follows so that Enterable is asked about a row that exists.
            if (m_event && !(m_event->CanAddRow(m_ctrl, r) && m_event->AddRow(m_ctrl, r)))
                return false;
            SetCount(r + 1);
            appended = true;
        }
        for (; c < n; ++c) {
            if (Enterable(r, c)) {
                *found = {r, c};
                return true;
            }
        }
        c = 0;
    }
}

// Mirror of SearchForward, without appending. Row and column are cut to the existing cells first,
// and each further row is searched from its last column.
bool CTabulaWnd::SearchBackward(int row, int column, TabulaPos* found)
{
    const int n = ColumnCount();
    if (n <= 0)
        return false;
    int c = std::min(column, n - 1);
    for (int r = std::min(row, m_count - 1); r >= 0; --r) {
        for (; c >= 0; --c) {
            if (Enterable(r, c)) {
                *found = {r, c};
                return true;
            }
        }
        c = n - 1;
    }
    return false;
}

Qt::KeyboardModifiers CTabulaWnd::Modifiers() const
{
    // During an event the modifiers delivered with it count, not the keys held now. Touch() relies
    // on this: it adds a Ctrl that no keyboard reports.
    return m_inEvent ? m_eventMods : QGuiApplication::queryKeyboardModifiers();
}

// ---------------------------------------------------------------- selection

void CTabulaWnd::SetCount(int count)
{
    count = std::max(0, count);
    m_count = count;
    // New rows start unselected, and the flags of removed rows disappear. m_sel must stay as long
    // as m_count, since other methods index it after testing the row against m_count alone.
    m_sel.resize(static_cast<size_t>(count), 0);
    if (m_focusRow >= count)
        m_focusRow = -1;
    if (m_list) {
        UpdateScrollBars();
        m_list->update();
    }
}

// Selects a row and, with focus, also makes it the focus row and the start of later Shift+click
// ranges. Out-of-range rows are ignored, so callers may pass a row that has just gone.
void CTabulaWnd::SelectRow(int row, bool focus)
{
    if (row < 0 || row >= m_count)
        return;
    if (m_single) {
        for (int r = 0; r < m_count; ++r)
            if (r != row && m_sel[static_cast<size_t>(r)])
                DeselectRow(r);
    }
    // Worked out before the flags change. The owner hears of a real change only: selecting the
    // same focused row twice gives one call.
    const bool changed = !m_sel[static_cast<size_t>(row)] || (focus && m_focusRow != row);
    m_sel[static_cast<size_t>(row)] = 1;
    if (focus) {
        const int old = m_focusRow;
        m_focusRow = row;
        m_selMark = row;
        RedrawRow(old);
    }
    RedrawRow(row);
    if (changed && m_event)
        m_event->OnItemChanged(m_ctrl, row);
}

void CTabulaWnd::DeselectRow(int row)
{
    if (row < 0 || row >= m_count || !m_sel[static_cast<size_t>(row)])
        return;
    m_sel[static_cast<size_t>(row)] = 0;
    // The editor belongs to the current row and does not stay open on a row that is no longer
    // selected.
    if (row == m_curRow)
        HideEditor();
    RedrawRow(row);
    if (m_event)
        m_event->OnItemChanged(m_ctrl, row);
}

void CTabulaWnd::DeselectAll()
{
    // Needed even when no row is selected, since DeselectRow returns early on such rows and would
    // leave the editor open.
    HideEditor();
    for (int r = 0; r < m_count; ++r)
        if (m_sel[static_cast<size_t>(r)])
            DeselectRow(r);
}

int CTabulaWnd::SelectedCount() const { return static_cast<int>(std::count(m_sel.begin(), m_sel.end(), 1)); }

void CTabulaWnd::RedrawRow(int row)
{
    // The row's rectangle starts at -m_hoff and ends with the last column. Widening it by the
    // offset and the list's width also covers the empty space to its right.
    if (m_list && row >= 0)
        m_list->update(RowRect(row).adjusted(0, 0, m_hoff + m_list->width(), 0));
}

void CTabulaWnd::RedrawRows(int first, int last)
{
    if (!m_list)
        return;
    // Rows above the view need no painting. The callers limit the other end with LastVisibleRow.
    first = std::max(first, m_top);
    for (int r = first; r <= last; ++r)
        RedrawRow(r);
}

// ---------------------------------------------------------------- current cell

bool CTabulaWnd::EnsureRowVisible(int row)
{
    if (row < 0)
        return false;
    // Scrolls no further than needed. With m_top 10 and 5 rows per page, row 17 lies below 14, so
    // m_top becomes 17 - 5 + 1 = 13 and the row appears last. A row above the view becomes the
    // first one.
    const int ppg = RowsPerPage();
    if (row < m_top)
        SetTop(row);
    else if (row > m_top + ppg - 1)
        SetTop(row - ppg + 1);
    else
        return false;
    return true;
}

void CTabulaWnd::SetTop(int top)
{
    const int maxTop = std::max(0, m_count - RowsPerPage());
    // Callers may pass values out of range, such as m_top - 1 at the first row. After clamping, an
    // unchanged position returns before the owner is told of any scrolling.
    top = std::clamp(top, 0, maxTop);
    if (top == m_top)
        return;
    if (m_event)
        m_event->OnBeginScroll();
    m_top = top;
    if (m_vbar) {
        m_syncingBars = true;
        m_vbar->setValue(top);
        m_syncingBars = false;
    }
    // An editor whose row leaves the view is hidden, and scrolling back does not show it again.
    // Its text and kind remain, so a later Commit still writes the edit.
    if (EditorVisible() && (m_curRow < m_top || m_curRow > LastVisibleRow()))
        HideEditor();
    PlaceEditor();
    if (m_list)
        m_list->update();
    if (m_event)
        m_event->OnEndScroll();
}

void CTabulaWnd::ScrollHorz(int dx)
{
    if (!m_list)
        return;
    const int maxH = std::max(0, TotalWidth() - ClientRect().width());
    const int h = std::clamp(m_hoff + dx, 0, maxH);
    if (h == m_hoff)
        return;
    if (m_event)
        m_event->OnBeginScroll();
    m_hoff = h;
    m_header->setOffset(h);
    m_syncingBars = true;
    m_hbar->setValue(h);
    m_syncingBars = false;
    PlaceEditor();
    m_list->update();
    if (m_event)
        m_event->OnEndScroll();
}

// Makes a cell current without saving the old edit; MoveTo or the caller commits first. It then
// brings the cell into view, updates the selection, loads the editor and tells the owner last,
// when the grid is already in its new state.
void CTabulaWnd::MakeCurrent(int row, int column, bool ensureVisible)
{
    if (ensureVisible && m_list) {
        const QRect cell = CellRect(row, column);
        const QRect client = ClientRect();
        int dx = 0;
        // A cell cut off at the right is moved in just far enough: with the view ending at 199 and
        // the cell at 259, dx is 60. A cell as wide as the view or wider skips this case, as its
        // start would be pushed out.
        if (cell.right() > client.right() && cell.width() < client.width())
            dx = cell.right() - client.right();
        else if (cell.left() < client.left())
            dx = cell.left() - client.left();
        EnsureRowVisible(row);
        if (dx != 0)
            ScrollHorz(dx);
    }
    const int prev = m_curRow;
    m_curRow = row;
    m_curCol = column;
    if (Modifiers() & Qt::ShiftModifier) {
        RedrawRow(prev);
        SelectRow(row, true);
        // With Shift the selection runs from the anchor m_pressRow to m_reachRow. Moving back
        // towards the anchor releases the row just left: anchor 2, reach 5, new row 4 deselects 5.
        // Moving away from the anchor releases nothing.
        const int a = m_pressRow, p = m_reachRow;
        if (p >= 0 && p < m_count && m_sel[static_cast<size_t>(p)] &&
            ((row < a && p < row) || (row >= a && row < p) || (row == a && p < row)))
            DeselectRow(p);
        m_reachRow = row;
    } else {
        // A move within the only selected row skips the clearing, which would hide the editor and
        // report the row as deselected and selected again.
        if (row != prev || SelectedCount() > 1)
            DeselectAll();
        m_pressRow = m_reachRow = row;
        m_pressCol = column;
        SelectRow(row, true);
    }
    ShowEditor();
    if (m_event)
        m_event->OnCurrentCell(m_ctrl, row, column);
}

void CTabulaWnd::MoveTo(const TabulaPos& pos, bool ensureVisible)
{
    // Commit writes to m_curRow and m_curCol, so it has to run before MakeCurrent replaces them.
    if (pos.row != m_curRow || pos.column != m_curCol)
        Commit();
    MakeCurrent(pos.row, pos.column, ensureVisible);
}

// Past the last column the search goes on in the next row. From the last row that is row m_count,
// which SearchForward accepts only with append, where it adds a row.
void CTabulaWnd::MoveRight(bool append)
{
    if (m_curRow < 0 || m_curCol < 0)
        return;
    int r = m_curRow, c = m_curCol + 1;
    if (c >= ColumnCount()) {
        ++r;
        c = 0;
    }
    TabulaPos p;
    if (SearchForward(r, c, append, &p))
        MoveTo(p, true);
}

void CTabulaWnd::MoveLeft()
{
    if (m_curRow < 0 || m_curCol < 0)
        return;
    int r = m_curRow, c = m_curCol - 1;
    if (c < 0) {
        --r;
        c = ColumnCount() - 1;
    }
    if (r < 0)
        return;
    TabulaPos p;
    if (SearchBackward(r, c, &p))
        MoveTo(p, true);
}

// Keeps the column where it can. If that cell cannot be entered, the backward search takes one
// further left or in a higher row; MoveDown does the same to the right and downwards.
void CTabulaWnd::MoveUp()
{
    if (m_curRow <= 0 || m_curCol < 0)
        return;
    TabulaPos p;
    if (SearchBackward(m_curRow - 1, m_curCol, &p))
        MoveTo(p, true);
}

void CTabulaWnd::MoveDown()
{
    if (m_curRow < 0 || m_curCol < 0 || m_curRow >= m_count - 1)
        return;
    TabulaPos p;
    if (SearchForward(m_curRow + 1, m_curCol, false, &p))
        MoveTo(p, true);
}

void CTabulaWnd::PageUp(bool moveCurrent)
{
    const int ppg = RowsPerPage();
    // Scrolls the view first, then moves the current cell by the same number of rows. The target
    // row is searched from column 0, so the column is not kept.
    EnsureRowVisible(std::max(m_top - ppg, 0));
    if (!moveCurrent)
        return;
    const int t = std::max(m_curRow - ppg, 0);
    if (t == m_curRow)
        return;
    TabulaPos p;
    if (SearchForward(t, 0, false, &p))
        MoveTo(p, true);
}

void CTabulaWnd::PageDown(bool moveCurrent)
{
    const int ppg = RowsPerPage();
    // Asking for the last row of the next page scrolls by exactly one page: m_top 10 with 5 rows
    // per page asks for row 19, which makes m_top 15. Near the end the last row limits it.
    EnsureRowVisible(std::min(m_top + 2 * ppg - 1, m_count - 1));
    if (!moveCurrent)
        return;
    const int t = std::min(m_curRow + ppg, m_count - 1);
    // An empty grid gives t = -1 here and nothing moves.
    if (t == m_curRow || t < 0)
        return;
    TabulaPos p;
    if (SearchForward(t, 0, false, &p))
        MoveTo(p, true);
}

void CTabulaWnd::MoveEdgeColumn(bool last)
{
    if (m_curRow < 0 || m_curCol < 0)
        return;
    const int n = ColumnCount();
    int found = -1;
    for (int c = 0; c < n; ++c) {
        if (Enterable(m_curRow, c)) {
            // For the last column the loop runs on and keeps the latest hit; for the first it
            // stops at once.
            found = c;
            if (!last)
                break;
        }
    }
    if (found >= 0)
        MoveTo({m_curRow, found}, true);
}

// ---------------------------------------------------------------- editors

QWidget* CTabulaWnd::EditorWidget(int kind) const
{
    switch (kind) {
    case TABULA_CELL_EDIT:
        return m_edit;
    case TABULA_CELL_CHECK:
        return m_check;
    case TABULA_CELL_COMBO:
        return m_combo;
    case TABULA_CELL_DROPLIST:
        return m_drop;
    default:
        return nullptr;
    }
}

bool CTabulaWnd::EditorVisible() const
{
    QWidget* w = ActiveEditor();
    return w && !w->isHidden();
}

void CTabulaWnd::HideEditor()
{
    QWidget* w = ActiveEditor();
    if (!w || w->isHidden())
        return;
    // Read before hiding, because Qt takes the focus from a hidden widget. It then goes to the
    // list, so the keyboard stays in the grid.
    const bool hadFocus = w->hasFocus() || w->isAncestorOf(QApplication::focusWidget());
    w->hide();
    if (hadFocus && m_list)
        m_list->setFocus();
}

QString CTabulaWnd::EditorText() const
{
    switch (m_editKind) {
    case TABULA_CELL_EDIT:
        return m_edit->text();
    case TABULA_CELL_CHECK:
        // The value of a check cell is the box's label text, not its tick; FillEditor writes the
        // same label back.
        return m_check->text();
    case TABULA_CELL_COMBO:
        return m_combo->currentText();
    case TABULA_CELL_DROPLIST:
        return m_drop->currentText();
    default:
        return QString();
    }
}

void CTabulaWnd::FillEditor(const QString& text)
{
    switch (m_editKind) {
    case TABULA_CELL_EDIT:
        m_edit->setText(text);
        m_edit->end(false);
        break;
    case TABULA_CELL_CHECK:
        m_check->setText(text);
        break;
    case TABULA_CELL_COMBO:
        m_combo->setEditText(text);
        if (m_combo->lineEdit())
            m_combo->lineEdit()->end(false);
        break;
    case TABULA_CELL_DROPLIST: {
        // Takes the first item that begins with the text, ignoring case: "gr" finds "Green".
        // Without a match the index is -1 and the list shows no choice. This also lets a letter
        // typed on the grid pick an item.
        int found = -1;
        for (int i = 0; i < m_drop->count(); ++i) {
            if (m_drop->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        m_drop->setCurrentIndex(found);
        break;
    }
    default:
        break;
    }
}

void CTabulaWnd::PlaceEditor()
{
    QWidget* w = ActiveEditor();
    if (!w || m_curRow < 0)
        return;
    w->setGeometry(EditorRect(w, CellRect(m_curRow, m_curCol)));
}

namespace {

// Asks the style how high the text field of this combo box would be at the given total height. The
// width hardly matters here, but a minimum of 40 keeps a box not yet laid out from giving a
// useless rectangle.
int ComboFieldHeight(const QComboBox* combo, int height)
{
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.rect = QRect(0, 0, std::max(combo->width(), 40), height);
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
        .height();
}

} // namespace

QRect CTabulaWnd::EditorRect(QWidget* w, const QRect& cell) const
{
    if (w != m_combo && w != m_drop)
        return cell;
    // The style's frame around the selection field, measured at the cell's height.
    const auto* combo = static_cast<const QComboBox*>(w);
    const int frame = cell.height() - ComboFieldHeight(combo, cell.height());
    // Sizes the box so that its inner field is 6 pixels lower than the cell, then centres it. A
    // cell of 24 with a field of 20 has a frame of 4, so the box is 24 - 6 + 4 = 22 high and
    // starts 1 pixel down.
    const int height = std::max(1, cell.height() - 6 + frame);
    return QRect(cell.left(), cell.top() + (cell.height() - height) / 2, cell.width(), height);
}

bool CTabulaWnd::FocusInEditor() const
{
    const QWidget* f = QApplication::focusWidget();
    if (!f)
        return false;
    // An editable combo box holds a line edit, so a focused child counts as the editor too.
    for (const QWidget* w : {static_cast<const QWidget*>(m_edit), static_cast<const QWidget*>(m_check),
                             static_cast<const QWidget*>(m_combo), static_cast<const QWidget*>(m_drop)})
        if (w && (w == f || w->isAncestorOf(f)))
            return true;
    return false;
}

void CTabulaWnd::ShowEditor()
{
    if (!m_list)
        return;
    // The editors are shared, so what the last cell left in them goes first. Any edit worth
    // keeping must have been committed before this call.
    m_edit->clear();
    m_check->setChecked(false);
    m_check->setText(QString());
    m_combo->clear();
    m_combo->setEditText(QString());
    m_drop->clear();
    m_editStart.clear();
    if (m_curRow >= m_count) {
        HideEditor();
        return;
    }
    const int kind = CellKind(m_curRow, m_curCol);
    if (kind == TABULA_CELL_STATIC || kind == TABULA_CELL_NONE) {
        HideEditor();
        // Kind 0 tells Commit and ResetItem that there is no edit to handle.
        m_editKind = 0;
        m_editRow = m_editCol = -1;
        return;
    }
    // The owner fills the list before the text is loaded, because FillEditor can choose a
    // drop-down item only from those already there.
    if (kind == TABULA_CELL_COMBO || kind == TABULA_CELL_DROPLIST) {
        if (m_event)
            m_event->PrepareEditor(m_ctrl, m_curRow, m_curCol, kind == TABULA_CELL_COMBO ? m_combo : m_drop);
    }
    if (kind != m_editKind)
        HideEditor();
    m_editKind = kind;
    m_editRow = m_curRow;
    m_editCol = m_curCol;
    const QRect cell = CellRect(m_curRow, m_curCol);
    QWidget* w = ActiveEditor();
    w->setGeometry(EditorRect(w, cell));
    if (w == m_combo && m_combo->lineEdit())
        m_combo->lineEdit()->setFixedHeight(std::max(1, cell.height() - 6));
    std::wstring text;
    if (m_event && m_event->GetCellText(m_ctrl, m_curRow, m_curCol, text)) {
        FillEditor(QString::fromStdWString(text));
        // The text as loaded is the yardstick for Commit: only a difference from it counts as an
        // edit.
        m_editStart = text;
    }
    if (cell.intersects(RowArea())) {
        w->show();
        w->raise();
    } else {
        w->hide();
    }
}

// Writes the edit to the current cell. It depends on m_editKind, not on the editor being visible,
// so an edit hidden by a click or by scrolling is still saved.
void CTabulaWnd::Commit()
{
    if (m_curRow >= 0 && m_curRow < m_count && m_editKind != 0) {
        const std::wstring text = EditorText().toStdWString();
        if (text != m_editStart && m_event) {
            m_event->SetCellText(m_ctrl, m_curRow, m_curCol, text);
            // The owner may store something other than what was typed. Reading it back shows the
            // stored form, for instance "5" after typing "5.0", and makes it the new start text,
            // so a second Commit writes nothing.
            std::wstring back;
            if (m_event->GetCellText(m_ctrl, m_curRow, m_curCol, back)) {
                FillEditor(QString::fromStdWString(back));
                m_editStart = back;
            }
        } else if (text != m_editStart) {
            m_editStart = text;
        }
    } else if (m_curRow >= m_count && m_editKind != 0) {
        FillEditor(QString());
        m_editStart.clear();
    }
    RedrawRow(m_curRow);
}

void CTabulaWnd::ResetItem(int row)
{
    // Only the current row can have an open editor. Its content is replaced by the owner's text,
    // and typing not yet committed is dropped.
    if (row != m_curRow || row < 0 || m_editKind == 0)
        return;
    if (row < m_count) {
        std::wstring text;
        if (m_event && m_event->GetCellText(m_ctrl, row, m_curCol, text)) {
            FillEditor(QString::fromStdWString(text));
            m_editStart = text;
        }
    } else {
        FillEditor(QString());
        m_editStart.clear();
    }
}

// ---------------------------------------------------------------- keyboard

bool CTabulaWnd::HandleKey(QKeyEvent* e, QWidget* source)
{
    const int key = e->key();
    // The old state is put back when the function ends, by whichever return. Saving it rather than
    // clearing it matters when handling one event leads into another.
    const bool saved = m_inEvent;
    const Qt::KeyboardModifiers savedMods = m_eventMods;
    m_inEvent = true;
    m_eventMods = e->modifiers();
    struct Restore
    {
        CTabulaWnd* w;
        bool in;
        Qt::KeyboardModifiers mods;
        ~Restore()
        {
            w->m_inEvent = in;
            w->m_eventMods = mods;
        }
    } restore{this, saved, savedMods};

    // The owner comes first and can take the key away altogether. OnKey further down only informs
    // it and stops nothing.
    if (m_event && m_event->OnKeyDown(m_ctrl, key))
        return true;
    if (key == Qt::Key_Insert && (Modifiers() & Qt::ControlModifier))
        Copy();
    if (m_event)
        m_event->OnKey(m_ctrl, key);

    const bool fromEditor = source != m_list;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Navigate(key);
        return true;
    case Qt::Key_Escape:
        // Escape in a text editor returns the focus to the list but keeps the typed text, which
        // the next move commits.
        if (fromEditor && (m_editKind == TABULA_CELL_EDIT || m_editKind == TABULA_CELL_COMBO)) {
            m_list->setFocus();
            return true;
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Left to the text editors, these keys move the caret. From a check box or drop-down list
        // they move between cells instead.
        if (fromEditor && (m_editKind == TABULA_CELL_EDIT || m_editKind == TABULA_CELL_COMBO))
            return false; // the caret moves
        Navigate(key);
        return true;
    default:
        break;
    }

    // A character typed on the list goes into the visible editor.
    if (!fromEditor && EditorVisible() && !e->text().isEmpty() && e->text().at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget* w = ActiveEditor();
        w->setFocus();
        FillEditor(e->text().left(1));
        return true;
    }
    return false;
}

void CTabulaWnd::Navigate(int key)
{
    const bool ctrl = Modifiers() & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Tab:
        MoveRight(false);
        break;
    case Qt::Key_Backtab:
        MoveLeft();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl)
            MoveEdgeColumn(true);
        else
            MoveRight(true);
        break;
    case Qt::Key_Right:
        if (ctrl)
            MoveEdgeColumn(true);
        else
            MoveRight(false);
        break;
    case Qt::Key_Left:
        if (ctrl)
            MoveEdgeColumn(false);
        else
            MoveLeft();
        break;
    case Qt::Key_Up:
        if (ctrl)
            PageUp(true);
        else
            MoveUp();
        break;
    case Qt::Key_Down:
        if (ctrl)
            PageDown(true);
        else
            MoveDown();
        break;
    default:
        break;
    }
}

bool CTabulaWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (m_header && watched == m_header->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            m_headerPressed = true;
            m_tracking = false;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_headerPressed = false;
            m_tracking = false;
        }
        // The filter only watches the header; returning false lets it go on with its own click and
        // resize handling.
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Runs before the editor gets the key. If HandleKey returns true the editor never sees it,
        // which is how Tab and Enter move between cells from inside an editor.
        if (w && (w == ActiveEditor() || (m_editKind == TABULA_CELL_COMBO && w == m_combo->lineEdit())))
            return HandleKey(static_cast<QKeyEvent*>(e), w);
    }
    return false;
}

void CTabulaWnd::FocusIn()
{
    if (m_event)
        m_event->OnFocus(m_ctrl, true);
    UpdateCommands();
}

void CTabulaWnd::FocusOut()
{
    QWidget* now = QApplication::focusWidget();
    QWidget* ed = ActiveEditor();
    // Moving from the list into its own editor is not a loss of focus for the owner.
    if (ed && now && (now == ed || ed->isAncestorOf(now)))
        return;
    if (m_event)
        m_event->OnFocus(m_ctrl, false);
}

// ---------------------------------------------------------------- mouse

void CTabulaWnd::Press(const QPoint& pt, Qt::MouseButton button, bool dbl, Qt::KeyboardModifiers mods,
                       bool touch)
{
    const bool saved = m_inEvent;
    const Qt::KeyboardModifiers savedMods = m_eventMods;
    m_inEvent = true;
    m_eventMods = mods;
    struct Restore
    {
        CTabulaWnd* w;
        bool in;
        Qt::KeyboardModifiers mods;
        ~Restore()
        {
            w->m_inEvent = in;
            w->m_eventMods = mods;
        }
    } restore{this, saved, savedMods};

    int hr = -1, hc = -1;
    HitTest(pt, &hr, &hc);
    m_pressRow = m_reachRow = hr;
    m_pressCol = hc;
    const bool left = button == Qt::LeftButton;
    if (hr < 0) {
        DeselectAll();
    } else if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        m_list->setFocus(Qt::MouseFocusReason);
        // The list's own click selection; a touch selects on its release instead.
        if (left && !touch && !(SelectedCount() == 1 && m_sel[static_cast<size_t>(hr)])) {
            DeselectAll();
            SelectRow(hr, true);
        }
        if (hc >= 0 && Enterable(hr, hc)) {
            MoveTo({hr, hc}, false);
        } else {
            const int n = ColumnCount();
            int col = -1;
            // The clicked cell cannot be entered, so another in the same row is taken: first from
            // the current column to the right, then from column 0 up to it. With current column 2
            // of 5 the order is 2, 3, 4, 0, 1. If none fits, the current cell stays.
            const int start = m_curCol >= 0 ? m_curCol : 0;
            for (int c = start; c < n && col < 0; ++c)
                if (Enterable(hr, c))
                    col = c;
            for (int c = 0; c < std::min(m_curCol, n) && col < 0; ++c)
                if (Enterable(hr, c))
                    col = c;
            TabulaPos p;
            if (col >= 0 && SearchForward(hr, col, false, &p))
                MoveTo(p, false);
        }
    } else if (left && !touch) {
        // The list's own range and toggle selection.
        if (m_single) {
            SelectRow(hr, true);
        } else if (mods & Qt::ShiftModifier) {
            // Shift selects from the last mark to the clicked row: mark 3 and a click on 6 give
            // rows 3 to 6. The rows are selected without focus so that the mark stays for the next
            // Shift+click. Ctrl with Shift keeps the earlier selection.
            const int mark = m_selMark >= 0 ? m_selMark : hr;
            if (!(mods & Qt::ControlModifier))
                DeselectAll();
            for (int r = std::min(mark, hr); r <= std::max(mark, hr); ++r)
                SelectRow(r, false);
            const int old = m_focusRow;
            m_focusRow = hr;
            RedrawRow(old);
            RedrawRow(hr);
        } else {
            if (m_sel[static_cast<size_t>(hr)])
                DeselectRow(hr);
            else
                SelectRow(hr, false);
            const int old = m_focusRow;
            m_focusRow = hr;
            // A toggled row becomes the start of the next Shift range, even when the click
            // deselected it.
            m_selMark = hr;
            RedrawRow(old);
        }
    }
    if (hr >= 0 && m_event) {
        // The stored press position is passed on, not hr and hc, because MakeCurrent may have
        // replaced it with the cell that was entered.
        if (button == Qt::RightButton)
            m_event->OnCellRightPressed(m_ctrl, m_pressRow, m_pressCol);
        else if (dbl)
            m_event->OnCellDoubleClicked(m_ctrl, m_pressRow, m_pressCol);
        else
            m_event->OnCellPressed(m_ctrl, m_pressRow, m_pressCol);
    }
}

void CTabulaWnd::Release(const QPoint& pt)
{
    // Ends the drag: Drag does nothing without a press row.
    m_pressRow = m_reachRow = -1;
    if (!m_single)
        return;
    int hr = -1, hc = -1;
    HitTest(pt, &hr, &hc);
    TabulaPos p;
    if (hr >= 0 && hc >= 0) {
        if (SearchForward(hr, hc, false, &p))
            MoveTo(p, false);
        return;
    }
    // Released outside the cells in single mode: the current cell goes to the row that is still
    // selected.
    for (int r = 0; r < m_count; ++r) {
        if (m_sel[static_cast<size_t>(r)]) {
            if (SearchForward(r, 0, false, &p))
                MoveTo(p, false);
            return;
        }
    }
}

void CTabulaWnd::Drag(const QPoint& pt)
{
    if (m_touch || m_pressRow < 0)
        return;
    // For a second after the last touch, mouse moves are ignored, since they may be made from that
    // touch.
    if (m_touchTime != 0 && QDateTime::currentMSecsSinceEpoch() - m_touchTime < 1000)
        return;
    const QRect area = RowArea();
    const int rh = std::max(1, RowHeight());
    // A pointer above the rows counts as the row before the first visible one. Each move beyond an
    // edge then scrolls by one row and takes the row that comes into view.
    int r = pt.y() >= area.top() ? m_top + (pt.y() - area.top()) / rh : m_top - 1;
    if (r < m_top) {
        const int first = m_top;
        SetTop(m_top - 1);
        r = first - 1;
    } else if (r > LastVisibleRow()) {
        const int last = LastVisibleRow();
        SetTop(m_top + 1);
        r = last + 1;
    }
    if (r < 0 || r >= m_count)
        return;
    if (!m_sel[static_cast<size_t>(r)])
        SelectRow(r, false);
    // Same rule as for Shift moves in MakeCurrent: with anchor 4 and reach 8, dragging back to 7
    // releases row 8.
    const int a = m_pressRow, p = m_reachRow;
    if (p >= 0 && p < m_count && p != r && m_sel[static_cast<size_t>(p)] &&
        ((r < a && p < r) || (r >= a && r < p) || (r == a && p < r)))
        DeselectRow(p);
    m_reachRow = r;
}

void CTabulaWnd::HeaderClick(int c)
{
    if (c < 0)
        return;
    // Skip and toggle flags are used for columns 0 to 127 only. A column with the toggle flag
    // switches its skip state without asking the owner; for the others the owner has to return
    // true.
    if (c < 128 && m_headerToggle[static_cast<size_t>(c)]) {
        m_skip[static_cast<size_t>(c)] = !m_skip[static_cast<size_t>(c)];
        m_list->update();
        return;
    }
    if (!m_event || !m_event->OnHeaderClick(m_ctrl, c))
        return;
    if (c >= 128)
        return;
    m_skip[static_cast<size_t>(c)] = !m_skip[static_cast<size_t>(c)];
    if (m_curRow >= 0 && m_curCol >= 0 && IsSkipped(m_curCol)) {
        const int n = ColumnCount();
        int col = -1;
        // The current column has just become skipped, so the cell moves to the nearest enterable
        // column on the right, otherwise on the left: from 2 of 4 the order is 3, 1, 0. If there
        // is none, the skip is undone so that the row keeps an enterable cell.
        for (int j = m_curCol + 1; j < n && col < 0; ++j)
            if (Enterable(m_curRow, j))
                col = j;
        for (int j = m_curCol - 1; j >= 0 && col < 0; --j)
            if (Enterable(m_curRow, j))
                col = j;
        TabulaPos p;
        if (col < 0) {
            m_skip[static_cast<size_t>(c)] = !m_skip[static_cast<size_t>(c)];
        } else if (SearchForward(m_curRow, col, false, &p)) {
            MoveTo(p, false);
        }
    }
    m_list->update();
}

// ---------------------------------------------------------------- touch

// Any timer tick of the list ends a touch whose release never came, once the left button
// is up.
void CTabulaWnd::TimerTick()
{
    if (m_touch && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        m_touch = false;
    if (!m_touch)
        m_touchTimer.stop();
}

// Handles one finger on a touch screen: a press on contact, sideways scrolling while it moves, a
// toggle on a short tap. Other devices return false and clear the time stamp, so that Drag accepts
// the mouse again at once.
bool CTabulaWnd::Touch(QTouchEvent* e)
{
    const QPointingDevice* dev = e->pointingDevice();
    if (!dev || dev->type() != QInputDevice::DeviceType::TouchScreen || e->points().isEmpty()) {
        m_touchTime = 0;
        return false;
    }
    const QEventPoint& pt = e->points().first();
    const QPoint pos = m_list->mapFromGlobal(pt.globalPosition()).toPoint();
    const Qt::KeyboardModifiers mask = m_ctrlEmu ? Qt::ControlModifier : Qt::NoModifier;
    switch (e->type()) {
    case QEvent::TouchBegin: {
        m_touch = m_contact = true;
        m_touchTimer.start(250, m_list);
        m_touchDown = m_touchLast = pos;
        Press(pos, Qt::LeftButton, false, e->modifiers() | mask, true);
        int hc = -1;
        // Remembered until the release, where a tap toggles this row.
        HitTest(pos, &m_touchRow, &hc);
        break;
    }
    case QEvent::TouchUpdate:
        m_touchTime = QDateTime::currentMSecsSinceEpoch();
        // A moving contact holds the touch as a held button would.
        if (m_contact && !m_touch) {
            m_touch = true;
            m_touchTimer.start(250, m_list);
        }
        if (m_touch) {
            const int dx = pos.x() - m_touchLast.x();
            const int dy = pos.y() - m_touchLast.y();
            if (dx != 0) {
                const double a = Ortho::Round2Pai(Ortho::GetAngle(dx, dy));
                auto within = [a](double lo, double hi) {
                    return Ortho::CmpVal(a, Ortho::DegToRad(lo)) >= 0 &&
                           Ortho::CmpVal(a, Ortho::DegToRad(hi)) <= 0;
                };
                // Steps nearer to the vertical do not scroll. m_touchLast advances only with a
                // scroll, so the sideways part of the steps left out adds up until one counts.
                if (!within(45, 135) && !within(225, 315)) {
                    ScrollHorz(-dx);
                    m_touchLast = pos;
                    // Painted at once instead of waiting for the event loop, so the content keeps
                    // up with the finger.
                    m_list->repaint();
                }
            }
        }
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        m_touch = m_contact = false;
        m_touchTimer.stop();
        m_touchTime = QDateTime::currentMSecsSinceEpoch();
        const double moved =
            Ortho::GetDistance(GPoint(m_touchDown.x(), m_touchDown.y()), GPoint(pos.x(), pos.y()));
        // Only a contact that ends within about 20 pixels of its start is a tap; a longer way was
        // a scroll, and a cancelled touch selects nothing.
        if (e->type() == QEvent::TouchEnd && (m_ctrlEmu || m_single) && m_touchRow >= 0 &&
            Ortho::CmpVal(20, moved) > 0) {
            const int r = m_touchRow;
            if (m_sel[static_cast<size_t>(r)]) {
                DeselectRow(r);
            } else {
                SelectRow(r, true);
            }
        }
        Release(pos);
        m_touchRow = -1;
        break;
    }
    default:
        break;
    }
    e->accept();
    return true;
}

// ---------------------------------------------------------------- tooltips

bool CTabulaWnd::ToolTip(QEvent* e)
{
    auto* he = static_cast<QHelpEvent*>(e);
    int r = -1, c = -1;
    std::wstring text;
    if (m_event && HitTest(he->pos(), &r, &c) && c >= 0 && m_event->GetCellText(m_ctrl, r, c, text)) {
        const QString t = QString::fromStdWString(text);
        const QRect cell = CellRect(r, c);
        // The tip appears only when the text does not fit. The 6 pixels are the margins of 3 on
        // each side that DrawRow leaves: in a cell of 80 it appears from a text width of 74.
        if (QFontMetrics(m_font).horizontalAdvance(t) >= cell.width() - 6) {
            QToolTip::showText(he->globalPos(), t, m_list, cell);
            return true;
        }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
}

// ---------------------------------------------------------------- clipboard and rows

void CTabulaWnd::Copy()
{
    if (!m_event)
        return;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    // Cleared before the rows are gathered, so copying without a selected row leaves the clipboard
    // empty.
    cb->clear();
    std::wstring out;
    const int n = ColumnCount();
    for (int r = 0; r < m_count; ++r) {
        if (!m_sel[static_cast<size_t>(r)])
            continue;
        for (int j = 0; j < n; ++j) {
            std::wstring s;
            if (m_event->GetCellText(m_ctrl, r, j, s)) {
                // Tabs go between the cells and a line break after each row, the form Paste reads:
                // cells "a" and "b" give a, tab, b, CR, LF.
                if (j > 0)
                    out += L'\t';
                out += s;
            }
        }
        out += L"\r\n";
    }
    if (!out.empty())
        cb->setText(QString::fromStdWString(out));
}

void CTabulaWnd::Paste()
{
    if (!m_event)
        return;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    QString text = cb->text();
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    const int n = ColumnCount();
    if (text.isEmpty() || n <= 0)
        return;
    const std::wstring t = text.toStdWString();
    const size_t len = t.size();
    size_t pos = 0;
    // Each line of text becomes a new row, inserted from the current row on, or at the top if
    // there is none. With two columns and current row 3, two lines of two cells fill the new rows
    // 3 and 4, and the old row 3 moves to 5.
    int row = m_curRow >= 0 ? m_curRow : 0;
    while (pos < len) {
        // The row is inserted before its cells are written. If the owner refuses it, pasting stops
        // and the rows already inserted stay.
        if (!Insert(row))
            break;
        bool lineEnd = false;
        for (int j = 0; j < n && !lineEnd && pos < len; ++j) {
            std::wstring cell;
            while (pos < len && t[pos] != L'\t' && t[pos] != L'\r')
                cell += t[pos++];
            if (pos < len && t[pos] == L'\t') {
                ++pos;
                if (pos < len && t[pos] == L'\n') {
                    ++pos;
                    lineEnd = true;
                }
            } else if (pos < len && t[pos] == L'\r') {
                ++pos;
                if (pos < len && t[pos] == L'\n')
                    ++pos;
                lineEnd = true;
            }
            std::wstring old;
            // Only a cell that the owner can supply and whose text differs is written, which
            // spares needless edit calls.
            if (m_event->GetCellText(m_ctrl, row, j, old) && old != cell)
                m_event->SetCellText(m_ctrl, row, j, cell);
        }
        ++row;
    }
}

bool CTabulaWnd::Insert(int row)
{
    if (m_event) {
        if (!(m_event->CanAddRow(m_ctrl, row + 1) && m_event->CanInsertRow(m_ctrl, row)))
            return false;
    }
    const int n = m_count;
    if (m_event && !m_event->InsertRow(m_ctrl, row))
        return false;
    const bool wasVisible = EditorVisible();
    HideEditor();
    // An owner may call SetCount itself while inserting. Only if the count is still the old one
    // does the grid raise it, so the row is not counted twice.
    if (m_count == n)
        SetCount(n + 1);
    RedrawRows(row, LastVisibleRow());
    // The current row number has not changed but may now belong to other data, so the editor is
    // loaded again.
    if (wasVisible)
        ShowEditor();
    return true;
}

bool CTabulaWnd::Delete(int row)
{
    if (row < 0 || row >= m_count)
        return false;
    if (m_event && !m_event->CanDeleteRow(m_ctrl, row))
        return false;
    const int n = m_count;
    if (m_event && !m_event->DeleteRow(m_ctrl, row))
        return false;
    const bool wasVisible = EditorVisible();
    HideEditor();
    if (n > 1 && row == n - 1)
        MoveUp();
    // As in Insert, the count is lowered here only if the owner left it alone.
    if (m_count == n)
        SetCount(n - 1);
    RedrawRows(row, LastVisibleRow());
    if (n > 1 && wasVisible)
        ShowEditor();
    return true;
}

bool CTabulaWnd::Append()
{
    const int n = m_count;
    if (m_event && !(m_event->CanAddRow(m_ctrl, n) && m_event->AddRow(m_ctrl, n)))
        return false;
    if (m_count == n)
        SetCount(n + 1);
    RedrawRow(n);
    return true;
}

// ---------------------------------------------------------------- commands

void CTabulaWnd::DoCommand(unsigned id)
{
    // The owner gets each command first; the built-in action runs only if it returns false. The
    // button states are refreshed in either case.
    if (!(m_event && m_event->OnCommand(m_ctrl, id)))
        RunCommand(id);
    UpdateCommands();
}

void CTabulaWnd::RunCommand(unsigned id)
{
    TabulaPos p;
    switch (id) {
    case TABULA_CMD_PAGEDOWN:
        PageDown(true);
        break;
    case TABULA_CMD_PAGEUP:
        PageUp(true);
        break;
    case TABULA_CMD_LAST:
        // MakeCurrent does not save an open edit, so it is committed here first.
        Commit();
        if (SearchForward(m_count - 1, 0, false, &p))
            MakeCurrent(p.row, p.column, true);
        break;
    case TABULA_CMD_FIRST:
        Commit();
        if (SearchForward(0, 0, false, &p))
            MakeCurrent(p.row, p.column, true);
        break;
    case TABULA_CMD_INSERT:
        if (m_curRow >= 0) {
            const int row = m_curRow;
            Insert(row);
            DeselectAll();
            SelectRow(row, true);
        }
        break;
    case TABULA_CMD_DELETE: {
        // Deleting works as a cut: the rows go to the clipboard before they are removed.
        Copy();
        // Collected beforehand, because the selection flags change while rows are deleted. Each
        // deletion moves the later rows up by one: for rows 2, 5 and 7 the calls are Delete(2),
        // Delete(4) and Delete(5). A refused row is not counted, so the others still match.
        std::vector<int> rows;
        for (int r = 0; r < m_count; ++r)
            if (m_sel[static_cast<size_t>(r)])
                rows.push_back(r);
        int deleted = 0;
        for (int r : rows)
            if (Delete(r - deleted))
                ++deleted;
        DeselectAll();
        if (m_curRow >= 0)
            SelectRow(m_curRow, true);
        break;
    }
    case TABULA_CMD_COPY:
        Copy();
        break;
    case TABULA_CMD_PASTE:
        Paste();
        break;
    default:
        break;
    }
}

void CTabulaWnd::UpdateCommands()
{
    if (!m_toolbar)
        return;
    for (QAction* a : m_toolbar->actions()) {
        if (a->isSeparator())
            continue;
        const unsigned id = a->data().toUInt();
        TabulaCmdUI ui(id);
        // If the owner returns false, its state object is ignored and the grid's own commands are
        // enabled.
        if (m_event && m_event->OnUpdateCommand(m_ctrl, &ui)) {
            a->setEnabled(ui.IsEnabled());
        } else {
            a->setEnabled(id >= TABULA_CMD_PAGEDOWN && id <= TABULA_CMD_PASTE);
        }
    }
}

// ---------------------------------------------------------------- drawing

void CTabulaWnd::Paint(QPainter& p)
{
    const QRect area = RowArea();
    p.fillRect(m_list->rect(), kListBack);
    // Half-scrolled content must not paint over the header or the scroll bars.
    p.setClipRect(area);
    p.setFont(m_font);
    // One more row than fits is included, so that a row cut off at the bottom is drawn too; the
    // clipping trims it.
    const int last = std::min(m_count - 1, m_top + area.height() / std::max(1, RowHeight()) + 1);
    for (int r = m_top; r <= last; ++r)
        DrawRow(p, r);
    // Grid lines.
    if (m_count > 0 && ColumnCount() > 0) {
        p.setPen(QColor(200, 200, 200));
        const int bottom = std::min(area.bottom(), RowRect(last).bottom());
        for (int r = m_top; r <= last; ++r) {
            const QRect rr = RowRect(r);
            p.drawLine(rr.left(), rr.bottom(), rr.right(), rr.bottom());
        }
        // The lines come after the rows, whose background would otherwise cover them. Each is
        // drawn on the last pixel of its column, starting from the scrolled left edge.
        int x = -m_hoff;
        for (int c = 0; c < ColumnCount(); ++c) {
            x += m_header->sectionSize(c);
            p.drawLine(x - 1, area.top(), x - 1, bottom);
        }
    }
}

// Draws a row from back to front: row background, then for each cell its background and text. The
// owner can replace the whole row, a single cell or just the colours, and is asked in that order.
void CTabulaWnd::DrawRow(QPainter& p, int row)
{
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    // Undoes changes the owner made to the painter, also on the early return after it drew the row
    // itself.
    struct Restore
    {
        QPainter& p;
        ~Restore() { p.restore(); }
    } restore{p};
    const bool selected = row >= 0 && row < m_count && m_sel[static_cast<size_t>(row)];
    const QRect rr = RowRect(row);
    if (m_event && m_event->DrawRow(m_ctrl, row, &p, rr, selected))
        return;
    QColor back;
    if (!(m_event && m_event->GetRowColor(m_ctrl, row, selected, back)))
        back = selected ? m_list->palette().color(QPalette::Active, QPalette::Highlight)
                        : m_list->palette().color(QPalette::Active, QPalette::Base);
    p.fillRect(rr, back);
    const int n = ColumnCount();
    for (int c = 0; c < n; ++c) {
        const QRect cell = CellRect(row, c);
        // The current cell is drawn without the selected state, on white, or on
        // RGB(222, 222, 255) while its row has the focus.
        const bool current = row == m_curRow && c == m_curCol;
        const bool sel = selected && !current;
        if (m_event && m_event->DrawCell(m_ctrl, row, c, &p, cell, sel))
            continue;
        QColor textColour;
        // A skipped column keeps its grey unless its row is selected; the owner's cell colours are
        // not asked for then.
        if (!sel && IsSkipped(c)) {
            p.fillRect(cell, kSkipBack);
            textColour = Qt::black;
        } else {
            if (sel) {
                textColour = Qt::white;
            } else {
                textColour = Qt::black;
                TabulaCellColor colours;
                if (m_event && m_event->GetCellColor(m_ctrl, row, c, colours)) {
                    p.fillRect(cell, colours.bkColor);
                    textColour = colours.textColor;
                } else if (current) {
                    p.fillRect(cell, row == m_focusRow ? kCurrentBack : QColor(Qt::white));
                }
            }
            QColor colour;
            // Asked last, so these colours win over the ones chosen above, on selected cells as
            // well.
            if (m_event && m_event->GetCellTextColor(m_ctrl, row, c, sel, colour))
                textColour = colour;
            if (m_event && m_event->GetCellBkColor(m_ctrl, row, c, sel, colour))
                p.fillRect(cell, colour);
        }
        std::wstring text;
        if (m_event && m_event->GetCellText(m_ctrl, row, c, text)) {
            p.setPen(textColour);
            const int align = m_model->Columns()[static_cast<size_t>(c)].align;
            p.drawText(cell.adjusted(3, 0, -3, 0), AlignOf(align) | Qt::TextSingleLine,
                       QString::fromStdWString(text));
        }
    }
}
