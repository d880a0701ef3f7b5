// The integrator's boxes under the pastes that once got past their rule: a
// line break far into a long paste, a paste longer than Qt's default maximum
// length, a copied cell with its final line break, pastes and drops longer
// than any number, and the messages that quote what the boxes hold.
#include "odesolve/window/form1.h"

#include "platform/onelinebox.h"
#include "platform/testing/dialog_answerer.h"
#include "platform/testing/dropping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace odesolve {

namespace {

TEST(OdesolvePaste, EveryBoxJudgesAPasteWholeAndTakesItUncut)
{
    auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTabBar* bar = form->Views->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(form->Equations)).center());
    ASSERT_EQ(form->Views->currentWidget(), form->Equations);

    // A formula of 100 001 characters, whose names are whole.
    QString longFormula = QStringLiteral("y1");
    while (longFormula.size() < 100001) longFormula += QStringLiteral(" + y1");
    struct {
        const char* what;
        QLineEdit* box;
        QString before, paste, after;
    } table[] = {
        {"a break after 40 000 spaces", form->Edit3, "10", "8" + QString(40000, u' ') + "\nxyz", "10"},
        {"a copied cell", form->Edit3, "10", "25\n", "1025"},
        {"a copied formula", form->Equations->Formula[1], "", "-y1\r\n", "-y1"},
        {"a formula beyond the default maximum length", form->Equations->Formula[1], "", longFormula, longFormula},
        {"a long formula with a break inside", form->Equations->Formula[1], "y1", longFormula + "\n+ y2", "y1"},
    };
    for (const auto& t : table) {
        t.box->setFocus();
        t.box->setText(t.before);
        t.box->end(false);
        QApplication::clipboard()->setText(t.paste);
        QTest::keyClick(t.box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(t.box->text().size(), t.after.size()) << t.what;
        EXPECT_TRUE(t.box->text() == t.after) << t.what;
    }

    // The long formula, whole in its box, is judged whole when run: no longer
    // as the name cut in half at Qt's default maximum length.
    form->Equations->Formula[1]->setText(longFormula);
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
    const char* inputs[] = {"0", "2", "8", "4", "3"};
    for (int i = 0; i < 5; ++i) edits[i]->setText(inputs[i]);
    platform::testing::DialogAnswerer answers({"OK"});
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(answers.seen().size(), 1);
    EXPECT_TRUE(answers.seen()[0].text.startsWith("y2'")) << answers.seen()[0].text.toStdString();
    EXPECT_FALSE(answers.seen()[0].text.contains("unknown", Qt::CaseInsensitive)) << answers.seen()[0].text.toStdString();
    EXPECT_EQ(form->Memo1->Text().trimmed(), "Memo1");
}

class OdesolveNumberBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTabBar* bar = form->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(form->Equations)).center());
        ASSERT_EQ(form->Views->currentWidget(), form->Equations);
    }

    QList<QLineEdit*> NumberBoxes() const
    {
        QList<QLineEdit*> boxes{form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (QLineEdit* start : form->Equations->StartingValue) boxes.append(start);
        return boxes;
    }

    static void Paste(QLineEdit* box, const QString& before, const QString& text)
    {
        box->setFocus();
        box->setText(before);
        box->end(false);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // The one error box a click on Button1 shows, answered.
    QString ClickError()
    {
        platform::testing::DialogAnswerer answers({"OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        if (answers.seen().size() != 1) return QStringLiteral("%1 dialogs").arg(answers.seen().size());
        return answers.seen()[0].shownText;
    }

    std::unique_ptr<TForm1> form;
};

// Every number box, the starting values' too, takes at most 4096 characters
// and refuses whole a paste beyond them; the formula boxes keep taking any
// length, for the formula's own check.
TEST_F(OdesolveNumberBoxes, APasteLongerThanANumberIsRefusedWhole)
{
    const int limit = platform::kNumberBoxChars;
    const struct {
        const char* name;
        QString before, paste, after;
    } table[] = {
        {"up to the limit", "1", QString(limit - 1, u'0'), "1" + QString(limit - 1, u'0')},
        {"one beyond it", "1", QString(limit, u'0'), "1"},
        {"a million digits", "", QString(1000000, u'1'), ""},
        {"ten million digits", "2", QString(10000000, u'1'), "2"},
        {"a copied cell", "2", "5\r\n", "25"},
    };
    for (QLineEdit* box : NumberBoxes()) {
        for (const auto& t : table) {
            Paste(box, t.before, t.paste);
            EXPECT_EQ(box->text().size(), t.after.size()) << box->objectName().toStdString() << ", " << t.name;
            EXPECT_TRUE(box->text() == t.after) << box->objectName().toStdString() << ", " << t.name;
        }
    }
    QLineEdit* formula = form->Equations->Formula[0];
    Paste(formula, "y1", QString(" + 1").repeated(limit));
    EXPECT_EQ(formula->text().size(), 2 + 4 * limit);
}

// A drop the box refuses is ignored, so a drag that moves leaves its source
// as it was; one taken as dragged may move.
TEST_F(OdesolveNumberBoxes, ADropTheBoxRefusesIsIgnored)
{
    const struct {
        const char* name;
        QString text, after;
        bool dropped;
        Qt::DropAction action;
    } table[] = {
        {"a line break inside", "1\n2", "0", false, Qt::IgnoreAction},
        {"longer than a number", QString(platform::kNumberBoxChars, u'1'), "0", false, Qt::IgnoreAction},
        {"ten million digits", QString(10000000, u'1'), "0", false, Qt::IgnoreAction},
        {"digits", "12", "012", true, Qt::MoveAction},
        {"a copied cell", "12\n", "012", true, Qt::CopyAction},
    };
    for (QLineEdit* box : {form->Edit1, form->Equations->StartingValue[0]}) {
        for (const auto& t : table) {
            box->setText("0");
            const platform::testing::DropAnswer answer = platform::testing::DropText(box, t.text);
            EXPECT_EQ(answer.dropped, t.dropped) << box->objectName().toStdString() << ", " << t.name;
            EXPECT_EQ(answer.dropAction, t.action) << box->objectName().toStdString() << ", " << t.name;
            if (t.dropped) EXPECT_TRUE(box->text() == t.after) << box->objectName().toStdString() << ", " << t.name;
            else EXPECT_EQ(box->text(), "0") << box->objectName().toStdString() << ", " << t.name;
        }
    }
}

// The error box quotes at most 32 characters of the box's text, and names a
// control that would turn the message around; short texts as they are.
TEST_F(OdesolveNumberBoxes, TheErrorBoxQuotesAtMost32CharactersAndNamesDirectionControls)
{
    const QString ellipsis(QChar(0x2026));
    const QString longest(platform::kNumberBoxChars, u'a');
    const struct {
        const char* name;
        QLineEdit* TForm1::*box;
        int start; // or the starting value's row, from 1
        QString text, message;
    } table[] = {
        {"short", &TForm1::Edit1, 0, "abc", "'abc' is not a valid floating point value."},
        {"the longest a box takes", &TForm1::Edit1, 0, longest,
         "'" + QString(32, u'a') + ellipsis + "' is not a valid floating point value."},
        {"a direction override", &TForm1::Edit1, 0, QString(QChar(0x202E)) + "12",
         "'[a layout control (U+202E)]12' is not a valid floating point value."},
        {"a count, long", &TForm1::Edit3, 0, "3e9" + QString(40, u' '),
         "'3e9" + QString(29, u' ') + ellipsis + "' is out of range for NumIntervals."},
        {"a starting value, long", nullptr, 1, longest,
         "y1(x0): '" + QString(32, u'a') + ellipsis + "' is not a valid floating point value."},
        // Not a number, so read as a formula, whose checker names the character.
        {"a starting value, an isolate", nullptr, 2, "1" + QString(QChar(0x2067)),
         "y2(x0): a layout control (U+2067) at position 2 cannot be used in a formula."},
    };
    for (const auto& t : table) {
        const char* inputs[] = {"0", "1", "4", "2", "3"};
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (int i = 0; i < 5; ++i) edits[i]->setText(inputs[i]);
        for (QLineEdit* start : form->Equations->StartingValue) start->setText("0");
        QLineEdit* box = t.box ? form.get()->*t.box : form->Equations->StartingValue[static_cast<std::size_t>(t.start - 1)];
        Paste(box, "", t.text);
        ASSERT_TRUE(box->text() == t.text) << t.name;
        EXPECT_EQ(ClickError().toStdString(), t.message.toStdString()) << t.name;
    }
}

} // namespace

} // namespace odesolve
