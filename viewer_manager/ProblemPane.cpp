/*
 * Shows checker problems as rows of a dock and passes an activated row's problem to a handler. The
 * full list is stored once and every change of content or filter ends in `refill`, which rebuilds
 * the rows from it. Rows hold no copy of their problem but its index in the stored list, so
 * activation still finds the right record when filters leave gaps. One severity index, 0 to 2,
 * picks the filter box, icon and label alike.
 */
#include "ProblemPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

// The result indexes three-element arrays, so these numbers must match the order of `m_filters`
// and of both `names` arrays. A value outside the enumerators falls through to 2 and is shown as a
// note, which keeps the index in range.
int severityIndex(VelkoraProblemSeverity s)
{
    switch (s) {
    case VelkoraProblemSeverity::Error:
        return 0;
    case VelkoraProblemSeverity::Warning:
        return 1;
    case VelkoraProblemSeverity::Note:
        return 2;
    }
    return 2;
}

} // namespace

// A code without a case yields an empty string, so a new enumerator needs its own case or its rows
// get a blank problem column.
std::wstring ProblemPane::CodeText(VelkoraProblemCode code)
{
    switch (code) {
    case VelkoraProblemCode::BadLine:
        return L"読めない行";
    case VelkoraProblemCode::UnknownCode:
        return L"不明な種別コード";
    case VelkoraProblemCode::RefusedPath:
        return L"フォルダ外のパス";
    case VelkoraProblemCode::MissingTable:
        return L"テーブルがない";
    case VelkoraProblemCode::UnknownFile:
        return L"一覧にないファイル";
    case VelkoraProblemCode::DuplicateId:
        return L"IDの重複";
    case VelkoraProblemCode::BadId:
        return L"不正なID";
    case VelkoraProblemCode::DanglingRef:
        return L"参照先がない";
    case VelkoraProblemCode::BrokenChain:
        return L"線のつながりの不整合";
    case VelkoraProblemCode::Topology:
        return L"レーン接続の不整合";
    case VelkoraProblemCode::Degenerate:
        return L"形状がつぶれている";
    case VelkoraProblemCode::BadValue:
        return L"不正な値";
    case VelkoraProblemCode::OddValue:
        return L"疑わしい値";
    case VelkoraProblemCode::Reader:
        return L"読込時の警告";
    }
    return L"";
}

ProblemPane::ProblemPane(QWidget* parent) : QDockWidget(parent), m_tree(new QTreeWidget)
{
    setWindowTitle(QStringLiteral("問題一覧"));
    setObjectName(QStringLiteral("ProblemPane"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    const wchar_t* names[3] = {L"エラー", L"警告", L"注記"};
    for (int i = 0; i < 3; ++i) {
        m_filters[i] = new QCheckBox(q(names[i]), body);
        // Checked before the signal is connected, so that setting the initial state does not
        // trigger a refill.
        m_filters[i]->setChecked(true);
        connect(m_filters[i], &QCheckBox::toggled, this, [this] { refill(); });
        bar->addWidget(m_filters[i]);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    m_tree->setColumnCount(5);
    m_tree->setHeaderLabels({QStringLiteral("重要度"), QStringLiteral("問題"), QStringLiteral("ファイル:行"),
                             QStringLiteral("ID"), QStringLiteral("内容")});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setStretchLastSection(true);
    layout->addWidget(m_tree, 1);
    setWidget(body);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        // A null item counts as -1, and the range test rejects it together with the closing "more"
        // row, which stores -1 as well.
        const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
        if (m_onActivate && i >= 0 && i < static_cast<int>(m_problems.size()))
            m_onActivate(m_problems[static_cast<std::size_t>(i)]);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
        if (m_onActivate && i >= 0 && i < static_cast<int>(m_problems.size()))
            m_onActivate(m_problems[static_cast<std::size_t>(i)]);
    });
}

// The handler receives a reference into `m_problems`. A handler that calls `SetProblems` or
// `Clear` must copy what it needs first, since both replace that list.
void ProblemPane::SetActivateHandler(std::function<void(const VelkoraProblem&)> handler)
{
    m_onActivate = std::move(handler);
}

QCheckBox* ProblemPane::Filter(VelkoraProblemSeverity severity) const
{
    return m_filters[severityIndex(severity)];
}

void ProblemPane::SetProblems(std::vector<VelkoraProblem> problems)
{
    m_problems = std::move(problems);
    refill();
}

void ProblemPane::Clear() { SetProblems({}); }

int ProblemPane::RowCount() const { return m_tree->topLevelItemCount(); }

void ProblemPane::refill()
{
    // Painting is held back while rows are removed and rebuilt, and must be switched on again at
    // the end or the tree stays frozen.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    QStyle* style = QApplication::style();
    const QIcon icons[3] = {style->standardIcon(QStyle::SP_MessageBoxCritical),
                            style->standardIcon(QStyle::SP_MessageBoxWarning),
                            style->standardIcon(QStyle::SP_MessageBoxInformation)};
    const wchar_t* names[3] = {L"エラー", L"警告", L"注記"};
    QList<QTreeWidgetItem*> items;
    // A list beyond this many rows says how many more there are instead.
    constexpr int kMaxRows = 20000;
    int more = 0;
    for (std::size_t i = 0; i < m_problems.size(); ++i) {
        const VelkoraProblem& p = m_problems[i];
        const int s = severityIndex(p.Severity);
        // The filter comes before the row limit, so `more` counts only problems that would
        // otherwise be visible. With 20005 matches the tree gets 20000 rows and a last one saying
        // 5 more, and `RowCount` returns 20001.
        if (!m_filters[s]->isChecked())
            continue;
        if (items.size() >= kMaxRows) {
            ++more;
            continue;
        }
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, icons[s]);
        item->setText(0, q(names[s]));
        // Stores the position in `m_problems`, not the row number. For error, note, error with
        // notes switched off, the two rows carry 0 and 2.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setText(1, q(CodeText(p.Code)));
        item->setToolTip(1, QString::fromLatin1(VelkoraProblemCodeName(p.Code)));
        item->setText(2, q(p.File) + (p.Line > 0 ? QStringLiteral(":%1").arg(p.Line) : QString()));
        item->setText(3, p.Id != 0 ? QString::number(p.Id) : QString());
        item->setText(4, q(p.Text));
        items.push_back(item);
    }
    if (more > 0) {
        auto* item = new QTreeWidgetItem;
        // The -1 has to be set explicitly: an item without this data would read as 0 and activate
        // the first problem.
        item->setData(0, Qt::UserRole, -1);
        item->setText(4, QStringLiteral("ほか %1 件").arg(more));
        items.push_back(item);
    }
    m_tree->addTopLevelItems(items);
    m_tree->setUpdatesEnabled(true);
}
