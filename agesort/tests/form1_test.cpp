// The person list window with its real widgets and real dialogs.
#include "form1.h"

#include "platform/testing/dialog_answerer.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

using platform::DialogIcon;
using platform::testing::DialogAnswerer;
using platform::testing::SeenDialog;

namespace {

class AgesortWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void Type(const QString& age, const QString& pol)
    {
        form->Age->clear();
        form->Pol->clear();
        platform::testing::TypeText(form->Age, age);
        platform::testing::TypeText(form->Pol, pol);
    }

    QList<SeenDialog> Click(QPushButton* button, const QStringList& answers = {})
    {
        DialogAnswerer answerer(answers);
        QTest::mouseClick(button, Qt::LeftButton);
        return answerer.seen();
    }

    void AddPerson(const QString& age, const QString& pol)
    {
        Type(age, pol);
        ASSERT_TRUE(Click(form->Add).isEmpty());
    }

    static void ExpectDialog(const SeenDialog& d, const QString& title, DialogIcon icon,
                             const QString& text, const QStringList& buttons)
    {
        EXPECT_EQ(d.title, title);
        EXPECT_EQ(d.icon, icon);
        EXPECT_EQ(d.iconShown, icon != DialogIcon::None);
        EXPECT_EQ(d.text, text);
        EXPECT_EQ(d.buttons, buttons);
        EXPECT_EQ(d.defaultButton, "OK");
        EXPECT_TRUE(d.modal);
        // In the middle of the screen, not of the window.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        EXPECT_LE((d.geometry.center() - screenCentre).manhattanLength(), 4); // rounding of odd sizes
    }

    QString Listing() const
    {
        return QString::fromStdString(form->List().ListText().text);
    }

    std::unique_ptr<TForm1> form;
};

const QStringList kOk{"OK"};
const QStringList kOkCancel{"OK", "Cancel"};

TEST_F(AgesortWindow, ControlsStandWhereTheTableSaysAndEveryCaptionIsReadable)
{
    EXPECT_EQ(form->windowTitle(), "Упорядоченный динамический список");
    struct Control {
        QWidget* w;
        QRect rect;
    } controls[] = {{form->Age, {200, 144, 241, 21}}, {form->Pol, {200, 184, 241, 21}},
                    {form->Add, {72, 232, 161, 49}},  {form->Show, {240, 232, 161, 49}},
                    {form->Del, {408, 232, 161, 49}}, {form->DelAll, {72, 296, 497, 81}},
                    {form->Panel1, {72, 40, 497, 65}}};
    for (const Control& c : controls) EXPECT_EQ(c.w->geometry(), c.rect) << c.w->objectName().toStdString();
    EXPECT_EQ(form->Label1->pos(), QPoint(80, 80));
    EXPECT_EQ(form->Label2->pos(), QPoint(136, 144));
    EXPECT_EQ(form->Label3->pos(), QPoint(136, 184));
    EXPECT_EQ(form->Label2->text(), "ВОЗРАСТ");
    EXPECT_EQ(form->Label3->text(), "ПОЛ");
    for (QLabel* l : {form->Label2, form->Label3})
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
    for (QPushButton* b : {form->Add, form->Show, form->Del, form->DelAll})
        EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 8) << b->text().toStdString();
    EXPECT_EQ(form->Add->text(), "Добавить");
    EXPECT_EQ(form->Show->text(), "Показать");
    EXPECT_EQ(form->Del->text(), "Удалить");
    EXPECT_EQ(form->DelAll->text(), "Удалить весь список");

    const QString panel = "Чтобы добавить персону в список, введите пол и возраст и щелкните на кнопке Добавить.";
    EXPECT_EQ(form->Panel1->text(), panel);
    const QRect inside = form->Panel1->contentsRect();
    const QRect needed = form->Panel1->fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignCenter, panel);
    EXPECT_LE(needed.height(), inside.height());
    EXPECT_LE(needed.height(), 2 * form->Panel1->fontMetrics().lineSpacing());

    EXPECT_EQ(QApplication::focusWidget(), form->Age);
    QWidget* order[] = {form->Age, form->Pol, form->Add, form->Show, form->Del, form->DelAll};
    for (int i = 0; i + 1 < 6; ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]);
}

TEST_F(AgesortWindow, ActivatesOnceWhateverComesBackLater)
{
    EXPECT_EQ(form->Activations(), 1);
    Click(form->Show, kOk);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(form->Activations(), 1);
}

TEST_F(AgesortWindow, ShowOnAnEmptyList)
{
    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    ExpectDialog(seen[0], "agesort", DialogIcon::None, "В списке нет элементов.", kOk);
}

TEST_F(AgesortWindow, AddClearsTheBoxesAndShowListsInDescendingTextOrder)
{
    AddPerson("100", "Ж");
    EXPECT_EQ(form->Age->text(), "");
    EXPECT_EQ(form->Pol->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form->Age);
    AddPerson("30", "М");
    for (int twice = 0; twice < 2; ++twice) {
        const auto seen = Click(form->Show, kOk);
        ASSERT_EQ(seen.size(), 1);
        ExpectDialog(seen[0], "agesort", DialogIcon::None, "Список:\r30 М\r100 Ж\r", kOk);
        EXPECT_EQ(seen[0].shownText, "Список:\n30 М\n100 Ж\n");
    }
}

TEST_F(AgesortWindow, RemoveFoundAsksThenReportsWithTheTypedTexts)
{
    AddPerson("45", "женский");
    AddPerson("30", "мужской");
    Type("45", "женский");
    const auto seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    ExpectDialog(seen[0], "Warning", DialogIcon::Warning, "Узел будет удален из списка!", kOkCancel);
    ExpectDialog(seen[1], "Information", DialogIcon::Information,
                 "Узел\rВозраст: 45\rПол: женский\rудален из списка. ", kOk);
    EXPECT_EQ(Listing(), "30 \xEC\xF3\xE6\xF1\xEA\xEE\xE9\r");
    EXPECT_EQ(form->Age->text(), "");
    EXPECT_EQ(form->Pol->text(), "");
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->Age);
}

TEST_F(AgesortWindow, RemoveNotFoundReportsAndClearsTheBoxes)
{
    AddPerson("30", "М");
    Type("30", "Ж");
    const auto seen = Click(form->Del, kOk);
    ASSERT_EQ(seen.size(), 1);
    ExpectDialog(seen[0], "Error", DialogIcon::Error, "Узел\rВозраст: 30\rПол: Ж\rв списке не найден.", kOk);
    EXPECT_EQ(form->Age->text(), "");
    EXPECT_EQ(form->Pol->text(), "");
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->Age);
    EXPECT_EQ(form->List().ListText().count, 1);
}

TEST_F(AgesortWindow, RemoveAndRemoveAllOnAnEmptyListKeepTheTypedTexts)
{
    Type("30", "М");
    for (QPushButton* button : {form->Del, form->DelAll}) {
        const auto seen = Click(button, kOk);
        ASSERT_EQ(seen.size(), 1);
        ExpectDialog(seen[0], "Error", DialogIcon::Error, "Список пустой!", kOk);
        EXPECT_EQ(form->Age->text(), "30");
        EXPECT_EQ(form->Pol->text(), "М");
    }
}

class AgesortCancel : public AgesortWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgesortCancel, OnEitherWarningRemovesNothingAndSaysNothingMore)
{
    AddPerson("30", "М");
    Type("30", "М");
    auto seen = Click(form->Del, {GetParam()});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Узел будет удален из списка!");
    EXPECT_EQ(form->Age->text(), "30");
    EXPECT_EQ(form->Pol->text(), "М");

    seen = Click(form->DelAll, {GetParam()});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Весь список будет удалён!");
    EXPECT_EQ(form->List().ListText().count, 1);
    EXPECT_EQ(form->Age->text(), "30");
}

INSTANTIATE_TEST_SUITE_P(Answers, AgesortCancel, ::testing::Values("Cancel", "<Escape>", "<Close>"));

TEST_F(AgesortWindow, RemoveAllAsksThenEmptiesTheListAndLeavesTheBoxes)
{
    AddPerson("30", "М");
    AddPerson("20", "Ж");
    Type("x", "y");
    const auto seen = Click(form->DelAll, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    ExpectDialog(seen[0], "Warning", DialogIcon::Warning, "Весь список будет удалён!", kOkCancel);
    ExpectDialog(seen[1], "Information", DialogIcon::Information, "Список удалён!", kOk);
    EXPECT_TRUE(form->List().IsEmpty());
    EXPECT_EQ(form->Age->text(), "x");
    EXPECT_EQ(form->Pol->text(), "y");
}

TEST_F(AgesortWindow, CyrillicTextsRoundTripThroughTheCodePage)
{
    const QString longAge = "двадцать пять лет и ещё чуть-чуть"; // beyond 20 characters
    AddPerson(longAge, "Ёж");
    // Stored cut, in the code page, and shown back as typed.
    EXPECT_EQ(Listing().size(), 20 + 1 + 2 + 1);
    auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Список:\r" + longAge.left(20) + " Ёж\r");

    // The full typed text finds nothing; the message repeats it whole.
    Type(longAge, "Ёж");
    seen = Click(form->Del, kOk);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Узел\rВозраст: " + longAge + "\rПол: Ёж\rв списке не найден.");
    Type(longAge.left(20), "Ёж");
    seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(form->List().IsEmpty());
}

TEST_F(AgesortWindow, CharactersTheCodePageCannotHoldAreNotTaken)
{
    platform::testing::TypeText(form->Age, "ab");
    platform::testing::TypeText(form->Age, "☺日");
    platform::testing::TypeText(form->Age, "в");
    EXPECT_EQ(form->Age->text(), "abв");

    QApplication::clipboard()->setText("12☺34");
    form->Pol->setText("М");
    form->Pol->end(false);
    form->Pol->paste();
    EXPECT_EQ(form->Pol->text(), "М");
    QApplication::clipboard()->setText("ужской");
    form->Pol->paste();
    EXPECT_EQ(form->Pol->text(), "Мужской");
}

} // namespace

namespace {

TEST_F(AgesortWindow, ReturnOnAFocusedButtonDoesWhatItsClickDoes)
{
    Type("41", "М");
    form->Age->setFocus();
    for (int tab = 0; tab < 2; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Add);
    {
        DialogAnswerer none({});
        QTest::keyClick(form->Add, Qt::Key_Return);
        EXPECT_TRUE(none.seen().isEmpty());
    }
    EXPECT_EQ(form->Age->text(), "");
    form->Show->setFocus();
    DialogAnswerer answerer(kOk);
    QTest::keyClick(form->Show, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].text, "Список:\r41 М\r");
}

TEST_F(AgesortWindow, APastedLineBreakIsRefusedAndNeverReachesTheListing)
{
    struct {
        QLineEdit* box;
        QString paste;
    } table[] = {{form->Age, "12\n34"}, {form->Pol, "м\r\nж"}, {form->Age, "1\r"}, {form->Pol, "\tж"}};
    for (const auto& t : table) {
        Type("7", "Ж");
        t.box->setFocus();
        t.box->end(false);
        QApplication::clipboard()->setText(t.paste);
        t.box->paste();
        EXPECT_EQ(form->Age->text(), "7") << t.paste.toStdString();
        EXPECT_EQ(form->Pol->text(), "Ж") << t.paste.toStdString();
    }
    AddPerson("7", "Ж");
    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Список:\r7 Ж\r");
}

} // namespace
