#pragma once
// One document of the host application.

class QObject;
class Vista;
class VistaViewItem;
class VistaGeneralViewItem;
class VistaDocItem_Data;

class VistaDocItem
{
public:
    VistaDocItem();
    // Clears its view items' document pointers and leaves the application.
    virtual ~VistaDocItem();
    VistaDocItem(const VistaDocItem&) = delete;
    VistaDocItem& operator=(const VistaDocItem&) = delete;

    // Stores both and appends itself to the application's document items.
    void Init(Vista* app, QObject* doc);
    Vista* GetApp() const;
    QObject* GetMFCDocument() const;

    int GetViewCount() const;
    VistaViewItem* GetViewItem(int index) const;
    void AddViewItem(VistaViewItem* item);
    void RemoveViewItem(VistaViewItem* item);
    int GetGeneralViewCount() const;
    VistaGeneralViewItem* GetGeneralViewItem(int index) const;
    void AddGeneralViewItem(VistaGeneralViewItem* item);
    void RemoveGeneralViewItem(VistaGeneralViewItem* item);

    void UpdateAllViews();
    void UpdateAllGeneralViews();
    void InvalidateAllGeneralViews();

private:
    friend class VistaViewItem;
    friend class VistaGeneralViewItem;
    VistaDocItem_Data* d;
};
