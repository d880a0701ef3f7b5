// The person list window with its real widgets and real dialogs.
#include "agesort/form1.h"
#include "agesort/tests/window_fixture.h"

#include "platform/codepage.h"
#include "platform/testing/dialog_answerer.h"
#include "platform/testing/dropping.h"
#include "platform/testing/form_checks.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

namespace agesort {

using platform::DialogIcon;
using platform::testing::DialogAnswerer;
using platform::testing::ExpectCaptionsFit;
using platform::testing::ExpectGeometries;
using platform::testing::ExpectLabelsFit;
using platform::testing::ExpectTabOrder;
using platform::testing::SeenDialog;

namespace {

// Adds to the shared window fixture the helpers these tests lean on. They reach the list from two
// sides, through the widget's model and through the list's own listing, so that a test can check
// that the two agree.
class AgesortWindow : public AgesortWindowFixture {
protected:
    // Goes through the boxes and the Add button as a user would, so the new person passes the
    // boxes' limits first. Adding must bring up no dialog. A failed assertion here leaves only
    // this helper, and the calling test goes on.
    void AddPerson(const QString& age, const QString& pol)
    {
        Type(age, pol);
        ASSERT_TRUE(Click(form->Add).isEmpty());
    }

    // Checks one recorded dialog in full. OK is expected as the default button even when Cancel
    // stands beside it, and the button list is compared in order.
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
        // Sums the horizontal and vertical distance: a centre off by 1 and 2 pixels gives 3 and
        // passes, one off by 3 and 2 gives 5 and fails.
        EXPECT_LE((d.geometry.center() - screenCentre).manhattanLength(), 4); // rounding of odd sizes
    }

    QString Listing() const
    {
        return QString::fromStdString(form->List().ListText().text);
    }

    // What the list in the window shows, item by item.
    QStringList Shown() const
    {
        QStringList items;
        const QAbstractItemModel* model = form->Persons->model();
        for (int r = 0; r < model->rowCount(); ++r) items << model->index(r, 0).data().toString();
        return items;
    }

    // The listing as the Show dialog gives it, line by line.
    QStringList ListingLines() const
    {
        // Each person's line ends with a carriage return, so splitting leaves an empty piece at
        // the end: "30 М\r" gives "30 М" and "". An empty listing still splits into one empty
        // piece, so dropping the last is valid there too and leaves no lines.
        QStringList lines = QString::fromStdString(platform::Cp1251ToUtf8(form->List().ListText().text))
                                .split(QLatin1Char('\r'));
        lines.removeLast(); // after the last carriage return
        return lines;
    }

    QModelIndex Item(int row) const { return form->Persons->model()->index(row, 0); }

    // A click on the item, as a user makes it; no dialog may follow.
    void ClickItem(int row)
    {
        // An item scrolled out of sight has its rectangle outside the viewport, where a click
        // would miss it, so it is brought into view before the rectangle is asked for.
        form->Persons->scrollTo(Item(row));
        DialogAnswerer answerer({});
        // The click goes to the viewport, not to the list widget, because the viewport receives an
        // item view's mouse events and visualRect is given in its coordinates.
        QTest::mouseClick(form->Persons->viewport(), Qt::LeftButton, {},
                          form->Persons->visualRect(Item(row)).center());
        EXPECT_TRUE(answerer.seen().isEmpty());
    }
};

// Serves both as the buttons a dialog is expected to have and as the answers given to a single
// dialog.
const QStringList kOk{"OK"};
const QStringList kOkCancel{"OK", "Cancel"};

TEST_F(AgesortWindow, ControlsStandWhereTheTableSaysAndEveryCaptionIsReadable)
{
    EXPECT_EQ(form->windowTitle(), "Упорядоченный динамический список");
    ExpectGeometries({{form->Age, {200, 144, 241, 21}}, {form->Pol, {200, 184, 241, 21}},
                      {form->Add, {72, 232, 161, 49}},  {form->Show, {240, 232, 161, 49}},
                      {form->Del, {408, 232, 161, 49}}, {form->DelAll, {72, 296, 497, 81}},
                      {form->Panel1, {72, 40, 497, 65}}});
    EXPECT_EQ(form->Label1->pos(), QPoint(80, 80));
    EXPECT_EQ(form->Label2->pos(), QPoint(136, 144));
    EXPECT_EQ(form->Label3->pos(), QPoint(136, 184));
    EXPECT_EQ(form->Label2->text(), "ВОЗРАСТ");
    EXPECT_EQ(form->Label3->text(), "ПОЛ");
    ExpectLabelsFit({form->Label2, form->Label3});
    ExpectCaptionsFit({form->Add, form->Show, form->Del, form->DelAll});
    EXPECT_EQ(form->Add->text(), "Добавить");
    EXPECT_EQ(form->Show->text(), "Показать");
    EXPECT_EQ(form->Del->text(), "Удалить");
    EXPECT_EQ(form->DelAll->text(), "Удалить весь список");

    const QString panel = "Чтобы добавить персону в список, введите пол и возраст и щелкните на кнопке Добавить.";
    EXPECT_EQ(form->Panel1->text(), panel);
    const QRect inside = form->Panel1->contentsRect();
    // Lays the text out as the panel would, wrapped to its inner width, to learn the height it
    // needs. That height must fit the panel and come to no more than two lines, so a wider font or
    // a longer text fails here before it is clipped on screen.
    const QRect needed = form->Panel1->fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignCenter, panel);
    EXPECT_LE(needed.height(), inside.height());
    EXPECT_LE(needed.height(), 2 * form->Panel1->fontMetrics().lineSpacing());

    EXPECT_EQ(QApplication::focusWidget(), form->Age);
    ExpectTabOrder({form->Age, form->Pol, form->Add, form->Show, form->Del, form->DelAll});
}

TEST_F(AgesortWindow, ActivatesOnceWhateverComesBackLater)
{
    // The first activation starts the list empty; a later one must not again.
    AddPerson("30", "М");
    Click(form->Show, kOk);
    // A second top-level window takes the activation away, so that returning to the form activates
    // it again. Were the list started afresh at that point, the last Show would report an empty
    // list instead of the person added above.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Список:\r30 М\r");
}

TEST_F(AgesortWindow, ShowOnAnEmptyList)
{
    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    ExpectDialog(seen[0], "agesort", DialogIcon::None, "В списке нет элементов.", kOk);
}

// Ages compare as text, so 30 stands before 100 because '3' is greater than '1'. Showing the list
// twice proves that building the listing leaves the list as it was.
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
        // The dialog is handed carriage returns, yet what it paints and what is read from it have
        // line feeds, so the three texts are checked apart.
        EXPECT_EQ(seen[0].shownText, "Список:\n30 М\n100 Ж\n");
        EXPECT_EQ(seen[0].readText, "Список:\n30 М\n100 Ж\n");
        EXPECT_FALSE(seen[0].scrolls);
    }
}

// More persons than the screen has lines for: the same dialog, its listing
// scrolled in a box that paints a screenful at a time and reads whole.
TEST_F(AgesortWindow, ALongListingScrollsAndReadsEveryPersonInOrder)
{
    QList<std::pair<QString, QString>> persons;
    // Yields 3000 different ages in scrambled order: 3001 is prime and does not divide 7919, so
    // the remainders do not repeat for i below 3001. They begin 0, 1917, 833. Distinct ages matter
    // because the sort below compares ages alone and would leave the order of equal ones open,
    // while the list puts the later one first.
    for (int i = 0; i < 3000; ++i)
        persons.append({QString::number(i * 7919 % 3001), i % 2 ? QStringLiteral("Ж") : QStringLiteral("мужской")});
    // Inserts through the model, already converted to the code page, which spares thousands of
    // rounds of typing and clicking. The texts are short enough not to be cut, so the expected
    // listing can be built from them unchanged.
    for (const auto& [age, pol] : persons)
        form->Persons->Model()->Insert(*platform::Utf8ToCp1251(age.toStdString()),
                                       *platform::Utf8ToCp1251(pol.toStdString()));
    // Descending by the age's bytes: digits compare as their characters do.
    std::sort(persons.begin(), persons.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QString expected = "Список:\r";
    for (const auto& [age, pol] : persons) expected += age + " " + pol + "\r";

    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    ExpectDialog(seen[0], "agesort", DialogIcon::None, expected, kOk);
    EXPECT_TRUE(seen[0].scrolls);
    QString lines = expected;
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_EQ(seen[0].shownText, lines);
    EXPECT_EQ(seen[0].readText, lines);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(seen[0].geometry));
}

TEST_F(AgesortWindow, RemoveFoundAsksThenReportsWithTheTypedTexts)
{
    AddPerson("45", "женский");
    AddPerson("30", "мужской");
    Type("45", "женский");
    // The two answers go to two dialogs in turn: the first confirms the warning, the second closes
    // the report that follows the removal.
    const auto seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    ExpectDialog(seen[0], "Warning", DialogIcon::Warning, "Узел будет удален из списка!", kOkCancel);
    ExpectDialog(seen[1], "Information", DialogIcon::Information,
                 "Узел\rВозраст: 45\rПол: женский\rудален из списка. ", kOk);
    // What remains is held in the code page, one byte a character: the seven bytes after the space
    // spell мужской.
    EXPECT_EQ(Listing(), "30 \xEC\xF3\xE6\xF1\xEA\xEE\xE9\r");
    EXPECT_EQ(form->Age->text(), "");
    EXPECT_EQ(form->Pol->text(), "");
    // The window becomes active again some time after the dialog closes, and focusWidget names a
    // widget only in the active window, so the focus cannot be checked before this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->Age);
}

TEST_F(AgesortWindow, RemoveNotFoundReportsAndClearsTheBoxes)
{
    AddPerson("30", "М");
    // Matches the stored person in age but not in pol, so finding by age alone would go wrong
    // here. The search fails without any warning first, and the boxes are emptied all the same.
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
    // An empty list is reported before any question is asked, hence one dialog and not two. As the
    // boxes keep their texts, the second button is tried with the same ones.
    for (QPushButton* button : {form->Del, form->DelAll}) {
        const auto seen = Click(button, kOk);
        ASSERT_EQ(seen.size(), 1);
        ExpectDialog(seen[0], "Error", DialogIcon::Error, "Список пустой!", kOk);
        EXPECT_EQ(form->Age->text(), "30");
        EXPECT_EQ(form->Pol->text(), "М");
    }
}

// The parameter is the way the warning is dismissed, handed to the dialog answerer as its single
// answer.
class AgesortCancel : public AgesortWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgesortCancel, OnEitherWarningRemovesNothingAndSaysNothingMore)
{
    AddPerson("30", "М");
    Type("30", "М");
    auto seen = Click(form->Del, {GetParam()});
    // A single dialog means that no report followed the refusal. The typed texts stay, so the same
    // removal can be tried again.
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

// The Cancel button, the Escape key and closing the dialog must count as the same refusal; none of
// them may fall through to the default OK.
INSTANTIATE_TEST_SUITE_P(Answers, AgesortCancel, ::testing::Values("Cancel", "<Escape>", "<Close>"));

TEST_F(AgesortWindow, RemoveAllAsksThenEmptiesTheListAndLeavesTheBoxes)
{
    AddPerson("30", "М");
    AddPerson("20", "Ж");
    // These texts match nobody in the list, and they are still there at the end: removing everyone
    // neither looks at the boxes nor clears them.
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
    // The first 20 characters of the age, the space between the two texts, the two letters of Ёж
    // and the closing carriage return make 24.
    AddPerson(longAge, "Ёж");
    // Stored cut, in the code page, and shown back as typed.
    EXPECT_EQ(Listing().size(), 20 + 1 + 2 + 1);
    auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    // The cut falls just after "и", so the kept age ends in a space: 8 + 1 + 4 + 1 + 3 + 1 + 1 + 1
    // = 20 characters. The listing adds its own separator, and two spaces stand before Ёж.
    // Trimming the text anywhere on the way would fail here.
    EXPECT_EQ(seen[0].text, "Список:\r" + longAge.left(20) + " Ёж\r");

    // The same typed texts find the person they added.
    Type(longAge, "Ёж");
    seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].text, "Узел\rВозраст: " + longAge.left(20) + "\rПол: Ёж\rудален из списка. ");
    EXPECT_TRUE(form->List().IsEmpty());
}

// A box takes at most the 20 characters the list keeps; what is typed beyond
// them is refused as a character outside the code page is, so the box shows
// what Add keeps and Del looks for.
TEST_F(AgesortWindow, TheBoxesTakeTwentyCharactersAndDelFindsWhatAddKept)
{
    const QString typed = "12345678901234567890123";
    Type(typed, "М");
    EXPECT_EQ(form->Age->text(), typed.left(20));
    // Continues from the "М" already in the box, so 19 more characters fit. The final "о" would be
    // the twenty-first and is refused.
    platform::testing::TypeText(form->Pol, "ужской и ещё немного");
    EXPECT_EQ(form->Pol->text(), "Мужской и ещё немног");
    form->Pol->setText("М");
    form->Age->setFocus();
    // Selects the last two digits of a full box. Typing x replaces both, leaving 18 + 1 = 19
    // characters; a limit that ignored the selection would refuse the key because the box is full.
    form->Age->setSelection(18, 2); // a selection typed over stays within the limit
    platform::testing::TypeText(form->Age, "x");
    EXPECT_EQ(form->Age->text(), typed.left(18) + "x");
    ASSERT_TRUE(Click(form->Add).isEmpty());

    // Add has emptied the boxes, so the same keystrokes are repeated to show that they lead Del to
    // the very text Add stored.
    Type(typed, "М");
    form->Age->setSelection(18, 2);
    platform::testing::TypeText(form->Age, "x");
    const auto seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].text, "Узел\rВозраст: " + typed.left(18) + "x\rПол: М\rудален из списка. ");
    EXPECT_TRUE(form->List().IsEmpty());

    // Texts set by the program rather than typed are cut by Del as by Add.
    AddPerson("21", "Ж");
    form->Age->setText("21");
    form->Pol->setText("Ж");
    ASSERT_EQ(Click(form->Del, {"OK", "OK"}).size(), 2);
    EXPECT_TRUE(form->List().IsEmpty());
}

TEST_F(AgesortWindow, CharactersTheCodePageCannotHoldAreNotTaken)
{
    platform::testing::TypeText(form->Age, "ab");
    platform::testing::TypeText(form->Age, "☺日");
    // A letter the code page does hold is still taken after the refused ones, so a refusal does
    // not block later typing.
    platform::testing::TypeText(form->Age, "в");
    EXPECT_EQ(form->Age->text(), "abв");

    // One character outside the code page refuses the whole paste; the digits around it are not
    // let in on their own. The second paste, all Cyrillic, shows that pasting itself works.
    QApplication::clipboard()->setText("12☺34");
    form->Pol->setText("М");
    // Moves the cursor to the end without selecting, so that a paste adds to the text instead of
    // replacing it.
    form->Pol->end(false);
    form->Pol->paste();
    EXPECT_EQ(form->Pol->text(), "М");
    QApplication::clipboard()->setText("ужской");
    form->Pol->paste();
    EXPECT_EQ(form->Pol->text(), "Мужской");
}

// The list below the buttons.

struct ListStep {
    const char* what;
    QString age, pol;
    // A pointer to the form's member, not to a button, so the table names a button without needing
    // a window; the loop applies it to the form under test.
    QPushButton* TForm1::*button;
    // One answer for each dialog the step should raise, so their number is also the expected
    // number of dialogs.
    QStringList answers;
    // The complete contents after the step, not just the change.
    QStringList shown;
};

TEST_F(AgesortWindow, TheListShowsTheListingAfterEveryButton)
{
    const QString longAge = "двадцать пять лет и ещё";
    // The steps share one window and build on each other: each expected list follows from the one
    // before, so a row cannot be moved, added or dropped without reworking those after it. The
    // last step adds a person with two empty texts, whose item is the lone separating space.
    const ListStep steps[] = {
        {"add", "100", "Ж", &TForm1::Add, {}, {"100 Ж"}},
        {"add before", "30", "М", &TForm1::Add, {}, {"30 М", "100 Ж"}},
        {"add an identical", "30", "М", &TForm1::Add, {}, {"30 М", "30 М", "100 Ж"}},
        {"add cut", longAge, "женский", &TForm1::Add, {}, {longAge.left(20) + " женский", "30 М", "30 М", "100 Ж"}},
        {"remove not found", "30", "Ж", &TForm1::Del, {"OK"}, {longAge.left(20) + " женский", "30 М", "30 М", "100 Ж"}},
        {"remove cancelled", "100", "Ж", &TForm1::Del, {"Cancel"}, {longAge.left(20) + " женский", "30 М", "30 М", "100 Ж"}},
        {"remove", "100", "Ж", &TForm1::Del, {"OK", "OK"}, {longAge.left(20) + " женский", "30 М", "30 М"}},
        {"remove one of two", "30", "М", &TForm1::Del, {"OK", "OK"}, {longAge.left(20) + " женский", "30 М"}},
        {"show", "", "", &TForm1::Show, {"OK"}, {longAge.left(20) + " женский", "30 М"}},
        {"remove all cancelled", "", "", &TForm1::DelAll, {"<Escape>"}, {longAge.left(20) + " женский", "30 М"}},
        {"remove all", "", "", &TForm1::DelAll, {"OK", "OK"}, {}},
        {"remove on empty", "30", "М", &TForm1::Del, {"OK"}, {}},
        {"add after all went", "", "", &TForm1::Add, {}, {" "}},
    };
    for (const ListStep& step : steps) {
        SCOPED_TRACE(step.what);
        Type(step.age, step.pol);
        const auto seen = Click(form.get()->*step.button, step.answers);
        EXPECT_EQ(seen.size(), step.answers.size());
        EXPECT_EQ(Shown(), step.shown);
        // The widget is compared with the list's own listing as well, so a missed or doubled row
        // notice shows up even if the table were wrong.
        EXPECT_EQ(Shown(), ListingLines());
    }
}

TEST_F(AgesortWindow, TheListFillsTheFreeBandAndScrolls)
{
    const QRect band = form->Persons->geometry();
    const QRect caption = form->Label4->geometry();
    EXPECT_EQ(form->Label4->text(), "Список персон");
    EXPECT_TRUE(form->Label4->isVisible());
    ExpectLabelsFit({form->Label4});
    EXPECT_EQ(caption.left(), 72);
    EXPECT_GT(caption.top(), form->DelAll->geometry().bottom());
    EXPECT_LT(caption.bottom(), band.top());
    EXPECT_EQ(band.left(), 72);
    // QRect counts its right edge as the last pixel inside: 72 + 497 = 569, less one is 568, in
    // line with the wide button above.
    EXPECT_EQ(band.right(), 569 - 1);
    EXPECT_LE(band.bottom(), form->height() - 1);
    // Only direct children share the form's coordinates with the band. The list's own inner
    // widgets, such as its viewport, would overlap it and have to be left out.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != form->Persons) {
            EXPECT_FALSE(w->geometry().intersects(band)) << w->objectName().toStdString();
        }
    }
    EXPECT_TRUE(form->Persons->isVisible());
    EXPECT_EQ(form->Persons->accessibleName(), "Список персон");
    // Tab reaches the list after the last button.
    form->DelAll->setFocus();
    QTest::keyClick(form->DelAll, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Persons);

    // Ages 10 to 39 all have two digits, so text order equals number order: 39 comes first and 10
    // last, in row 29.
    for (int i = 0; i < 30; ++i) AddPerson(QString::number(10 + i), "М");
    ASSERT_EQ(Shown().size(), 30);
    const QScrollBar* bar = form->Persons->verticalScrollBar();
    // The scroll bar appears only once the view has laid out its new rows, which may take a turn
    // of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }));
    const QRect seen = form->Persons->viewport()->rect();
    EXPECT_FALSE(seen.contains(form->Persons->visualRect(Item(29))));
    form->Persons->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Persons, Qt::Key_End);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(form->Persons->visualRect(Item(29))); }));

    // Whole rows of the height the items ask for, down to the window's margin.
    const int row = form->Persons->sizeHintForRow(0);
    // Also keeps the remainder taken below from dividing by zero.
    ASSERT_GT(row, 0);
    EXPECT_EQ(form->Persons->visualRect(Item(29)).height(), row);
    // No row may be shown in part: with rows 17 pixels high, a viewport of 68 holds exactly four,
    // while one of 70 would leave 2 pixels over and fail.
    EXPECT_EQ(seen.height() % row, 0) << seen.height() << " / " << row;
    EXPECT_GE(seen.height(), 2 * row);
    EXPECT_EQ(form->Persons->visualRect(Item(29)).bottom(), seen.bottom()); // the last row whole at the bottom
    // Rounding down to whole rows may leave a gap below the list, but no more than a row beyond
    // the margin. Rows of 17 pixels allow the bottom edge to lie at most 29 above the form's
    // height.
    EXPECT_GE(band.bottom(), form->height() - 12 - row);
}

struct PickCase {
    const char* name;
    QList<QPair<QString, QString>> persons; // in the order added
    // Counts in the order shown, which is descending by age, not in the order added.
    int row;
    QString age, pol;                       // what the boxes then hold
    QStringList after;                      // the list after Remove
};

// Google Test finds this by its name and prints the case's name in a failure, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class AgesortPick : public AgesortWindow, public ::testing::WithParamInterface<PickCase> {};

TEST_P(AgesortPick, AClickFillsTheBoxesAndRemoveThenTakesThatPerson)
{
    const PickCase& c = GetParam();
    for (const auto& [age, pol] : c.persons) AddPerson(age, pol);
    const QStringList before = Shown();
    // Puts texts in both boxes that no case expects, so the click is seen to replace them, even
    // with empty ones.
    Type("x", "y");
    ClickItem(c.row);
    EXPECT_EQ(form->Age->text(), c.age);
    EXPECT_EQ(form->Pol->text(), c.pol);
    EXPECT_EQ(QApplication::focusWidget(), form->Persons);
    EXPECT_EQ(Shown(), before);

    // Remove is given nothing but what the click put in the boxes, so a text altered on the way
    // would end in the not-found error, one dialog instead of two.
    const auto seen = Click(form->Del, {"OK", "OK"});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, "Узел будет удален из списка!");
    EXPECT_EQ(seen[1].text, "Узел\rВозраст: " + c.age + "\rПол: " + c.pol + "\rудален из списка. ");
    EXPECT_EQ(Shown(), c.after);
    EXPECT_EQ(Shown(), ListingLines());
}

// In "texts with spaces" both persons read "3 0 М Ж" in the list, so the boxes cannot be filled by
// splitting the line at a space; the texts must come from the person itself. The shorter age "3"
// sorts below "3 0", which puts it in row 1.
INSTANTIATE_TEST_SUITE_P(Table, AgesortPick, ::testing::Values(
    PickCase{"middle", {{"50", "Ж"}, {"30", "М"}, {"10", "Ж"}}, 1, "30", "М", {"50 Ж", "10 Ж"}},
    PickCase{"texts with spaces", {{"3 0", "М Ж"}, {"3", "0 М Ж"}}, 1, "3", "0 М Ж", {"3 0 М Ж"}},
    PickCase{"cut", {{"двадцать пять лет и ещё", "женский"}}, 0, "двадцать пять лет и ", "женский", {}},
    PickCase{"empty", {{"5", "М"}, {"", ""}}, 1, "", "", {"5 М"}}));

TEST_F(AgesortWindow, PickingTheLaterOfTwoIdenticalPersonsRemovesTheOneNearerTheHead)
{
    AddPerson("30", "М");
    AddPerson("30", "М");
    AddPerson("20", "Ж");
    // The two persons look the same in the list, so only the node addresses, noted before the
    // removal, tell which of them went.
    const TPersonNode* nearer = form->List().First();
    const TPersonNode* later = nearer->Next;
    ClickItem(1);
    // The click hands over texts, not a row, and the search for them starts at the head. Picking
    // row 1 therefore removes row 0, and the node that was second becomes the first.
    Click(form->Del, {"OK", "OK"});
    EXPECT_EQ(Shown(), QStringList({"30 М", "20 Ж"}));
    EXPECT_EQ(form->List().First(), later);
}

TEST_F(AgesortWindow, ArrowsMoveInTheListAndEnterPicks)
{
    AddPerson("50", "Ж");
    AddPerson("30", "М");
    AddPerson("10", "Ж");
    Type("x", "y");
    form->Persons->setFocus(Qt::TabFocusReason);
    DialogAnswerer answerer({});
    // Tabbing in makes the first person current, not picked.
    EXPECT_EQ(form->Age->text(), "x");
    EXPECT_EQ(form->Pol->text(), "y");
    // Each move picks the person it lands on.
    const struct {
        Qt::Key key;
        const char* age;
        const char* pol;
    } moves[] = {{Qt::Key_Down, "30", "М"}, {Qt::Key_Down, "10", "Ж"}, {Qt::Key_Up, "30", "М"},
                 {Qt::Key_Home, "50", "Ж"}, {Qt::Key_End, "10", "Ж"},  {Qt::Key_F2, "10", "Ж"}};
    // Starts from row 0, made current by tabbing in. The moves then visit rows 1, 2, 1, 0 and 2,
    // and F2, the usual edit key, stays on row 2 and changes nothing.
    for (const auto& move : moves) {
        QTest::keyClick(form->Persons, move.key);
        EXPECT_EQ(form->Age->text(), move.age) << QKeySequence(move.key).toString().toStdString();
        EXPECT_EQ(form->Pol->text(), move.pol) << QKeySequence(move.key).toString().toStdString();
    }
    // Return and Enter put the highlighted person's texts back.
    QTest::keyClick(form->Persons, Qt::Key_Up);
    // Overwrites what the arrow key had just picked; without this, the texts would already be
    // right and Return could do nothing unnoticed.
    Type("x", "y");
    QTest::keyClick(form->Persons, Qt::Key_Return);
    EXPECT_EQ(form->Age->text(), "30");
    EXPECT_EQ(form->Pol->text(), "М");
    QTest::keyClick(form->Persons, Qt::Key_End);
    Type("x", "y");
    QTest::keyClick(form->Persons, Qt::Key_Enter);
    EXPECT_EQ(form->Age->text(), "10");
    EXPECT_EQ(form->Pol->text(), "Ж");
    EXPECT_EQ(QApplication::focusWidget(), form->Persons);
    // Read-only: no key or double click opens an editor on an item.
    QTest::mouseDClick(form->Persons->viewport(), Qt::LeftButton, {}, form->Persons->visualRect(Item(0)).center());
    // An editor opened on a text item would be a line edit inside the list, so finding none shows
    // that neither F2 nor the double click began an edit.
    EXPECT_EQ(form->Persons->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(Shown(), QStringList({"50 Ж", "30 М", "10 Ж"}));
    EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST_F(AgesortWindow, ReturnInAgeGoesToPolAndReturnInPolAdds)
{
    AddPerson("50", "Ж");
    form->Age->setFocus();
    platform::testing::TypeText(form->Age, "30");
    DialogAnswerer answerer({});
    QTest::keyClick(form->Age, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->Pol);
    EXPECT_EQ(form->Age->text(), "30");
    // Return in the first box only moves the focus; the list still holds just the person added
    // before.
    EXPECT_EQ(Shown(), QStringList({"50 Ж"}));
    platform::testing::TypeText(form->Pol, "М");
    QTest::keyClick(form->Pol, Qt::Key_Return);
    EXPECT_EQ(Shown(), QStringList({"50 Ж", "30 М"}));
    EXPECT_EQ(ListingLines(), QStringList({"50 Ж", "30 М"}));
    EXPECT_EQ(form->Age->text(), "");
    EXPECT_EQ(form->Pol->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form->Age);
    EXPECT_TRUE(answerer.seen().isEmpty());
}

} // namespace

namespace {

TEST_F(AgesortWindow, ReturnOnAFocusedButtonDoesWhatItsClickDoes)
{
    Type("41", "М");
    form->Age->setFocus();
    // Two steps along the tab order, from Age to Pol and on to Add, so the button gets its focus
    // as a keyboard user would give it.
    for (int tab = 0; tab < 2; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Add);
    {
        // Kept in its own block so that this answerer, which expects no dialog, is gone before the
        // next one is set up to answer the Show dialog.
        DialogAnswerer none({});
        QTest::keyClick(form->Add, Qt::Key_Return);
        EXPECT_TRUE(none.seen().isEmpty());
    }
    EXPECT_EQ(form->Age->text(), "");
    form->Show->setFocus();
    DialogAnswerer answerer(kOk);
    // The Enter key of the number pad is a key of its own in Qt, apart from Return, so both are
    // tried on the buttons.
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
        // Fills both boxes anew for each row, so a paste wrongly taken in one round cannot hide or
        // cause a failure in the next.
        Type("7", "Ж");
        t.box->setFocus();
        t.box->end(false);
        QApplication::clipboard()->setText(t.paste);
        t.box->paste();
        EXPECT_EQ(form->Age->text(), "7") << t.paste.toStdString();
        EXPECT_EQ(form->Pol->text(), "Ж") << t.paste.toStdString();
    }
    // A carriage return is what ends a person's line in the listing, so one kept inside a text
    // would make a single person read as two lines.
    AddPerson("7", "Ж");
    const auto seen = Click(form->Show, kOk);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Список:\r7 Ж\r");
}

// A drop the box refuses is ignored, so a drag that moves keeps its text in
// its source; one cut to the 20 characters is a copy, never a move; the box
// shows what Add then keeps.
TEST_F(AgesortWindow, ADropTheBoxRefusesIsIgnoredAndOneItCutsIsACopy)
{
    const QString zh25(25, u'ж');
    const struct {
        const char* name;
        QString text;
        bool dropped;
        Qt::DropAction action;
        QString after; // from "5"
    } table[] = {
        {"a line break inside", "1\n2", false, Qt::IgnoreAction, "5"},
        {"beyond the code page", "1😀2", false, Qt::IgnoreAction, "5"},
        {"beyond the code page, letters", "ßß", false, Qt::IgnoreAction, "5"},
        {"cut to 20", zh25, true, Qt::CopyAction, "5" + zh25.left(19)},
        {"as dragged", "1ж", true, Qt::MoveAction, "51ж"},
    };
    for (QLineEdit* box : {form->Age, form->Pol}) {
        for (const auto& t : table) {
            // Each drop starts from one character, leaving room for 19: of the 25 dragged, 19 go
            // in and 6 do not. Reported as a move, the drop would let the source delete all 25.
            box->setText("5");
            const platform::testing::DropAnswer answer = platform::testing::DropText(box, t.text);
            EXPECT_EQ(answer.dropped, t.dropped) << box->objectName().toStdString() << ", " << t.name;
            EXPECT_EQ(answer.dropAction, t.action) << box->objectName().toStdString() << ", " << t.name;
            EXPECT_EQ(box->text(), t.after) << box->objectName().toStdString() << ", " << t.name;
        }
    }
    form->Age->setText("5");
    // Takes the cut drop on through Add and Show, so the text the box displayed is proved to be
    // the text the list stored.
    ASSERT_EQ(platform::testing::DropText(form->Age, zh25).dropAction, Qt::CopyAction);
    form->Pol->setText("М");
    ASSERT_TRUE(Click(form->Add).isEmpty());
    const auto seen = Click(form->Show, {"OK"});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Список:\r5" + zh25.left(19) + " М\r");
}

} // namespace

} // namespace agesort
