#pragma once
// The dock "属性": the selected record's data block, table and line, its fields, computed
// values, references and referrers. Activating a reference or a referrer asks for it to be
// selected; Ctrl+C copies the pane as tab-separated text.

#include "VelkoraRecordView.h"

#include <QDockWidget>

#include <functional>

class QTreeWidget;

class AttributePane : public QDockWidget
{
public:
    explicit AttributePane(QWidget* parent = nullptr);

    void Show(const VelkoraRecordView& view);
    void Clear();
    const VelkoraRecordView& View() const { return m_view; }
    QTreeWidget* Tree() const { return m_tree; }

    // Called with the table file and id of an activated reference or referrer.
    void SetLinkHandler(std::function<void(const std::wstring& fileName, int id)> handler);
    // Puts the pane's text on the clipboard.
    void Copy() const;

private:
    QTreeWidget* m_tree;
    VelkoraRecordView m_view;
    std::function<void(const std::wstring&, int)> m_onLink;
};
