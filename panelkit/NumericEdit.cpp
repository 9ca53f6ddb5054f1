/*
 * Edits a number within a range and a fixed count of decimals. The validator judges each
 * keystroke, telling text that can still become valid from text that cannot. When editing
 * finishes, takeText repairs the text if needed, stores the value in m_value and rewrites the
 * display. SetValue, SetRange and SetDecimals go straight to m_value and the text, without
 * emitting valueChanged.
 */
#include "NumericEdit.h"

#include <QRegularExpression>
#include <QValidator>

#include <algorithm>

class NumericValidator : public QValidator
{
public:
    explicit NumericValidator(NumericEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        static const QRegularExpression re(QStringLiteral("^(-?)(\\d*)(\\.?)(\\d*)$"));
        const QRegularExpressionMatch m = re.match(input);
        if (!m.hasMatch())
            return Invalid;
        const bool negative = !m.captured(1).isEmpty();
        // With a minimum of zero or more, no negative number can fit, so the sign is refused at
        // once.
        if (negative && m_edit->m_min >= 0)
            return Invalid;
        if (!m.captured(3).isEmpty() && m_edit->m_decimals == 0)
            return Invalid;
        if (m.captured(4).size() > m_edit->m_decimals)
            return Invalid;
        if (m.captured(2).isEmpty() && m.captured(4).isEmpty())
            return Intermediate; // "-", "." or "-."
        bool ok = false;
        const double v = input.toDouble(&ok);
        if (!ok)
            return Intermediate;
        if (v >= m_edit->m_min && v <= m_edit->m_max)
            return Acceptable;
        // More keys only make the number larger in magnitude: past the bound on its own side
        // it never comes back.
        if ((!negative && v > m_edit->m_max) || (negative && v < m_edit->m_min))
            return Invalid;
        // Still short of the range: with 10 to 100, "5" may yet become "50".
        return Intermediate;
    }

    void fixup(QString& input) const override
    {
        bool ok = false;
        const double v = input.toDouble(&ok);
        // A readable number moves to the nearest bound; anything else falls back to the last
        // stored value.
        input = m_edit->FormatValue(ok ? std::clamp(v, m_edit->m_min, m_edit->m_max) : m_edit->m_value);
    }

private:
    NumericEdit* m_edit;
};

NumericEdit::NumericEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new NumericValidator(this));
    setText(FormatValue(m_value));
    connect(this, &QLineEdit::editingFinished, this, &NumericEdit::takeText);
}

NumericEdit::~NumericEdit() = default;

void NumericEdit::SetRange(double minimum, double maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_min = minimum;
    m_max = maximum;
    // Clamps the stored value into the new range and refreshes the text.
    SetValue(m_value);
}

void NumericEdit::SetDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 10);
    SetValue(m_value);
}

void NumericEdit::SetValue(double value)
{
    m_value = std::clamp(value, m_min, m_max);
    setText(FormatValue(m_value));
}

bool NumericEdit::HasValidText() const
{
    QString t = text();
    int pos = 0;
    return validator()->validate(t, pos) == QValidator::Acceptable;
}

QString NumericEdit::FormatValue(double value) const { return QString::number(value, 'f', m_decimals); }

void NumericEdit::takeText()
{
    QString t = text();
    int pos = 0;
    if (validator()->validate(t, pos) != QValidator::Acceptable)
        validator()->fixup(t);
    // Formatting can round past a bound: a maximum of 1.26 with one decimal is shown as "1.3", so
    // the parsed text is clamped again.
    const double v = std::clamp(t.toDouble(), m_min, m_max);
    // Must be compared before m_value is overwritten. The signal goes out last, when value and
    // text are both up to date for its receivers.
    const bool changed = v != m_value;
    m_value = v;
    setText(FormatValue(v));
    if (changed)
        Q_EMIT valueChanged(v);
}
