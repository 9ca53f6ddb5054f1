#pragma once
// The one view of the viewer: a widget hosting the 3D view of the map view item.

#include <QWidget>

class CVelkoraViewerDoc;
class VistaViewItemVKV;

class CVelkoraViewerView : public QWidget
{
    Q_OBJECT
public:
    explicit CVelkoraViewerView(QWidget* parent = nullptr);
    ~CVelkoraViewerView() override;

    VistaViewItemVKV& GetViewItem() { return *m_item; }
    // Creates the 3D view window inside this widget.
    void OnCreate();
    // Binds the view to its document and draws it.
    void OnInitialUpdate(CVelkoraViewerDoc* doc);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    VistaViewItemVKV* m_item;
};
