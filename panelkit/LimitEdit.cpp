/*
 * Keeps a line edit within a character limit and free of unwanted characters by rewriting the
 * text, not by rejecting it. Typed and pasted input arrives through the validator, and program
 * text through SetText; both end in Restrict, which removes characters first and then cuts to the
 * limit. Counting and cutting treat a surrogate pair as one character, so a pair is not split.
 */
#include "LimitEdit.h"

#include <QValidator>

#include <algorithm>

namespace {

class LimitValidator : public QValidator
{
public:
    explicit LimitValidator(LimitEdit* edit) : QValidator(edit), m_edit(edit) {}

    // Changing the input here is how a line edit lets a validator cut what was pasted.
    State validate(QString& input, int& pos) const override
    {
        input = m_edit->Restrict(input, &pos);
        // Restrict has already put the input in order, so there is nothing left to refuse.
        return Acceptable;
    }

private:
    LimitEdit* m_edit;
};

int CountCharacters(const QString& text)
{
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

// Start of the character that ends just before index i.
int PreviousCharacter(const QString& text, int i)
{
    if (i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate())
        return i - 2;
    return i - 1;
}

} // namespace

LimitEdit::LimitEdit(QWidget* parent) : QLineEdit(parent) { setValidator(new LimitValidator(this)); }

LimitEdit::~LimitEdit() = default;

void LimitEdit::SetLimit(int characters)
{
    m_limit = characters > 0 ? characters : 0;
    // Setting the text again applies the new rule to what is already there.
    SetText(text());
}

void LimitEdit::SetExcluded(const QString& characters)
{
    m_excluded = characters;
    SetText(text());
}

void LimitEdit::SetText(const QString& text) { setText(Restrict(text)); }

int LimitEdit::GetCharacterCount() const { return CountCharacters(text()); }

QString LimitEdit::Restrict(const QString& text, int* pos) const
{
    // Without a position the cursor counts as the end, so any excess is cut from the tail.
    int cursor = pos ? *pos : static_cast<int>(text.size());
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const int len = pair ? 2 : 1;
        // The halves of a pair are not looked up singly, since another excluded character may
        // share one of them.
        const bool drop = (!pair && (c.category() == QChar::Other_Control || m_excluded.contains(c))) ||
                          (pair && m_excluded.contains(text.mid(i, 2)));
        if (drop) {
            // Units removed before the cursor pull it left, so it stays on the same character.
            if (i < cursor)
                cursor -= len;
        } else {
            out += text.mid(i, len);
        }
        i += len - 1;
    }
    if (m_limit > 0) {
        // Example: "abXYcd" with limit 4 and the cursor after Y has an excess of 2. Y and X go,
        // leaving "abcd" with the cursor at 2.
        int excess = CountCharacters(out) - m_limit;
        // What was just typed or pasted ends at the cursor: cut it there first.
        while (excess > 0 && cursor > 0) {
            const int start = PreviousCharacter(out, cursor);
            out.remove(start, cursor - start);
            cursor = start;
            --excess;
        }
        // Runs when the text before the cursor was too short to absorb the excess.
        while (excess > 0 && !out.isEmpty()) {
            out.chop(out.size() - PreviousCharacter(out, static_cast<int>(out.size())));
            --excess;
        }
        cursor = std::min(cursor, static_cast<int>(out.size()));
    }
    if (pos)
        *pos = cursor;
    return out;
}
