#include "platform/messagedialog.h"

#include "platform/fixeddialog.h"
#include "platform/linebreaks.h"
#include "platform/textlinesview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

// DialogIcon::None would fall to the default too, but the constructor asks only when an icon is
// wanted.
QStyle::StandardPixmap PixmapOf(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case DialogIcon::Error: return QStyle::SP_MessageBoxCritical;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// Null when there is no screen at all, so both callers test the result.
QScreen* ScreenFor(const QWidget* w)
{
    if (w && w->screen()) return w->screen();
    return QGuiApplication::primaryScreen();
}

// The lines alone, unwrapped, as a label stacks them (a last empty line
// after a final break adds nothing): more than fit in height.
bool TallerThan(const QString& shown, const QFontMetrics& fm, int height)
{
    qsizetype lines = shown.count(QLatin1Char('\n'));
    if (!shown.endsWith(QLatin1Char('\n'))) ++lines;
    return lines * fm.height() + (lines - 1) * fm.leading() > height;
}

} // namespace

MessageDialog::MessageDialog(const QString& title, const QString& text, DialogIcon icon,
                             const QList<Button>& buttons, TModalResult escapeResult,
                             QWidget* parent)
    : QDialog(parent), text_(text), icon_(icon), escapeResult_(escapeResult)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    OfferOnlyClose(this);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    if (icon != DialogIcon::None) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("icon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(PixmapOf(icon), nullptr, this).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        body->addWidget(iconLabel, 0, Qt::AlignTop);
    }

    const QString shown = CrToLineBreaks(text);
    setAccessibleDescription(shown);
    QScreen* screen = ScreenFor(parent);
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int maxTextWidth = std::max(200, avail.width() * 2 / 3);
    const int maxTextHeight = std::max(120, avail.height() * 2 / 3);
    // Lines too many for the screen scroll whatever their widths; wrapping
    // would only add lines. Only a text of a few lines is measured.
    if (TallerThan(shown, fontMetrics(), maxTextHeight)) {
        scrolls_ = true;
        auto* area = new TextLinesView(shown, this);
        area->setObjectName(QStringLiteral("text"));
        area->setAccessibleName(title);
        area->setMinimumSize(std::min(maxTextWidth, area->WidestLine() + 40), maxTextHeight);
        body->addWidget(area, 1);
    } else {
        addMeasuredText(body, title, shown, maxTextWidth, maxTextHeight);
    }

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setMinimumWidth(75);
        const TModalResult r = b.result;
        connect(button, &QPushButton::clicked, this, [this, r] { finishWith(r); });
        row->addWidget(button);
        buttons_.append(button);
    }
    row->addStretch(1);
    if (!buttons_.isEmpty()) {
        buttons_.front()->setDefault(true);
        buttons_.front()->setFocus();
    }

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body);
    outer->addSpacing(8);
    outer->addLayout(row);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the title to be read in the window manager's title bar,
    // beside its buttons.
    outer->addStrut(std::max(240, fontMetrics().horizontalAdvance(title) * 2 + 120));
}

// A text of a few lines: measured wrapped, shown in a label, or scrolled in a
// text box when too tall once wrapped or too wide to wrap.
void MessageDialog::addMeasuredText(QHBoxLayout* body, const QString& title, const QString& shown,
                                    int maxTextWidth, int maxTextHeight)
{
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, maxTextWidth, 1 << 20),
                                                    Qt::TextWordWrap | Qt::TextExpandTabs, shown);
    scrolls_ = needed.height() > maxTextHeight || needed.width() > maxTextWidth;
    if (scrolls_) {
        auto* area = new QPlainTextEdit(this);
        area->setObjectName(QStringLiteral("text"));
        area->setReadOnly(true);
        area->setPlainText(shown);
        area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        area->setAccessibleName(title);
        area->setMinimumSize(std::min(maxTextWidth, needed.width() + 40),
                             std::min(maxTextHeight, needed.height() + 40));
        body->addWidget(area, 1);
    } else {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("text"));
        label->setTextFormat(Qt::PlainText); // user texts are never markup
        label->setText(shown);
        label->setWordWrap(needed.width() >= maxTextWidth);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMaximumWidth(maxTextWidth);
        body->addWidget(label, 1);
    }
}

// The answer is stored before done() ends the event loop that exec runs, because Run reads result_
// and ignores exec's return value.
void MessageDialog::finishWith(TModalResult result)
{
    result_ = result;
    done(result);
}

// QDialog calls this for Escape and for closing a visible dialog; the override replaces its plain
// rejection with the caller's chosen answer.
void MessageDialog::reject() { finishWith(escapeResult_); }

TModalResult MessageDialog::Run()
{
    // The size must be settled before the move, as the centring subtracts half of it: a 400 by 200
    // dialog goes 200 left of and 100 above the centre.
    adjustSize();
    if (QScreen* screen = ScreenFor(parentWidget())) {
        const QRect avail = screen->availableGeometry();
        const QSize frame = size();
        move(avail.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    exec();
    // The window that opened the dialog takes the focus back, as it would from
    // a window manager; without one nothing else would hand it back.
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) owner->activateWindow();
    // result_ is still mrNone if the loop ended without finishWith, for instance because the
    // dialog was merely hidden; that counts as Escape.
    return result_ == mrNone ? escapeResult_ : result_;
}

} // namespace platform
