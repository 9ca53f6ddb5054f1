/*
 * Builds a ribbon from a tab row, an application menu and a stack of category pages, and sends
 * commands down one path: a click, a menu item or a key tip leads to ExecuteCommand, which calls
 * the command handler and then UpdateCommandUI. That asks the update handler for the state of the
 * registered buttons and menu items. A filter on the whole application drives the key tips and
 * schedules the same refresh after other input. Tooltips are kept by command id, so they may be
 * set before or after the buttons exist.
 */
#include "RibbonBar.h"

#include "RibbonIcons.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
} // namespace

// ---------------------------------------------------------------------------------------------

RibbonButton::RibbonButton(unsigned id, const std::wstring& text, bool large, QWidget* parent)
    : QToolButton(parent), m_id(id), m_large(large)
{
    setObjectName(QStringLiteral("ribbon-%1").arg(id));
    setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    if (large) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(kLargeIcon, kLargeIcon));
        setMinimumSize(64, 66);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(kSmallIcon, kSmallIcon));
        setMinimumHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    SetText(text);
}

void RibbonButton::SetText(const std::wstring& text) { setText(QString::fromStdWString(text)); }

std::wstring RibbonButton::GetText() const { return text().toStdWString(); }

void RibbonButton::SetToolTip(const std::wstring& title, const std::wstring& description)
{
    m_tipTitle = title;
    m_tipDescription = description;
    QString html;
    if (!title.empty())
        html = QStringLiteral("<b>%1</b>").arg(QString::fromStdWString(title).toHtmlEscaped());
    if (!description.empty()) {
        // Escaping comes first; done after the next step, it would turn the inserted line break
        // tags into visible text.
        QString d = QString::fromStdWString(description).toHtmlEscaped();
        d.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += (html.isEmpty() ? QString() : QStringLiteral("<br>")) + d;
    }
    setToolTip(html);
    // The description also shows in the status bar while the pointer rests on the button.
    setStatusTip(QString::fromStdWString(description).replace(QLatin1Char('\n'), QString()));
}

void RibbonButton::SetIconName(const QString& name)
{
    // An empty name leaves the button's icon as it is.
    if (!name.isEmpty())
        setIcon(RibbonIcons::Make(name, m_large ? kLargeIcon : kSmallIcon));
}

// ---------------------------------------------------------------------------------------------

RibbonPanel::RibbonPanel(RibbonBar* bar, const std::wstring& name, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_name(name)
{
    setObjectName(QStringLiteral("ribbonPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 3, 4, 1);
    outer->setSpacing(1);
    m_columns = new QHBoxLayout;
    m_columns->setSpacing(2);
    outer->addLayout(m_columns, 1);
    auto* caption = new QLabel(QString::fromStdWString(name), this);
    caption->setObjectName(QStringLiteral("ribbonPanelCaption"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(caption);
}

// A large button fills a column of its own and ends the current grid of small ones, so the next
// small button starts a new grid to its right.
RibbonButton* RibbonPanel::AddLargeButton(unsigned id, const std::wstring& text, const QString& icon)
{
    auto* b = new RibbonButton(id, text, true, this);
    b->SetIconName(icon);
    m_columns->addWidget(b);
    m_smallGrid = nullptr;
    m_smallCount = 0;
    m_bar->registerButton(b);
    return b;
}

RibbonButton* RibbonPanel::AddSmallButton(unsigned id, const std::wstring& text, const QString& icon)
{
    if (!m_smallGrid) {
        m_smallGrid = new QGridLayout;
        m_smallGrid->setSpacing(1);
        m_smallGrid->setContentsMargins(0, 0, 0, 0);
        m_columns->addLayout(m_smallGrid);
        m_smallCount = 0;
    }
    auto* b = new RibbonButton(id, text, false, this);
    b->SetIconName(icon);
    // Small buttons run downwards, three to a column: the fifth one has count 4, so it goes to row
    // 4 % 3 = 1 and column 4 / 3 = 1, the middle of the second column.
    m_smallGrid->addWidget(b, m_smallCount % 3, m_smallCount / 3);
    ++m_smallCount;
    m_bar->registerButton(b);
    return b;
}

// Only forgets the current grid, which stays in the panel's layout; the next small button opens a
// new grid beside it.
void RibbonPanel::AddColumnBreak()
{
    m_smallGrid = nullptr;
    m_smallCount = 0;
}

// ---------------------------------------------------------------------------------------------

RibbonCategory::RibbonCategory(RibbonBar* bar, const std::wstring& name, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_name(name)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    // This stretch stays the last item and pushes the panels to the left.
    m_layout->addStretch(1);
}

RibbonPanel* RibbonCategory::AddPanel(const std::wstring& name)
{
    auto* panel = new RibbonPanel(m_bar, name, this);
    // Inserts just before the closing stretch: with two panels the count is 3, so the third panel
    // goes in at index 2.
    m_layout->insertWidget(m_layout->count() - 1, panel);
    m_panels.push_back(panel);
    return panel;
}

// ---------------------------------------------------------------------------------------------

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ribbonBar"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#ribbonBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #4a4d52, stop:1 #2f3236); }"
        "#ribbonTabRow QToolButton { color: #e8e8e8; padding: 2px 10px; border: 1px solid transparent; }"
        "#ribbonTabRow QToolButton:checked { background: #dfe3e8; color: #1e1e1e; border: 1px solid #8a8f96;"
        "  border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px; }"
        "#ribbonTabRow QToolButton:hover:!checked { background: #5b5f66; }"
        "#ribbonAppButton { background: qradialgradient(cx:0.5,cy:0.4,radius:0.7, stop:0 #f7c66b, stop:1 "
        "#c8781c);"
        "  border: 1px solid #6b3f0a; border-radius: 13px; color: #1e1e1e; font-weight: bold; padding: 3px "
        "10px; }"
        "#ribbonAppButton::menu-indicator { image: none; }"
        "QStackedWidget#ribbonPages { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #eef1f4,"
        "  stop:1 #d3d8de); border: 1px solid #8a8f96; }"
        "#ribbonPanel { border-right: 1px solid #a9afb6; }"
        "#ribbonPanelCaption { color: #404040; background: #c6ccd3; padding: 1px 6px; }"
        "RibbonButton { color: #1e1e1e; padding: 1px 3px; }"
        "RibbonButton:hover { background: #ffe8a6; border: 1px solid #d9b44a; border-radius: 2px; }"
        "RibbonButton:checked { background: #ffd27a; border: 1px solid #c8961e; border-radius: 2px; }"
        "RibbonButton:disabled { color: #8d8d8d; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);

    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("ribbonTabRow"));
    m_tabRow = new QHBoxLayout(tabRow);
    m_tabRow->setContentsMargins(2, 0, 2, 0);
    m_tabRow->setSpacing(2);

    m_appButton = new QToolButton(tabRow);
    m_appButton->setObjectName(QStringLiteral("ribbonAppButton"));
    m_appButton->setText(QStringLiteral("ファイル"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setFocusPolicy(Qt::NoFocus);
    m_appMenu = new QMenu(m_appButton);
    m_appMenu->setToolTipsVisible(true);
    m_appButton->setMenu(m_appMenu);
    // The menu's items are brought up to date just before they are seen.
    connect(m_appMenu, &QMenu::aboutToShow, this, &RibbonBar::UpdateCommandUI);
    // The row starts as button, spacing, stretch, at positions 0, 1 and 2. AddCategory counts on
    // the first two, and AddToTabs on the stretch that follows the tabs.
    m_tabRow->addWidget(m_appButton);
    m_tabRow->addSpacing(6);
    m_tabRow->addStretch(1);
    outer->addWidget(tabRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    m_pages->setFixedHeight(96);
    outer->addWidget(m_pages);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Installed on the application, the filter sees the events of other widgets too, so Alt works
    // whichever widget has the focus.
    qApp->installEventFilter(this);
}

QAction* RibbonBar::AddApplicationMenuItem(unsigned id, const std::wstring& text)
{
    // With no action to stand before, the item is appended at the end.
    return InsertApplicationMenuItem(nullptr, id, text);
}

void RibbonBar::RemoveApplicationMenuItem(unsigned id)
{
    auto it = m_menuItems.find(id);
    if (it == m_menuItems.end())
        return;
    m_appMenu->removeAction(it->second);
    // Deleted later because the removal may come from a command that this very action has
    // triggered and whose signal is still being delivered.
    it->second->deleteLater();
    m_menuItems.erase(it);
}

// The map holds one action per id. An id in use has to be removed before it is inserted again, or
// the earlier item stays in the menu but gets no more state or tooltip changes.
QAction* RibbonBar::InsertApplicationMenuItem(QAction* before, unsigned id, const std::wstring& text)
{
    auto* action = new QAction(QString::fromStdWString(text), m_appMenu);
    m_appMenu->insertAction(before, action);
    action->setData(id);
    action->setObjectName(QStringLiteral("menu-%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_menuItems[id] = action;
    // Picks up a tooltip that was set before the item existed.
    auto tip = m_tips.find(id);
    if (tip != m_tips.end())
        action->setToolTip(tooltipHtml(tip->second.first, tip->second.second));
    return action;
}

QAction* RibbonBar::AddApplicationMenuSeparator() { return m_appMenu->addSeparator(); }

RibbonCategory* RibbonBar::AddCategory(const std::wstring& name, const std::wstring& keys)
{
    // Keys, pages and tabs are appended together, so one index fits all three lists; the key tips
    // depend on that.
    m_tabKeys.push_back(keys);
    auto* page = new RibbonCategory(this, name, m_pages);
    m_pages->addWidget(page);
    const int index = static_cast<int>(m_categories.size());
    m_categories.push_back(page);

    auto* tab = new QToolButton;
    tab->setText(QString::fromStdWString(name));
    tab->setCheckable(true);
    // Auto-exclusive buttons work as a group when they share a parent, which the tab gets once it
    // is inserted into the row.
    tab->setAutoExclusive(true);
    tab->setFocusPolicy(Qt::NoFocus);
    // The first tab starts checked, matching the stack, which shows the first page added to it.
    tab->setChecked(index == 0);
    connect(tab, &QToolButton::clicked, this, [this, index] { m_pages->setCurrentIndex(index); });
    // Tabs stand after the application button and before the stretch.
    m_tabRow->insertWidget(2 + index, tab);
    m_tabs.push_back(tab);
    return page;
}

RibbonCategory* RibbonBar::GetCategory(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_categories.size()))
        return nullptr;
    return m_categories[index];
}

// Appended behind the stretch, the button stands at the right end of the tab row and stays visible
// whichever page is open. Being outside the pages, it also gets its key tip on the first level.
RibbonButton* RibbonBar::AddToTabs(unsigned id, const std::wstring& text)
{
    auto* b = new RibbonButton(id, text, false);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setStyleSheet(
        QStringLiteral("RibbonButton { color: #e8e8e8; } RibbonButton:hover { color: #1e1e1e; }"));
    b->SetIconName(QStringLiteral("about"));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tabRow->addWidget(b);
    registerButton(b);
    return b;
}

// Entry point for every ribbon button: connects its click to the command path, applies a tooltip
// already stored for its id and adds it to the list that updates, searches and key tips go
// through.
void RibbonBar::registerButton(RibbonButton* button)
{
    const unsigned id = button->GetID();
    connect(button, &QToolButton::clicked, this, [this, id] { ExecuteCommand(id); });
    auto tip = m_tips.find(id);
    if (tip != m_tips.end())
        button->SetToolTip(tip->second.first, tip->second.second);
    m_buttons.push_back(button);
}

// Several buttons may carry the same id; this returns the one registered first, while SetToolTip
// and UpdateCommandUI reach them all.
RibbonButton* RibbonBar::FindByID(unsigned id) const
{
    for (RibbonButton* b : m_buttons)
        if (b->GetID() == id)
            return b;
    return nullptr;
}

QAction* RibbonBar::FindMenuItem(unsigned id) const
{
    auto it = m_menuItems.find(id);
    return it == m_menuItems.end() ? nullptr : it->second;
}

// Gives menu items the same tooltip form as RibbonButton::SetToolTip: bold title, then the
// description on a new line, with either part left out when empty.
QString RibbonBar::tooltipHtml(const std::wstring& title, const std::wstring& description)
{
    QString html;
    if (!title.empty())
        html = QStringLiteral("<b>%1</b>").arg(QString::fromStdWString(title).toHtmlEscaped());
    if (!description.empty()) {
        QString d = QString::fromStdWString(description).toHtmlEscaped();
        d.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += (html.isEmpty() ? QString() : QStringLiteral("<br>")) + d;
    }
    return html;
}

void RibbonBar::SetToolTip(unsigned id, const std::wstring& title, const std::wstring& description)
{
    // Stored as well as applied, so that items created later with this id find it.
    m_tips[id] = {title, description};
    for (RibbonButton* b : m_buttons)
        if (b->GetID() == id)
            b->SetToolTip(title, description);
    if (QAction* a = FindMenuItem(id))
        a->setToolTip(tooltipHtml(title, description));
}

std::wstring RibbonBar::GetToolTipTitle(unsigned id) const
{
    auto it = m_tips.find(id);
    return it == m_tips.end() ? std::wstring() : it->second.first;
}

std::wstring RibbonBar::GetToolTipDescription(unsigned id) const
{
    auto it = m_tips.find(id);
    return it == m_tips.end() ? std::wstring() : it->second.second;
}

void RibbonBar::ExecuteCommand(unsigned id)
{
    if (m_command)
        m_command(id);
    // A command can change the state behind other commands too, so all rules are asked again, not
    // just this one's.
    UpdateCommandUI();
}

void RibbonBar::UpdateCommandUI()
{
    // Cleared before the work, so that an event arriving from now on can schedule another refresh.
    m_updatePending = false;
    auto ask = [this](unsigned id) {
        // Without an update handler the defaults of RibbonCmdUI apply.
        RibbonCmdUI ui;
        ui.id = id;
        if (m_update)
            m_update(ui);
        return ui;
    };
    for (RibbonButton* b : m_buttons) {
        const RibbonCmdUI ui = ask(b->GetID());
        b->setEnabled(ui.enabled);
        // Checkable has to be set first, since setChecked does nothing on a button that is not
        // checkable. A click flips a checkable button before its command runs, and the rule's
        // answer here puts it right. Setting the state from code emits no click, so no command is
        // run again.
        b->setCheckable(ui.checkable);
        if (ui.checkable)
            b->setChecked(ui.checked);
    }
    for (auto& [id, action] : m_menuItems) {
        const RibbonCmdUI ui = ask(id);
        action->setEnabled(ui.enabled);
        action->setCheckable(ui.checkable);
        if (ui.checkable)
            action->setChecked(ui.checked);
    }
}

// Any number of events handled before the zero timer fires lead to one refresh, which runs after
// the current event is done.
void RibbonBar::scheduleUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &RibbonBar::UpdateCommandUI);
}

// ---- key tips -------------------------------------------------------------------------------

std::vector<RibbonBar::KeyTip> RibbonBar::keyTipsOf(int level) const
{
    // Level 0 covers the application button, the tabs and the buttons outside the pages; level n
    // covers the buttons of category n - 1, so level 2 reads m_categories[1]. The level must not
    // be -1, the value for key tips being off.
    std::vector<KeyTip> tips;
    if (level == 0) {
        // A category of -1 together with id 0 marks the application button; typeKeyTip tells its
        // three cases apart by these two values.
        if (!m_appKeys.empty())
            tips.push_back({m_appKeys, m_appButton, -1, 0});
        for (size_t i = 0; i < m_tabs.size(); ++i)
            if (!m_tabKeys[i].empty())
                tips.push_back({m_tabKeys[i], m_tabs[i], static_cast<int>(i), 0});
        for (RibbonButton* b : m_buttons)
            if (!b->GetKeys().empty() && !m_pages->isAncestorOf(b))
                tips.push_back({b->GetKeys(), b, -1, b->GetID()});
    } else if (level - 1 < static_cast<int>(m_categories.size())) {
        const RibbonCategory* page = m_categories[static_cast<size_t>(level - 1)];
        for (RibbonButton* b : m_buttons)
            if (!b->GetKeys().empty() && page->isAncestorOf(b))
                tips.push_back({b->GetKeys(), b, -1, b->GetID()});
    }
    return tips;
}

std::vector<std::wstring> RibbonBar::GetShownKeyTips() const
{
    std::vector<std::wstring> shown;
    for (const QLabel* l : m_keyTipLabels)
        if (l->isVisible())
            shown.push_back(l->text().toStdWString());
    return shown;
}

void RibbonBar::enterKeyTips(int level)
{
    // Clears the labels of the level before; it also resets the level, so the new one is set
    // afterwards.
    leaveKeyTips();
    m_keyTipLevel = level;
    m_keyTyped.clear();
    for (const KeyTip& t : keyTipsOf(level)) {
        auto* label = new QLabel(QString::fromStdWString(t.keys), this);
        label->setObjectName(QStringLiteral("ribbonKeyTip"));
        label->setStyleSheet(QStringLiteral("QLabel { background: #fff7d1; color: #1e1e1e;"
                                            " border: 1px solid #7a6a2a; padding: 0px 3px; }"));
        label->adjustSize();
        // The labels are children of the bar, so the element's place is mapped into the bar's
        // coordinates. The label is centred on the element and ends one pixel below it: a button
        // at y 20 with height 66 has its bottom at 85, and a label 18 high goes to y 69 and ends
        // at 86.
        const QRect r(t.element->mapTo(this, QPoint(0, 0)), t.element->size());
        label->move(r.center().x() - label->width() / 2, r.bottom() - label->height() + 2);
        label->show();
        label->raise();
        m_keyTipLabels.push_back(label);
    }
}

void RibbonBar::leaveKeyTips()
{
    m_keyTipLevel = -1;
    m_keyTyped.clear();
    for (QLabel* l : m_keyTipLabels)
        l->deleteLater();
    // The labels themselves go later, but with the list emptied they no longer count as shown.
    m_keyTipLabels.clear();
}

// Collects letters until they spell a whole tip. With a tip "FS", typing F matches its beginning
// and keeps the mode on, and S then completes it. A whole match acts at once, so a tip that is the
// beginning of another makes the longer one unreachable.
void RibbonBar::typeKeyTip(QChar letter)
{
    // Letters are compared in upper case, so keys have to be given in capitals.
    m_keyTyped += letter.toUpper().unicode();
    const std::vector<KeyTip> tips = keyTipsOf(m_keyTipLevel);
    bool prefix = false;
    for (const KeyTip& t : tips) {
        if (t.keys == m_keyTyped) {
            if (t.category >= 0) {
                // The tab is clicked first, so that its page is the current one when the labels of
                // its buttons are placed.
                m_tabs[static_cast<size_t>(t.category)]->click();
                enterKeyTips(1 + t.category);
            } else if (t.id != 0) {
                leaveKeyTips();
                // The rules are asked afresh before the check below, so a command that has just
                // become disabled is not run.
                UpdateCommandUI();
                if (t.element->isEnabled())
                    ExecuteCommand(t.id);
            } else {
                leaveKeyTips();
                UpdateCommandUI();
                m_appMenu->popup(m_appButton->mapToGlobal(QPoint(0, m_appButton->height())));
            }
            return;
        }
        if (t.keys.compare(0, m_keyTyped.size(), m_keyTyped) == 0)
            prefix = true;
    }
    // No tip begins with what was typed, so the mode ends.
    if (!prefix)
        leaveKeyTips();
}

// Returns true when the key tips consume the event, which then reaches no widget.
bool RibbonBar::keyTipEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && IsKeyTipMode()) {
        // A mouse press ends the mode but still goes on to the widget under the pointer.
        leaveKeyTips();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Only keys of this window count, and each once (a key travels up the parents).
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window())
        return false;
    // The last event is remembered by address, only to be compared and not read again. The type is
    // compared too, because a release may be given the address its press had.
    if (event == m_lastKeyEvent && type == m_lastKeyType)
        return IsKeyTipMode();
    m_lastKeyEvent = event;
    m_lastKeyType = type;

    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return IsKeyTipMode();
    if (type == QEvent::KeyPress) {
        if (key->key() == Qt::Key_Alt) {
            // Alt counts only if no other key goes down before it is released: with Alt, F4, Alt
            // up, the F4 press clears the flag and no tips appear.
            m_altAlone = true;
            return IsKeyTipMode();
        }
        m_altAlone = false;
        if (!IsKeyTipMode())
            return false;
        if (key->key() == Qt::Key_Escape) {
            leaveKeyTips();
        } else if (!key->text().isEmpty() && key->text()[0].isLetterOrNumber()) {
            typeKeyTip(key->text()[0]);
        } else if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            // A key may come without text, for example with a modifier held. The letter is then
            // taken from the key code: Key_C is Key_A + 2, which gives C.
            typeKeyTip(QChar(static_cast<char16_t>(u'A' + (key->key() - Qt::Key_A))));
        } else {
            leaveKeyTips();
        }
        // While the tips are shown, other keys are swallowed even when they end the mode, so they
        // do not also act on the focused widget.
        return true;
    }
    // Release: Alt alone switches the key tips on or off.
    if (key->key() == Qt::Key_Alt && m_altAlone) {
        m_altAlone = false;
        if (IsKeyTipMode())
            leaveKeyTips();
        else
            enterKeyTips(0);
        return true;
    }
    // Releases are swallowed as long as the mode is on, so that widgets do not see a release
    // without its press.
    return IsKeyTipMode();
}

bool RibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    // Keys consumed by the tips skip the refresh below; typeKeyTip refreshes by itself where it
    // runs a command or opens the menu.
    if (keyTipEvent(watched, event))
        return true;
    // State can change through any input anywhere (a model point set in the view, a pane
    // closed): refresh the rules once the event has been handled.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::Hide:
    case QEvent::Show:
        // Events of the bar itself, such as its own show or hide, start no refresh.
        if (watched != this)
            scheduleUpdate();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
