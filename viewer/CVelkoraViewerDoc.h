#pragma once
// The one document of the viewer: carries the map document item.

#include <QObject>

class VistaDocItemVKV;

class CVelkoraViewerDoc : public QObject
{
    Q_OBJECT
public:
    explicit CVelkoraViewerDoc(QObject* parent = nullptr);
    ~CVelkoraViewerDoc() override;

    VistaDocItemVKV& GetDocItem() { return *m_item; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

private:
    VistaDocItemVKV* m_item;
    bool m_modified = false;
};
