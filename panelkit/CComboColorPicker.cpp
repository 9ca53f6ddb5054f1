/*
 * Shows a palette as a combo box of colour swatches. SetPalette stores the colours twice, in
 * m_palette and as item data under kColorRole: the delegate paints the open list from the item
 * data, while the closed box and GetSelectedColor read m_palette by the current index. Both must
 * therefore keep the same order and length, so items should change only through SetPalette. User
 * choices and focus loss pass through virtual hooks whose base versions emit the signals.
 */
#include "CComboColorPicker.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

constexpr int kItemHeight = 18;
constexpr int kColorRole = Qt::UserRole + 1;

void DrawSwatch(QPainter* p, const QRect& itemRect, const QColor& colour)
{
    // The margin of two pixels on each side leaves nothing of a rectangle four pixels wide or
    // high, and then no swatch is drawn.
    const QRect r = itemRect.adjusted(2, 2, -2, -2);
    if (!r.isValid())
        return;
    p->fillRect(r, colour);
    p->setPen(Qt::black);
    p->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay on the fill.
    p->drawRect(r.adjusted(0, 0, -1, -1));
}

class SwatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, option.palette.highlight());
        else
            p->fillRect(option.rect, option.palette.base());
        DrawSwatch(p, option.rect, index.data(kColorRole).value<QColor>());
        if (option.state & QStyle::State_HasFocus) {
            QPen pen(Qt::black, 1, Qt::DotLine);
            p->setPen(pen);
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kItemHeight);
    }
};

} // namespace

CComboColorPicker::CComboColorPicker(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new SwatchDelegate(this));
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // activated comes only from a user's choice, so SetCurSel does not reach OnSelChange.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelChange(); });
}

CComboColorPicker::~CComboColorPicker() = default;

bool CComboColorPicker::Create(QWidget* parent, unsigned id)
{
    if (!parent)
        return false;
    hide();
    setParent(parent);
    m_id = id;
    hide();
    return true;
}

void CComboColorPicker::SetPalette(const std::vector<QColor>& colours)
{
    m_palette = colours;
    // Refilling moves the current index several times; listeners must not see those passing
    // values.
    blockSignals(true);
    clear();
    for (const QColor& c : m_palette) {
        addItem(QString());
        setItemData(count() - 1, c, kColorRole);
        setItemData(count() - 1, c.name(), Qt::ToolTipRole);
    }
    // Adding to an empty combo box selects its first entry, so the selection has to be cleared
    // after the loop.
    setCurrentIndex(-1);
    blockSignals(false);
    update();
}

void CComboColorPicker::SetPaletteRef(const std::vector<unsigned>& colours)
{
    std::vector<QColor> q;
    q.reserve(colours.size());
    for (unsigned c : colours)
        q.push_back(FromColorRef(c));
    SetPalette(q);
}

int CComboColorPicker::SetCurSel(int index)
{
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        return -1;
    }
    setCurrentIndex(index);
    return index;
}

int CComboColorPicker::GetCurSel() const { return currentIndex(); }

// Black can also be a palette entry; use GetCurSel to tell it from no selection.
QColor CComboColorPicker::GetSelectedColor() const
{
    const int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(m_palette.size()))
        return QColor(0, 0, 0);
    return m_palette[static_cast<size_t>(i)];
}

unsigned CComboColorPicker::GetSelectedColorRef() const { return ToColorRef(GetSelectedColor()); }

QColor CComboColorPicker::FromColorRef(unsigned ref)
{
    // Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

unsigned CComboColorPicker::ToColorRef(const QColor& c)
{
    return static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
           (static_cast<unsigned>(c.blue()) << 16);
}

// An override that does not call this version suppresses the selectionChanged signal.
void CComboColorPicker::OnSelChange() { Q_EMIT selectionChanged(currentIndex()); }

void CComboColorPicker::OnKillFocus() { Q_EMIT focusLost(); }

void CComboColorPicker::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list takes the focus with the popup reason, while the user is still
    // choosing.
    if (event->reason() != Qt::PopupFocusReason)
        OnKillFocus();
}

void CComboColorPicker::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawSwatch(&p, field, GetSelectedColor());
}
