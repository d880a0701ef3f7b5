/*
 * Measures how well shown texts stand out by rendering a widget twice, with its text and without,
 * and comparing the pixels that differ. ShownTexts walks a widget tree and hands TextContrast one
 * text at a time; DialogTexts does the same for a modal dialog, from a timer that fires while the
 * dialog is open. Both return plain lists, which ExpectReadable judges against 4.5:1. The widgets
 * are changed while they are measured, so texts and focus are put back afterwards.
 */
#include "platform/testing/readability.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMetaProperty>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform::testing {

QPalette DarkPalette()
{
    const QColor window(42, 46, 50), base(27, 30, 32), button(49, 54, 59), text(252, 252, 252);
    const QColor highlight(61, 174, 233), disabledText(110, 113, 117);
    QPalette p;
    // Groups keep separate colours, so each role is set in all three; Disabled differs only in its
    // three greyed text roles.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? disabledText : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor(35, 38, 41));
        p.setColor(group, QPalette::Text, off ? disabledText : text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, off ? disabledText : text);
        p.setColor(group, QPalette::BrightText, QColor(255, 255, 255));
        p.setColor(group, QPalette::Light, QColor(64, 70, 76));
        p.setColor(group, QPalette::Midlight, QColor(56, 62, 68));
        p.setColor(group, QPalette::Mid, QColor(37, 41, 44));
        p.setColor(group, QPalette::Dark, QColor(24, 27, 29));
        p.setColor(group, QPalette::Shadow, QColor(18, 20, 21));
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::ToolTipBase, button);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, QColor(29, 153, 243));
        p.setColor(group, QPalette::LinkVisited, QColor(155, 89, 182));
    }
    return p;
}

namespace {

// Written apart from the drawing surface's own test of its colours, which
// these checks judge.
double Luminance(QColor c)
{
    // Channels run from 0 to 1 and are made linear before the weighted sum: 0.5 becomes about
    // 0.214. The weights add up to 1, so white has luminance 1.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QImage Rendered(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Renders w as it is and with its text swapped for an empty one.
double TextContrast(QWidget* w, const std::function<void()>& clear, const std::function<void()>& restore)
{
    const QImage with = Rendered(w);
    clear();
    const QImage without = Rendered(w);
    restore();
    double best = 0;
    // Renderings of different sizes do not line up. The 0 returned then lies below any real ratio,
    // which is at least 1, so the text counts as unreadable.
    if (with.size() != without.size()) return best;
    // The best pixel counts, not the average: smoothed glyph edges blend into the background and
    // would drag a readable text down.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Contrast(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
    return best;
}

QString Describe(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + ' ' + w->objectName();
}

} // namespace

double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The added 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    // Taking max and min makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<ShownText> ShownTexts(QWidget* root)
{
    std::vector<ShownText> out;
    // A text caret is drawn inverted and moves with the text: without the
    // focus there is none to be taken for text.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused) focused->clearFocus();
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->width() == 0 || w->height() == 0) continue;
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = tabs->tabText(i);
                if (text.isEmpty()) continue;
                const double c = TextContrast(
                    w, [&] { tabs->setTabText(i, QString()); }, [&] { tabs->setTabText(i, text); });
                out.push_back({Describe(w), text, c});
            }
            continue;
        }
        // The first property that is writable and not empty is used, so a widget gives at most one
        // entry here. A spin box's text is read-only and is passed over, but its inner line edit
        // is a child widget and gets its own turn.
        for (const char* property : {"text", "plainText", "title"}) {
            const int index = w->metaObject()->indexOfProperty(property);
            if (index < 0 || !w->metaObject()->property(index).isWritable()) continue;
            const QString text = w->property(property).toString();
            if (text.isEmpty()) continue;
            const double c = TextContrast(
                w, [&] { w->setProperty(property, QString()); }, [&] { w->setProperty(property, text); });
            out.push_back({Describe(w), text, c});
            break;
        }
    }
    // The guarded pointer turns null if the widget was destroyed in the meantime.
    if (focused) focused->setFocus();
    return out;
}

namespace {

void ExpectReadable(const std::vector<ShownText>& texts)
{
    // An empty list fails too, or a dialog that never opened would pass unread.
    EXPECT_FALSE(texts.empty()) << "no text found to read";
    for (const ShownText& t : texts)
        EXPECT_GE(t.contrast, 4.5) << qPrintable(t.widget) << " shows \"" << qPrintable(t.text)
                                   << "\" at a contrast of " << t.contrast << ":1";
}

} // namespace

void ExpectAllTextsReadable(QWidget* root) { ExpectReadable(ShownTexts(root)); }

std::vector<ShownText> DialogTexts(const std::function<void()>& open)
{
    std::vector<ShownText> texts;
    bool read = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (read || !dialog || !dialog->isVisible()) return;
        // Set before the reading starts, so that any later tick returns at once and only one
        // dialog is read and closed.
        read = true;
        texts = ShownTexts(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Started first, because open may not return until the dialog closes; it repeats, because
    // early ticks may find no visible modal dialog yet.
    timer.start(5);
    open();
    return texts;
}

void ExpectDialogReadable(const std::function<void()>& open) { ExpectReadable(DialogTexts(open)); }

} // namespace platform::testing
