/*
 * Shows one record as a two-column tree in a dock and turns its resolved links into clickable
 * rows. Show keeps a copy of the view and rebuilds the tree from it, storing each link's target in
 * item data. A click or activation reads that data back and passes it to the handler given to
 * SetLinkHandler. Copy works from the kept view, not from the tree rows.
 */
#include "AttributePane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// Set on column 0 of resolved links only, so a valid value here is what marks a row as a link.
constexpr int kFileRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

} // namespace

AttributePane::AttributePane(QWidget* parent) : QDockWidget(parent), m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("属性"));
    // QMainWindow::saveState identifies docks by object name, so renaming it would orphan a saved
    // layout.
    setObjectName(QStringLiteral("AttributePane"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("項目"), QStringLiteral("値")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setUniformRowHeights(true);
    setWidget(m_tree);
    auto activate = [this](QTreeWidgetItem* item) {
        // Headings, plain fields and missing links carry no file role and stop here, as does
        // everything until a handler is set.
        if (!item || !m_onLink || !item->data(0, kFileRole).isValid())
            return;
        m_onLink(item->data(0, kFileRole).toString().toStdWString(), item->data(0, kIdRole).toInt());
    };
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [activate](QTreeWidgetItem* item, int) { activate(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this,
            [activate](QTreeWidgetItem* item, int) { activate(item); });
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    // The focus normally sits in the tree, a child of the dock, so a plain widget shortcut would
    // not fire.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] { Copy(); });
    addAction(copy);
}

void AttributePane::SetLinkHandler(std::function<void(const std::wstring&, int)> handler)
{
    m_onLink = std::move(handler);
}

void AttributePane::Clear()
{
    m_view = VelkoraRecordView();
    m_tree->clear();
}

void AttributePane::Show(const VelkoraRecordView& view)
{
    // Stored even when nothing was found, so Copy then leaves the clipboard alone instead of
    // copying the previous record.
    m_view = view;
    m_tree->clear();
    if (!view.found)
        return;
    auto* head = new QTreeWidgetItem(
        m_tree, {q(view.blockName),
                 q(view.fileName) + (view.line > 0 ? QStringLiteral(" %1行目").arg(view.line) : QString())});
    head->setFirstColumnSpanned(false);
    auto section = [this](const QString& title) {
        auto* s = new QTreeWidgetItem(m_tree, {title});
        s->setExpanded(true);
        return s;
    };
    QTreeWidgetItem* fields = section(QStringLiteral("フィールド"));
    for (const auto& f : view.fields)
        new QTreeWidgetItem(fields, {q(f.first), q(f.second)});
    if (!view.computed.empty()) {
        QTreeWidgetItem* comp = section(QStringLiteral("計算値"));
        for (const auto& c : view.computed)
            new QTreeWidgetItem(comp, {q(c.first), q(c.second)});
    }
    auto links = [&](const QString& title, const std::vector<VelkoraRecordLink>& list) {
        if (list.empty())
            return;
        QTreeWidgetItem* s = section(title);
        for (const auto& r : list) {
            auto* item = new QTreeWidgetItem(s, {q(r.field), q(r.text)});
            // A missing target gets red text and no roles, which keeps it inert.
            if (!r.missing) {
                item->setData(0, kFileRole, q(r.fileName));
                item->setData(0, kIdRole, r.id);
                QFont f = item->font(1);
                f.setUnderline(true);
                item->setFont(1, f);
                item->setForeground(1, QBrush(QColor(0, 90, 200)));
            } else {
                item->setForeground(1, QBrush(QColor(200, 0, 0)));
            }
        }
    };
    links(QStringLiteral("参照"), view.references);
    links(QStringLiteral("被参照"), view.referrers);
    m_tree->expandAll();
}

void AttributePane::Copy() const
{
    if (m_view.found)
        QApplication::clipboard()->setText(q(m_view.ToText()));
}
