#pragma once
#include <QColor>
#include <QPushButton>

// Owner-drawn push button: a diagonal gradient between two background colours,
// a frame in the border colour with a soft shade, and a small cross left of the caption.
class ColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    ColorButton(const QString& text, QWidget* parent = nullptr);
    ~ColorButton() override;

    // Colour types: 0 green, 1 yellow. Any other value leaves the colours unchanged.
    void SetColorType(int type);
    // The type last set (-1 while the button still has its colours as created or custom ones).
    int GetColorType() const { return m_colorType; }

    void SetColors(const QColor& back1, const QColor& back2, const QColor& border);
    QColor GetBack1() const { return m_back1; }
    QColor GetBack2() const { return m_back2; }
    QColor GetBorder() const { return m_border; }

    // Window id of the control (2 for a dialog's cancel button).
    void SetID(int id) { m_id = id; }
    int GetID() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_back1;
    QColor m_back2;
    QColor m_border;
    int m_colorType = -1;
    int m_id = 0;
};
