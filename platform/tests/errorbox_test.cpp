// The default error handler and the message dialogs, with real widgets.
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/form.h"
#include "platform/linebreaks.h"
#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <new>

using platform::testing::DialogAnswerer;
using platform::DialogIcon;

namespace {

// Runs whatever action a test sets from a real click handler. The button comes from a member
// initializer, which runs before the constructor's body connects it.
class ThrowingForm : public platform::TForm {
public:
    std::function<void()> action;
    int after = 0;
    QPushButton* button = Place(new QPushButton(QStringLiteral("Go")), "Go", 10, 10, 80, 30);
    ThrowingForm() { OnClick(button, &ThrowingForm::ButtonClick); }
    void ButtonClick()
    {
        action();
        // Reached only when action returns; a throw leaves the handler before the count.
        ++after;
    }
};

// An error to raise and the text its box must show. A message without a full stop gains one, while
// "Already ends." does not get a second.
struct ErrorCase {
    std::function<void()> raise;
    QString shown;
};

TEST(DefaultErrorHandler, ShowsTheMessageInAnErrorBoxAndTheProgramGoesOn)
{
    ThrowingForm form;
    form.show();
    const ErrorCase cases[] = {
        {[] { throw platform::FloatError(platform::FloatFault::Overflow); }, "Floating point overflow."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        {[] { throw platform::Error("Already ends."); }, "Already ends."},
        {[] { throw platform::NotAFloat("Edit1"); }, "'Edit1' is not a valid floating point value."},
    };
    for (const ErrorCase& c : cases) {
        form.action = c.raise;
        // The box opens and is answered within the mouseClick call, so the answer must be waiting
        // beforehand. A new answerer for each case keeps seen() to that case's box.
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(form.button, Qt::LeftButton);
        // Ends the test when no box came, since front() on an empty list is undefined.
        ASSERT_EQ(answers.seen().size(), 1);
        const auto& box = answers.seen().front();
        EXPECT_EQ(box.title, "platformtest");
        EXPECT_EQ(box.icon, DialogIcon::Error);
        EXPECT_TRUE(box.iconShown);
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        EXPECT_TRUE(box.modal);
    }
    // None of the four throws reached the count. The same button then works once more, so the
    // errors broke neither the form nor the connection.
    EXPECT_EQ(form.after, 0);
    form.action = [] {};
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.after, 1);
}

// The answer is a button's caption or, in angle brackets, a way of dismissing the box without
// pressing a button.
struct DlgCase {
    platform::TMsgDlgType type;
    platform::TMsgDlgButtons buttons;
    QString answer;
    platform::TModalResult result;
    QString title;
    DialogIcon icon;
};

// GoogleTest finds this through the argument's namespace and names the case with it in failure
// messages, instead of dumping its bytes.
void PrintTo(const DlgCase& c, std::ostream* os)
{
    *os << c.title.toStdString() << " answered " << c.answer.toStdString();
}

class MessageDlgAnswers : public ::testing::TestWithParam<DlgCase> {};

TEST_P(MessageDlgAnswers, KindGivesTitleAndIconAndTheAnswerComesBack)
{
    const DlgCase& c = GetParam();
    DialogAnswerer answers({c.answer});
    EXPECT_EQ(platform::MessageDlg("line one\rline two", c.type, c.buttons, 0), c.result);
    ASSERT_EQ(answers.seen().size(), 1);
    const auto& d = answers.seen().front();
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.icon, c.icon);
    // text keeps the carriage return the caller passed; shownText has a line feed in its place.
    EXPECT_EQ(d.text, "line one\rline two");
    EXPECT_EQ(d.shownText, "line one\nline two");
    // OK is the default in each row of the table, also where Cancel stands beside it.
    EXPECT_EQ(d.defaultButton, "OK");
    const QStringList expected = (c.buttons & platform::mbCancel) ? QStringList{"OK", "Cancel"}
                                                                  : QStringList{"OK"};
    EXPECT_EQ(d.buttons, expected);
}

// Escape and the close button give mrCancel where there is a Cancel button; where OK stands alone
// they give mrOk.
INSTANTIATE_TEST_SUITE_P(Table, MessageDlgAnswers, ::testing::Values(
    DlgCase{platform::mtWarning, platform::mbOK | platform::mbCancel, "OK", platform::mrOk, "Warning", DialogIcon::Warning},
    DlgCase{platform::mtWarning, platform::mbOK | platform::mbCancel, "Cancel", platform::mrCancel, "Warning", DialogIcon::Warning},
    DlgCase{platform::mtWarning, platform::mbOK | platform::mbCancel, "<Escape>", platform::mrCancel, "Warning", DialogIcon::Warning},
    DlgCase{platform::mtWarning, platform::mbOK | platform::mbCancel, "<Close>", platform::mrCancel, "Warning", DialogIcon::Warning},
    DlgCase{platform::mtError, platform::mbOK, "<Escape>", platform::mrOk, "Error", DialogIcon::Error},
    DlgCase{platform::mtInformation, platform::mbOK, "<Close>", platform::mrOk, "Information", DialogIcon::Information}));

TEST(ShowMessage, NoIconAndTheApplicationsTitleInTheMiddleOfTheScreen)
{
    DialogAnswerer answers({"OK"});
    platform::ShowMessage("short text");
    ASSERT_EQ(answers.seen().size(), 1);
    const auto& d = answers.seen().front();
    EXPECT_EQ(d.title, "platformtest");
    EXPECT_EQ(d.icon, DialogIcon::None);
    EXPECT_FALSE(d.iconShown);
    EXPECT_FALSE(d.scrolls);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // manhattanLength adds the two offsets, so 2 pixels across and 2 down still pass, while 3 and
    // 2 do not.
    EXPECT_LE((d.geometry.center() - screenCentre).manhattanLength(), 4); // rounding of odd sizes
}

TEST(ShowMessage, ATextTallerOrWiderThanTheScreenScrollsAndTheDialogFits)
{
    QString tall;
    for (int i = 0; i < 2000; ++i) tall += QString::number(i) + " line\r";
    // One line of 5000 letters without a break overflows sideways, as the 2000 short lines do
    // downwards.
    const QString wide = "Возраст: " + QString(5000, QChar(0x0416));
    for (const QString& text : {tall, wide}) {
        DialogAnswerer answers({"OK"});
        platform::ShowMessage(text);
        ASSERT_EQ(answers.seen().size(), 1);
        const auto& d = answers.seen().front();
        EXPECT_TRUE(d.scrolls);
        EXPECT_EQ(d.text, text);
        // Ten characters of the tall text reach past its first break: "0 line", the break, then "1
        // l". So the conversion is checked along with the start of the text.
        EXPECT_EQ(d.shownText.left(10), platform::CrToLineBreaks(text).left(10));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(d.geometry)) << d.geometry.width() << "x" << d.geometry.height();
    }
}

TEST(MessageDialog, ShowsMarkupAsPlainText)
{
    DialogAnswerer answers({"OK"});
    platform::ShowMessage("<b>bold</b>");
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_EQ(answers.seen().front().shownText, "<b>bold</b>");
}

} // namespace
