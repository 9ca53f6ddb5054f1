#pragma once
// A small ribbon: application menu button, one row of tabs, panels of large and small buttons,
// tooltips with a title and a description, and enable/check rules asked for by an update pass.

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QHBoxLayout;
class QGridLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class RibbonBar;

// The state an update pass asks for one command.
struct RibbonCmdUI
{
    unsigned id = 0;
    bool enabled = false;
    bool checked = false;
    bool checkable = false; // the rule has a check state
    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on)
    {
        checked = on;
        checkable = true;
    }
};

class RibbonButton : public QToolButton
{
    Q_OBJECT
public:
    RibbonButton(unsigned id, const std::wstring& text, bool large, QWidget* parent = nullptr);

    unsigned GetID() const { return m_id; }
    bool IsLarge() const { return m_large; }

    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    void SetKeys(const std::wstring& keys) { m_keys = keys; }
    const std::wstring& GetKeys() const { return m_keys; }
    void SetToolTip(const std::wstring& title, const std::wstring& description);
    const std::wstring& GetToolTipTitle() const { return m_tipTitle; }
    const std::wstring& GetDescription() const { return m_tipDescription; }
    void SetIconName(const QString& name);

private:
    unsigned m_id;
    bool m_large;
    std::wstring m_keys;
    std::wstring m_tipTitle;
    std::wstring m_tipDescription;
};

class RibbonPanel : public QWidget
{
    Q_OBJECT
public:
    RibbonPanel(RibbonBar* bar, const std::wstring& name, QWidget* parent);
    const std::wstring& GetName() const { return m_name; }

    RibbonButton* AddLargeButton(unsigned id, const std::wstring& text, const QString& icon = {});
    // Small buttons stack three to a column.
    RibbonButton* AddSmallButton(unsigned id, const std::wstring& text, const QString& icon = {});
    // Starts a new column for the next small button.
    void AddColumnBreak();

private:
    RibbonBar* m_bar;
    std::wstring m_name;
    QHBoxLayout* m_columns;
    QGridLayout* m_smallGrid = nullptr;
    int m_smallCount = 0;
};

class RibbonCategory : public QWidget
{
    Q_OBJECT
public:
    RibbonCategory(RibbonBar* bar, const std::wstring& name, QWidget* parent);
    const std::wstring& GetName() const { return m_name; }
    RibbonPanel* AddPanel(const std::wstring& name);
    const std::vector<RibbonPanel*>& GetPanels() const { return m_panels; }

private:
    RibbonBar* m_bar;
    std::wstring m_name;
    QHBoxLayout* m_layout;
    std::vector<RibbonPanel*> m_panels;
};

class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    using CommandHandler = std::function<void(unsigned id)>;
    using UpdateHandler = std::function<void(RibbonCmdUI& ui)>;

    explicit RibbonBar(QWidget* parent = nullptr);

    // The application menu.
    QToolButton* GetApplicationButton() const { return m_appButton; }
    QMenu* GetApplicationMenu() const { return m_appMenu; }
    QAction* AddApplicationMenuItem(unsigned id, const std::wstring& text);
    // The same, placed before `before` (an item or separator of the menu).
    QAction* InsertApplicationMenuItem(QAction* before, unsigned id, const std::wstring& text);
    void RemoveApplicationMenuItem(unsigned id);
    QAction* AddApplicationMenuSeparator();

    // `keys`: the tab's key tip.
    RibbonCategory* AddCategory(const std::wstring& name, const std::wstring& keys = L"");
    RibbonCategory* GetCategory(int index) const;
    int GetCategoryCount() const { return static_cast<int>(m_categories.size()); }
    // A button at the right end of the tab row.
    RibbonButton* AddToTabs(unsigned id, const std::wstring& text);

    RibbonButton* FindByID(unsigned id) const;
    QAction* FindMenuItem(unsigned id) const;
    std::vector<RibbonButton*> GetButtons() const { return m_buttons; }

    // Tooltip of a command, also for commands without an element; elements pick it up.
    void SetToolTip(unsigned id, const std::wstring& title, const std::wstring& description);
    std::wstring GetToolTipTitle(unsigned id) const;
    std::wstring GetToolTipDescription(unsigned id) const;

    // Key tips: Alt pressed and released alone shows the tips of the application button and
    // the tabs; typing a tip's letters opens the menu, or goes on to the tips of that tab's
    // buttons, and a button's tip runs its command. Esc, a click or an unknown key ends it.
    void SetApplicationKeys(const std::wstring& keys) { m_appKeys = keys; }
    const std::wstring& GetApplicationKeys() const { return m_appKeys; }
    bool IsKeyTipMode() const { return m_keyTipLevel >= 0; }
    // The tips shown now (empty outside the key-tip mode).
    std::vector<std::wstring> GetShownKeyTips() const;

    void SetCommandHandler(CommandHandler handler) { m_command = std::move(handler); }
    void SetUpdateHandler(UpdateHandler handler) { m_update = std::move(handler); }

    // Runs the command as a click would, then an update pass.
    void ExecuteCommand(unsigned id);

    Q_INVOKABLE void EnablePrintPreview(bool enable) { m_printPreview = enable; }
    bool IsPrintPreviewEnabled() const { return m_printPreview; }

public slots:
    // Asks the update handler for every element and applies enable and check states.
    void UpdateCommandUI();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RibbonPanel;
    void registerButton(RibbonButton* button);
    void scheduleUpdate();
    bool keyTipEvent(QObject* watched, QEvent* event);
    void enterKeyTips(int level);
    void leaveKeyTips();
    void typeKeyTip(QChar letter);
    struct KeyTip
    {
        std::wstring keys;
        QWidget* element;
        int category; // the tab to open, or -1
        unsigned id;  // the command to run, or 0
    };
    std::vector<KeyTip> keyTipsOf(int level) const;
    static QString tooltipHtml(const std::wstring& title, const std::wstring& description);

    QToolButton* m_appButton;
    QMenu* m_appMenu;
    QHBoxLayout* m_tabRow;
    QStackedWidget* m_pages;
    std::vector<QToolButton*> m_tabs;
    std::vector<RibbonCategory*> m_categories;
    std::vector<RibbonButton*> m_buttons;
    std::map<unsigned, QAction*> m_menuItems;
    std::map<unsigned, std::pair<std::wstring, std::wstring>> m_tips;
    CommandHandler m_command;
    UpdateHandler m_update;
    bool m_printPreview = true;
    bool m_updatePending = false;
    std::vector<std::wstring> m_tabKeys;
    std::wstring m_appKeys;
    int m_keyTipLevel = -1; // -1 off, 0 application button and tabs, 1 + n the buttons of tab n
    std::wstring m_keyTyped;
    bool m_altAlone = false;
    const QEvent* m_lastKeyEvent = nullptr;
    int m_lastKeyType = 0;
    std::vector<QLabel*> m_keyTipLabels;
};
