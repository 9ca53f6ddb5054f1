#pragma once
#include <QColor>
#include <QGroupBox>

// Group box: a titled frame around controls. The frame and the title can take colours of their
// own (an invalid colour keeps the style's), and the controls inside can be switched on and off
// together while the box itself stays enabled.
class CGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CGroupBox(QWidget* parent = nullptr);
    explicit CGroupBox(const QString& title, QWidget* parent = nullptr);
    ~CGroupBox() override;

    void SetFrameColor(const QColor& colour);
    QColor GetFrameColor() const { return m_frame; }
    void SetTitleColor(const QColor& colour);
    QColor GetTitleColor() const { return m_title; }

    // Enables or disables every child widget of the box; the box and its title stay as they are.
    void EnableContents(bool enable);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_frame;
    QColor m_title;
};
