#include "platform/onelinebox.h"

#include "platform/wholeinput.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>

#include <limits>

namespace platform {

namespace {

// Qt's own default, which a box that chose no limit still has.
constexpr int kQtDefaultMaxLength = 32767;
// Large enough that Qt never cuts a text before the rule has judged it.
constexpr int kUncut = std::numeric_limits<int>::max();

} // namespace

bool IsOneLine(const QString& text)
{
    for (const QChar c : text) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

OneLineValidator::OneLineValidator(QObject* parent, QValidator* inner, int maxChars, Beyond beyond)
    : QValidator(parent), inner_(inner), maxChars_(maxChars), beyond_(beyond)
{
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const
{
    // The length first: it costs nothing, whatever the text's size.
    if ((maxChars_ != kNoLimit && input.size() > maxChars_) || !Holds(input)) {
        QApplication::beep();
        return Invalid;
    }
    return inner_ ? inner_->validate(input, pos) : Acceptable;
}

QValidator::State OneLineValidator::Judge(QString& input, int& pos) const
{
    if (!Holds(input)) return Invalid;
    return inner_ ? inner_->validate(input, pos) : Acceptable;
}

void OneLineValidator::fixup(QString& input) const
{
    if (inner_) inner_->fixup(input);
}

void KeepOneLine(QLineEdit* box)
{
    // A spin box's own validator takes only its numbers.
    if (qobject_cast<QAbstractSpinBox*>(box->parentWidget())) return;
    auto* rule = qobject_cast<OneLineValidator*>(const_cast<QValidator*>(box->validator()));
    if (!rule) {
        rule = new OneLineValidator(box, const_cast<QValidator*>(box->validator()));
        box->setValidator(rule);
    }
    if (box->maxLength() != kUncut) {
        const int own = box->maxLength();
        if (own < kQtDefaultMaxLength && (rule->MaxChars() == OneLineValidator::kNoLimit || own < rule->MaxChars()))
            rule->SetMaxChars(own);
        box->setMaxLength(kUncut);
    }
    JudgeWholeInput(box);
}

void KeepNumberBox(QLineEdit* box)
{
    auto* rule = qobject_cast<OneLineValidator*>(const_cast<QValidator*>(box->validator()));
    if (!rule) {
        rule = new OneLineValidator(box, const_cast<QValidator*>(box->validator()));
        box->setValidator(rule);
    }
    rule->SetMaxChars(kNumberBoxChars);
    rule->SetBeyondLimit(OneLineValidator::Beyond::Refuse);
    KeepOneLine(box);
}

} // namespace platform
