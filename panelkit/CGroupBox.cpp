/*
 * Paints a group box with optional colours of its own. paintEvent takes one of three routes: all
 * standard drawing when neither colour is valid, the style with a changed text colour when only
 * the title has one, or a hand-drawn frame with the style adding the rest.
 */
#include "CGroupBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

CGroupBox::CGroupBox(QWidget* parent) : QGroupBox(parent) {}

CGroupBox::CGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

CGroupBox::~CGroupBox() = default;

void CGroupBox::SetFrameColor(const QColor& colour)
{
    m_frame = colour;
    update();
}

void CGroupBox::SetTitleColor(const QColor& colour)
{
    m_title = colour;
    update();
}

void CGroupBox::EnableContents(bool enable)
{
    // Direct children are enough, since Qt disables deeper widgets along with their parent.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(enable);
}

void CGroupBox::paintEvent(QPaintEvent* event)
{
    if (!m_frame.isValid() && !m_title.isValid()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    if (m_title.isValid())
        opt.textColor = m_title;
    if (!m_frame.isValid()) {
        p.drawComplexControl(QStyle::CC_GroupBox, opt);
        return;
    }
    // The style draws the title (and check box); the frame is ours, broken behind the title.
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this);
    QRect label = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, this);
    // A checkable box needs its gap to cover the check box as well as the text.
    if (opt.subControls & QStyle::SC_GroupBoxCheckBox)
        label = label.united(
            style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, this));
    p.save();
    // Cutting the title area, two pixels wider on each side, out of the clip keeps the frame line
    // from running through the text.
    if (!title().isEmpty() || isCheckable())
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(label.adjusted(-2, 0, 2, 0))));
    p.setPen(QPen(m_frame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.restore();
    // The style would otherwise draw its own frame over the coloured one.
    opt.subControls &= ~QStyle::SC_GroupBoxFrame;
    p.drawComplexControl(QStyle::CC_GroupBox, opt);
}
