#pragma once
#include <QLineEdit>

// Edit for one number: only digits, a sign where the range has negative numbers and a decimal
// point where decimals are allowed ("." whatever the locale). Keys that would make a number that
// cannot come back into the range (too many digits, a second point, letters) are refused; a text
// left out of range or incomplete is brought back into the range when editing ends (Return or
// leaving the field): clamped, or the last good value when there is no number at all.
class NumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumericEdit(QWidget* parent = nullptr);
    ~NumericEdit() override;

    // Reversed bounds are swapped. The value shown is clamped into the new range.
    void SetRange(double minimum, double maximum);
    double GetMinimum() const { return m_min; }
    double GetMaximum() const { return m_max; }
    // Digits after the point, 0 … 10; 0 takes integers only.
    void SetDecimals(int decimals);
    int GetDecimals() const { return m_decimals; }

    // Shows the value clamped into the range, with the decimals.
    void SetValue(double value);
    // The last value taken (SetValue or the end of an edit).
    double GetValue() const { return m_value; }
    // The text now is a number inside the range.
    bool HasValidText() const;
    // The value as text: the decimals given, "." as the point, no group separators.
    QString FormatValue(double value) const;

Q_SIGNALS:
    // An edit ended with a value other than the one before.
    void valueChanged(double value);

private:
    friend class NumericValidator;
    void takeText();

    double m_min = -1e9;
    double m_max = 1e9;
    int m_decimals = 0;
    double m_value = 0.0;
};
