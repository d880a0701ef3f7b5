// What a form's edit boxes take of a paste, a drop or an input method's
// commit, judged whole before anything is cut: a table of pastes against
// every kind of box, each paste made in every way a user makes one.
#include "platform/codepagevalidator.h"
#include "platform/form.h"
#include "platform/onelinebox.h"
#include "platform/testing/dropping.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// One box of each kind a form has.
class BoxesForm : public platform::TForm {
public:
    BoxesForm()
    {
        Plain = Place(new QLineEdit, "Plain", 8, 8, 200, 21);
        Numbers = Place(new QLineEdit, "Numbers", 8, 36, 200, 21);
        Numbers->setValidator(new QIntValidator(0, 99999, Numbers));
        CodePage = Place(new QLineEdit, "CodePage", 8, 64, 200, 21);
        CodePage->setValidator(new platform::CodePageValidator(CodePage));
        Limited = Place(new QLineEdit, "Limited", 8, 92, 200, 21);
        Limited->setValidator(new platform::CodePageValidator(Limited, 20));
        MaxLength = Place(new QLineEdit, "MaxLength", 8, 120, 200, 21);
        MaxLength->setMaxLength(20); // becomes the rule's limit
        Number = Place(new QLineEdit, "Number", 8, 148, 200, 21);
        platform::KeepNumberBox(Number);
    }
    QLineEdit* Plain;
    QLineEdit* Numbers;
    QLineEdit* CodePage;
    QLineEdit* Limited;   // the code page, at most 20 characters
    QLineEdit* MaxLength; // any characters, at most 20: Qt's own maximum length
    QLineEdit* Number;    // at most kNumberBoxChars, refused whole beyond them
};

class WholeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<BoxesForm>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    std::unique_ptr<BoxesForm> form;
};

QString Times(int n, const char16_t* piece) { return QString::fromUtf16(piece).repeated(n); }

// How a user pastes the clipboard's text into the focused box.
struct Way {
    const char* name;
    std::function<void(QLineEdit*)> paste;
};

void ByMenu(QLineEdit* box)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, box->rect().center(), box->mapToGlobal(box->rect().center()));
    QApplication::sendEvent(box, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no context menu";
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLatin1String("&Paste"))) paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
}

// Dropped after the box's text, as dragged from another program.
void ByDrop(QLineEdit* box)
{
    QMimeData data;
    data.setText(QApplication::clipboard()->text());
    const QPointF end(box->width() - 4, box->height() / 2);
    QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
}

const Way kWays[] = {
    {"Ctrl+V", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); }},
    {"Shift+Insert", [](QLineEdit* box) { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); }},
    {"the context menu", ByMenu},
    {"a drop", ByDrop},
};

struct PasteCase {
    const char* name;
    QString paste;
    // What each box then holds, from "5".
    QString plain, numbers, codePage, limited, maxLength;
};

// A box destroyed while it has the focus gets its last events (the focus
// going) when it is a line edit no more: the rule leaves them alone. (What
// it did wrong shows under the sanitizers: a call on the box as a line edit.)
TEST_F(WholeInput, ABoxDestroyedWithTheFocusIsLeftAlone)
{
    for (QLineEdit*& box : {std::ref(form->Plain), std::ref(form->CodePage)}) {
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        delete box;
        box = nullptr;
    }
    form->Numbers->setFocus();
    QTest::keyClicks(form->Numbers, "12");
    EXPECT_EQ(form->Numbers->text(), "12");
}

TEST_F(WholeInput, EveryPasteIsJudgedWholeInEveryKindOfBox)
{
    const QString j40k = Times(40000, u"ж");
    const QString a100k = Times(100001, u"a");
    const PasteCase table[] = {
        {"a line feed at the end", "25\n", "525", "525", "525", "525", "525"},
        {"CR LF at the end", "25\r\n", "525", "525", "525", "525", "525"},
        {"a carriage return at the end", "-y1\r", "5-y1", "5", "5-y1", "5-y1", "5-y1"},
        {"a line break alone", "\n", "5", "5", "5", "5", "5"},
        {"a line break inside", "2\n5", "5", "5", "5", "5", "5"},
        {"two line breaks at the end", "25\n\n", "5", "5", "5", "5", "5"},
        {"a tab besides the break", "2\t5\n", "5", "5", "5", "5", "5"},
        {"a break after 40 000 spaces", "8" + Times(40000, u" ") + "\nxyz", "5", "5", "5", "5", "5"},
        {"beyond the code page after 40 000", j40k + "中", "5" + j40k + "中", "5", "5", "5",
         "5" + j40k.left(19)},
        {"a tab after 40 000", j40k + "\t", "5", "5", "5", "5", "5"},
        {"40 000 that fit", j40k, "5" + j40k, "5", "5" + j40k, "5" + j40k.left(19), "5" + j40k.left(19)},
        {"40 000 and a final break", j40k + "\r\n", "5" + j40k, "5", "5" + j40k, "5" + j40k.left(19),
         "5" + j40k.left(19)},
        {"100 001 characters", a100k, "5" + a100k, "5", "5" + a100k, "5" + a100k.left(19), "5" + a100k.left(19)},
        {"short", "жё", "5жё", "5", "5жё", "5жё", "5жё"},
        {"beyond the code page, short", "ж☺", "5ж☺", "5", "5", "5", "5ж☺"},
        {"digits", "1234", "51234", "51234", "51234", "51234", "51234"},
        // Cut before a character of two halves rather than through it.
        {"two halves at the limit", Times(18, u"a") + "😀", "5" + Times(18, u"a") + "😀", "5", "5", "5",
         "5" + Times(18, u"a")},
    };
    for (const Way& way : kWays) {
        for (const PasteCase& c : table) {
            const std::pair<QLineEdit*, QString> boxes[] = {{form->Plain, c.plain},
                                                            {form->Numbers, c.numbers},
                                                            {form->CodePage, c.codePage},
                                                            {form->Limited, c.limited},
                                                            {form->MaxLength, c.maxLength}};
            for (const auto& [box, expected] : boxes) {
                box->setFocus();
                box->setText("5");
                box->end(false);
                QApplication::clipboard()->setText(c.paste);
                way.paste(box);
                EXPECT_EQ(box->text().size(), expected.size())
                    << way.name << ", " << c.name << ", " << box->objectName().toStdString();
                EXPECT_TRUE(box->text() == expected)
                    << way.name << ", " << c.name << ", " << box->objectName().toStdString();
            }
        }
    }
}

TEST_F(WholeInput, APasteIsCutToTheRoomLeftWhereverItGoes)
{
    struct {
        const char* name;
        QString before;
        int start, selected;
        QString paste, after;
    } table[] = {
        {"in the middle", "абвгд", 2, 0, Times(20, u"ж"), "аб" + Times(15, u"ж") + "вгд"},
        {"over a selection", Times(20, u"б"), 5, 10, Times(20, u"ж"), Times(5, u"б") + Times(10, u"ж") + Times(5, u"б")},
        {"over everything", Times(20, u"б"), 0, 20, Times(25, u"ж") + "\n", Times(20, u"ж")},
        {"into a full box", Times(20, u"б"), 20, 0, "ж", Times(20, u"б")},
        {"a final break in the middle", "12", 1, 0, "ab\r\n", "1ab2"},
    };
    for (const auto& t : table) {
        QLineEdit* box = form->Limited;
        box->setFocus();
        box->setText(t.before);
        box->setSelection(t.start, t.selected);
        if (t.selected == 0) box->setCursorPosition(t.start);
        QApplication::clipboard()->setText(t.paste);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), t.after) << t.name;
    }
}

// Typed text, one key or an input method's whole commit, keeps every line
// break out and is cut to the limit.
TEST_F(WholeInput, TypedTextIsJudgedWholeAndCutToTheLimit)
{
    struct {
        const char* name;
        QLineEdit* BoxesForm::*box;
        QString commit, after;
    } table[] = {
        {"a commit with a final break", &BoxesForm::Plain, "25\n", "5"},
        {"a commit beyond the code page", &BoxesForm::Limited, Times(30, u"ж") + "中", "5"},
        {"a long commit", &BoxesForm::Limited, Times(30, u"ж"), "5" + Times(19, u"ж")},
        {"a long commit, no limit", &BoxesForm::CodePage, Times(40000, u"ж"), "5" + Times(40000, u"ж")},
    };
    for (const auto& t : table) {
        QLineEdit* box = form.get()->*t.box;
        box->setFocus();
        box->setText("5");
        box->end(false);
        QInputMethodEvent commit;
        commit.setCommitString(t.commit);
        QApplication::sendEvent(box, &commit);
        EXPECT_TRUE(box->text() == t.after) << t.name << ": " << box->text().size();
    }
    for (QLineEdit* box : {form->Limited, form->MaxLength}) {
        box->setFocus();
        box->clear();
        platform::testing::TypeText(box, Times(25, u"ж"));
        EXPECT_EQ(box->text(), Times(20, u"ж")) << box->objectName().toStdString();
    }
}

// A number box refuses whole, with no layout of it, what would make it
// longer than any number: after "5", 4095 more characters fit, 4096 do not.
TEST_F(WholeInput, ANumberBoxRefusesWholeWhatWouldMakeItLongerThanANumber)
{
    constexpr int kLimit = platform::kNumberBoxChars;
    static_assert(kLimit == 4096);
    const QString fits = QString(kLimit - 1, u'7');
    const QString over = QString(kLimit, u'7');
    const struct {
        const char* name;
        QString paste, after;
    } table[] = {
        {"up to the limit", fits, "5" + fits},
        {"one beyond it", over, "5"},
        {"up to the limit and a final break", fits + "\n", "5" + fits},
        {"up to the limit and CR LF", fits + "\r\n", "5" + fits},
        {"one beyond it and a final break", over + "\n", "5"},
        {"a million digits", QString(1000000, u'1'), "5"},
        {"ten million digits", QString(10000000, u'1'), "5"},
        {"ten million and a break", QString(10000000, u'1') + "\n", "5"},
        {"a line break inside", "1\n2", "5"},
        {"short", "-1e3", "5-1e3"},
    };
    for (const Way& way : kWays) {
        for (const auto& t : table) {
            QLineEdit* box = form->Number;
            box->setFocus();
            box->setText("5");
            box->end(false);
            QApplication::clipboard()->setText(t.paste);
            way.paste(box);
            EXPECT_EQ(box->text().size(), t.after.size()) << way.name << ", " << t.name;
            EXPECT_TRUE(box->text() == t.after) << way.name << ", " << t.name;
        }
    }

    QLineEdit* box = form->Number;
    box->setFocus();
    // Over a selection the room is what the selection leaves.
    box->setText(QString(kLimit, u'1'));
    box->selectAll();
    QApplication::clipboard()->setText(QString(kLimit, u'2'));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(box->text() == QString(kLimit, u'2'));
    // A full box takes no key and no commit; a commit is refused whole, not cut.
    box->end(false);
    QTest::keyClick(box, Qt::Key_3);
    EXPECT_TRUE(box->text() == QString(kLimit, u'2'));
    box->setText(QString(kLimit - 4, u'1'));
    box->end(false);
    QInputMethodEvent commit;
    commit.setCommitString("23456");
    QApplication::sendEvent(box, &commit);
    EXPECT_TRUE(box->text() == QString(kLimit - 4, u'1')) << box->text().size();
    commit.setCommitString("2345");
    QApplication::sendEvent(box, &commit);
    EXPECT_TRUE(box->text() == QString(kLimit - 4, u'1') + "2345") << box->text().size();
}

// What a drag over a box is told, and what its drop is answered: the drag's
// source deletes what it offered only on an accepted move. A drop the box
// refuses is ignored; one it takes other than as dragged (cut to its limit,
// or without its final break) is a copy, never a move.
TEST_F(WholeInput, ADropTheBoxRefusesIsIgnoredAndOneItTakesInPartIsACopy)
{
    using platform::testing::DropAnswer;
    constexpr DropAnswer kIgnored{false, Qt::IgnoreAction, false, Qt::IgnoreAction};
    constexpr DropAnswer kCopied{true, Qt::CopyAction, true, Qt::CopyAction};
    constexpr DropAnswer kMoved{true, Qt::MoveAction, true, Qt::MoveAction};
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    const struct {
        const char* name;
        QLineEdit* BoxesForm::*box;
        QString text;
        Qt::DropActions actions;
        DropAnswer answer;
        QString after; // from "5"
    } table[] = {
        {"a line break inside", &BoxesForm::Plain, "1\n2", both, kIgnored, "5"},
        {"a line break inside, number box", &BoxesForm::Number, "1\n2", both, kIgnored, "5"},
        {"beyond the code page", &BoxesForm::Limited, "1😀2", both, kIgnored, "5"},
        {"beyond the code page, no limit", &BoxesForm::CodePage, "ßß", both, kIgnored, "5"},
        {"longer than a number", &BoxesForm::Number, QString(platform::kNumberBoxChars, u'1'), both, kIgnored, "5"},
        {"ten million digits", &BoxesForm::Number, QString(10000000, u'1'), both, kIgnored, "5"},
        {"cut to the limit", &BoxesForm::Limited, Times(25, u"ж"), both, kCopied, "5" + Times(19, u"ж")},
        {"cut, Qt's maximum length", &BoxesForm::MaxLength, Times(25, u"ж"), both, kCopied, "5" + Times(19, u"ж")},
        {"cut, where only a move is offered", &BoxesForm::Limited, Times(25, u"ж"), Qt::MoveAction, kIgnored, "5"},
        {"a final break", &BoxesForm::Plain, "25\n", both, kCopied, "525"},
        {"taken as dragged", &BoxesForm::Number, "12", both, kMoved, "512"},
        {"taken as dragged, up to the limit", &BoxesForm::Limited, Times(19, u"ж"), both, kMoved, "5" + Times(19, u"ж")},
        {"taken as dragged, a copy offered", &BoxesForm::Number, "12", Qt::CopyAction, kCopied, "512"},
    };
    for (const auto& t : table) {
        QLineEdit* box = form.get()->*t.box;
        box->setText("5");
        const DropAnswer seen = platform::testing::DropText(box, t.text, t.actions);
        EXPECT_EQ(seen.entered, t.answer.entered) << t.name;
        EXPECT_EQ(seen.overAction, t.answer.overAction) << t.name;
        EXPECT_EQ(seen.dropped, t.answer.dropped) << t.name;
        EXPECT_EQ(seen.dropAction, t.answer.dropAction) << t.name;
        EXPECT_TRUE(box->text() == t.after) << t.name << ": " << box->text().size();
    }
}

} // namespace
