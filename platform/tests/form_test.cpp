// A form's keys and edit boxes as a user meets them: Return on a focused
// button, and one-line boxes that refuse line breaks however they arrive.
#include "platform/codepagevalidator.h"
#include "platform/fixeddialog.h"
#include "platform/form.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window with two buttons and a box; it writes down, in order, what its
// key handler and its click handlers saw.
class KeyForm : public platform::TForm {
public:
    KeyForm()
    {
        Box = Place(new QLineEdit, "Box", 8, 8, 120, 21);
        Left = Place(new QPushButton(QStringLiteral("Left")), "Left", 8, 40, 75, 25);
        Right = Place(new QPushButton(QStringLiteral("Right")), "Right", 90, 40, 75, 25);
        OnClick(Left, &KeyForm::LeftClick);
        OnClick(Right, &KeyForm::RightClick);
    }
    QLineEdit* Box;
    QPushButton* Left;
    QPushButton* Right;
    QStringList seen;

protected:
    // Its entries appear in seen only once key preview is on; the tests that leave it off find
    // clicks alone.
    void FormKeyDown(std::uint16_t key, Qt::KeyboardModifiers) override
    {
        seen << QStringLiteral("key %1").arg(key);
    }

private:
    void LeftClick() { seen << "Left"; }
    void RightClick() { seen << "Right"; }
};

class FormKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<KeyForm>();
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window. A fatal failure in SetUp keeps the test's body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    std::unique_ptr<KeyForm> form;
};

TEST_F(FormKeys, ReturnAndEnterPressTheFocusedButtonAsSpaceDoes)
{
    // The keypad flag does not count as a held modifier: Enter with it presses the button, but
    // with Shift added it does not. Control and Alt stop Return in the same way.
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList clicks;
    } table[] = {
        {Qt::Key_Return, Qt::NoModifier, {"Right"}},
        {Qt::Key_Enter, Qt::KeypadModifier, {"Right"}},
        {Qt::Key_Space, Qt::NoModifier, {"Right"}},
        {Qt::Key_Return, Qt::ControlModifier, {}},
        {Qt::Key_Return, Qt::AltModifier, {}},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, {}},
    };
    for (const auto& t : table) {
        form->Right->setFocus();
        // Cleared for each row, so that a click left from the row before cannot pass for this one.
        form->seen.clear();
        QTest::keyClick(form->Right, t.key, t.mods);
        EXPECT_EQ(form->seen, t.clicks) << t.key << " " << t.mods;
        EXPECT_EQ(QApplication::focusWidget(), form->Right);
    }
    // With Right disabled, Return presses Left, which now has the focus: the press follows the
    // focus and is not tied to one button.
    form->Right->setEnabled(false);
    form->Left->setFocus();
    form->seen.clear();
    QTest::keyClick(form->Left, Qt::Key_Return);
    EXPECT_EQ(form->seen, QStringList{"Left"});
}

TEST_F(FormKeys, KeyPreviewSeesReturnBeforeTheButtonIsPressed)
{
    form->SetKeyPreview(true);
    form->Left->setFocus();
    QTest::keyClick(form->Left, Qt::Key_Return);
    QTest::keyClick(form->Left, Qt::Key_Enter, Qt::KeypadModifier);
    // Both keys arrive as 13, and each is noted before its click, so the preview comes first and
    // does not swallow the key.
    EXPECT_EQ(form->seen, (QStringList{"key 13", "Left", "key 13", "Left"}));
}

TEST_F(FormKeys, ReturnInABoxPressesNoButtonAndStillReachesTheBox)
{
    int returns = 0;
    QObject::connect(form->Box, &QLineEdit::returnPressed, [&] { ++returns; });
    form->Box->setFocus();
    QTest::keyClicks(form->Box, "12");
    QTest::keyClick(form->Box, Qt::Key_Return);
    QTest::keyClick(form->Box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(returns, 2);
    // Neither button was clicked, although the same key presses one when a button has the focus.
    EXPECT_TRUE(form->seen.isEmpty()) << form->seen.join(", ").toStdString();
    EXPECT_EQ(form->Box->text(), "12");
}

TEST_F(FormKeys, InADialogReturnStillAnswersTheDefaultButton)
{
    QDialog dialog(form.get());
    auto* other = new QPushButton(QStringLiteral("Other"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(other);
    layout->addWidget(ok);
    // In a dialog, an auto-default button becomes the default while it has the focus. Left on,
    // Other would answer Return itself and the test could not tell the two apart.
    ok->setAutoDefault(false);
    other->setAutoDefault(false);
    ok->setDefault(true);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    // A new dialog's result is Rejected, so Accepted proves that OK was clicked, though Other had
    // the focus.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(form->seen.isEmpty());
}

// Every edit box of a form: one there from the start, one with a validator
// of its own, the code-page box, and one added after the window was shown.
class OneLineBoxes : public FormKeys {
protected:
    // Tests pick boxes by their place in this list: 1 is the number box, 2 the code-page box. The
    // form owns the new boxes, and each call adds three more.
    QList<QLineEdit*> Boxes()
    {
        auto* numbers = new QLineEdit(form.get());
        numbers->setValidator(new QIntValidator(0, 99999, numbers));
        auto* codePage = new QLineEdit(form.get());
        codePage->setValidator(new platform::CodePageValidator(codePage));
        auto* later = new QLineEdit(form.get());
        // A child added to a window already on screen stays hidden until it is shown itself.
        for (auto* box : {numbers, codePage, later}) box->show();
        return {form->Box, numbers, codePage, later};
    }
};

TEST_F(OneLineBoxes, APasteWithALineBreakOrControlCharacterIsRefusedWhole)
{
    // The literal "1\x1b" "2" is split because the 2 would otherwise be read as a further hex
    // digit. The zero character is joined on as a QChar because it would end a plain literal.
    const QString refused[] = {"12\n34",         "12\r\n34",     "12\r",  "\n",
                               "1\t2",           QString("1") + QChar(0) + "2",
                               "1\x1b" "2",      "1\x7f",        QString("1") + QChar(0x85),
                               QString("1") + QChar(0x2028) + "2", QString("1") + QChar(0x2029)};
    for (QLineEdit* box : Boxes()) {
        for (const QString& paste : refused) {
            box->setFocus();
            // The 5 makes a partial paste visible: if "12\n34" were cut at its break, the box
            // would hold "512".
            box->setText("5");
            box->end(false);
            QApplication::clipboard()->setText(paste);
            box->paste();
            EXPECT_EQ(box->text(), "5") << paste.toStdString();
        }
        // Typed as a key carrying the character, each is refused too.
        for (const char16_t c : {u'\n', u'\r', u'\t', u'\0', u'\x1b', u'\x7f', u'\x85', u'\u2028'}) {
            platform::testing::TypeText(box, QString(QChar(c)));
            EXPECT_EQ(box->text(), "5") << int(c);
        }
        // A clean paste must still work, which shows that the refusals above were not a dead
        // clipboard. 51234 also fits the number box's range of 0 to 99999.
        QApplication::clipboard()->setText("1234");
        box->paste();
        EXPECT_EQ(box->text(), "51234");
    }
}

TEST_F(OneLineBoxes, ABoxKeepsItsOwnRuleBesideTheOneLineRule)
{
    const QList<QLineEdit*> boxes = Boxes();
    QLineEdit* numbers = boxes[1];
    QLineEdit* codePage = boxes[2];
    numbers->setFocus();
    // Typed keys are judged one by one, so only the "a" is lost and the digits around it stay.
    QTest::keyClicks(numbers, "12a3");
    EXPECT_EQ(numbers->text(), "123");
    EXPECT_TRUE(numbers->hasAcceptableInput());
    numbers->setText("");
    EXPECT_FALSE(numbers->hasAcceptableInput()); // its own Intermediate, kept
    codePage->setFocus();
    platform::testing::TypeText(codePage, "ж☺ё");
    EXPECT_EQ(codePage->text(), "жё");
}

TEST_F(OneLineBoxes, AValidatorSetAfterTheBoxWasShownGetsTheRuleToo)
{
    // One that would take anything, line breaks included.
    form->Box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(?s).*")), form->Box));
    form->Box->setFocus();
    QApplication::clipboard()->setText("1\n2");
    // Pastes through the key shortcut, the way a user does, instead of calling paste() directly.
    QTest::keyClick(form->Box, Qt::Key_V, Qt::ControlModifier);
    // The box's own expression matches this text, so the refusal can only come from the one-line
    // rule.
    EXPECT_EQ(form->Box->text(), "");
    QApplication::clipboard()->setText("4 x2");
    QTest::keyClick(form->Box, Qt::Key_V, Qt::ControlModifier);
    // Blanks and letters still pass, so the added rule narrows nothing but what it is meant for.
    EXPECT_EQ(form->Box->text(), "4 x2");
}

TEST(FixedDialog, OffersOnlyCloseAndKeepsItsSize)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton(QStringLiteral("Cancel")));
    platform::OfferOnlyClose(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The type is cut out with the mask and compared whole, because Qt::Dialog contains the bit of
    // Qt::Window and a plain bit test would not tell them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal smallest and largest sizes leave the user nothing to resize, and the dialog must be
    // shown at just that size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
}

} // namespace
