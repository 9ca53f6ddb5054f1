#pragma once
// The dock "問題一覧": one row per problem the map checker found (severity, what it is,
// file:line, id, text), filtered by severity. Activating a row asks for its record.

#include <VelkoraCheck.h>

#include <QDockWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QTreeWidget;

class ProblemPane : public QDockWidget
{
public:
    explicit ProblemPane(QWidget* parent = nullptr);

    void SetProblems(std::vector<VelkoraProblem> problems);
    void Clear();
    const std::vector<VelkoraProblem>& Problems() const { return m_problems; }
    // Rows shown under the current filters (a last row tells how many more a long list has).
    int RowCount() const;
    QTreeWidget* Tree() const { return m_tree; }
    // The severity filters: error, warning, note.
    QCheckBox* Filter(VelkoraProblemSeverity severity) const;

    // Called with the problem of a double-clicked (or activated) row.
    void SetActivateHandler(std::function<void(const VelkoraProblem&)> handler);

    // Japanese text of a problem code.
    static std::wstring CodeText(VelkoraProblemCode code);

private:
    void refill();

    QTreeWidget* m_tree;
    QCheckBox* m_filters[3];
    std::vector<VelkoraProblem> m_problems;
    std::function<void(const VelkoraProblem&)> m_onActivate;
};
