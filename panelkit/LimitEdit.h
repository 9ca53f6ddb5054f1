#pragma once
#include <QLineEdit>
#include <QString>

// One-line edit limited in characters. The limit counts characters as the user sees them
// (a character outside the basic plane counts once), typing at the limit is refused and a paste
// keeps what fits. Control characters (line breaks and tabs from a paste) and the excluded
// characters never enter the text.
class LimitEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LimitEdit(QWidget* parent = nullptr);
    ~LimitEdit() override;

    // 0: no limit. A text already longer is cut to the limit.
    void SetLimit(int characters);
    int GetLimit() const { return m_limit; }
    // Characters that are taken out of anything typed, pasted or set.
    void SetExcluded(const QString& characters);
    const QString& GetExcluded() const { return m_excluded; }
    // setText() of QLineEdit does not validate: this does (limit and exclusions).
    void SetText(const QString& text);
    int GetCharacterCount() const;

    // Applies the rules to text; characters beyond the limit go just before pos (where the user
    // typed or pasted), then from the end. pos is kept on the same character.
    QString Restrict(const QString& text, int* pos = nullptr) const;

private:
    int m_limit = 0;
    QString m_excluded;
};
