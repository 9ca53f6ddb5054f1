#pragma once
// The application object of the view framework (one per process).

#include <QtGlobal>

class QEvent;
class QObject;
class QWidget;
class VistaCommand;
class VistaCommandParam;
class VistaDocItem;
class VistaViewItem;
class VistaGeneralViewItem;
class Vista_Data;

class Vista
{
public:
    // Every view created by the framework carries this group id.
    static constexpr int ViewGroupID = 20130222;

    // Becomes the singleton.
    Vista();
    // Ends running commands, clears the singleton, frees the loaded modules.
    virtual ~Vista();
    Vista(const Vista&) = delete;
    Vista& operator=(const Vista&) = delete;

    static Vista* GetApp();

    // Called by the host from its event pre-translation (an application event filter):
    // a wheel event goes to the widget under the cursor instead of receiver; 1 = consumed.
    virtual int PreTranslateMessage(QObject* receiver, QEvent* event);
    // Main-window events: a close ends the sub command and then the main command. Returns 0.
    virtual int OnWndMsg(QEvent* event, qintptr* result);
    virtual void OnBeginCommand(VistaCommand* command, bool sub);
    virtual void OnEndCommand(VistaCommand* command, bool sub);

    int GetDocCount() const;
    VistaDocItem* GetDocItem(int index) const;
    void AddDocItem(VistaDocItem* doc);
    void RemoveDocItem(VistaDocItem* doc);

    VistaViewItem* GetActiveViewItem() const;
    VistaGeneralViewItem* GetActiveGeneralViewItem() const;
    void OnActivateView(int activate, QWidget* activated, QWidget* deactivated);
    void OnActivateGeneralView(int activate, QWidget* activated, QWidget* deactivated);

    // module: a plain module name or path given by the application; entry: the exported
    // function's name. Null when the module or entry is missing or no command is returned.
    VistaCommand* RunCommand(const wchar_t* module, const wchar_t* entry, const VistaCommandParam* param);
    // Only while a main command runs.
    VistaCommand* RunSubCommand(const wchar_t* module, const wchar_t* entry, const VistaCommandParam* param);
    VistaCommand* GetCommand() const;
    VistaCommand* GetSubCommand() const;
    // Ends the sub command if there is one, else the main command.
    void ExitCommand();
    // Forgets the main or sub command if it is the given one.
    void OnCommandFinal(VistaCommand* command, bool sub);

    // Number of modules loaded so far.
    int GetModuleCount() const;

private:
    friend class Vista_Data;
    Vista_Data* d;
};
