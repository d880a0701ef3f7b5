// The person list's model and view as Qt's views and a user meet them: the
// model keeps Qt's rules through every change of the list, and a person that
// comes or goes leaves the persons in view and the picked one as they were.
#include "agesort/form1.h"
#include "agesort/tests/window_fixture.h"

#include "platform/testing/dialog_answerer.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace agesort {

namespace {

QStringList gModelFaults;

void CollectModelFaults(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && QLatin1String(context.category ? context.category : "") == "qt.modeltest")
        gModelFaults << message;
}

TEST(PersonListModel, KeepsQtsModelRulesThroughEveryChangeOfTheList)
{
    TPersonList list;
    TPersonListView view(list); // a view attached, as in the window
    view.resize(200, 60);
    view.show();
    QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    gModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectModelFaults);
    TPersonListModel& model = *view.Model();
    for (const char* age : {"50", "30", "70", "30", "10", "", "99999999999999999999999"}) {
        model.Insert(age, "\xCC");
        QCoreApplication::processEvents();
    }
    view.setCurrentIndex(model.index(3, 0));
    for (const auto& [age, pol] : {std::pair{"70", "\xCC"}, {"10", "\xCC"}, {"30", "\xCC"}, {"", "\xCC"}}) {
        model.RemoveAt(*list.Find(age, pol));
        QCoreApplication::processEvents();
    }
    model.Clear();
    model.Insert("5", "\xC6");
    model.Forget();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gModelFaults.isEmpty()) << gModelFaults.join('\n').toStdString();
    EXPECT_EQ(model.rowCount(), 0);
}

class PersonListInTheWindow : public AgesortWindowFixture {
protected:
    // What the user sees: the persons in the list's rows, top to bottom.
    QStringList InView() const
    {
        QStringList shown;
        const int rowHeight = form->Persons->sizeHintForRow(0);
        for (int y = rowHeight / 2; y < form->Persons->viewport()->height(); y += rowHeight)
            shown << form->Persons->indexAt(QPoint(10, y)).data().toString();
        return shown;
    }

    QString Picked() const
    {
        const QModelIndexList picked = form->Persons->selectionModel()->selectedIndexes();
        return picked.size() == 1 && picked[0] == form->Persons->currentIndex() ? picked[0].data().toString()
                                                                               : QString("(none)");
    }
};

TEST_F(PersonListInTheWindow, APersonComingOrGoingKeepsThePersonsInViewAndTheCurrentOne)
{
    for (int i = 0; i < 40; ++i) {
        Type(QString::number(100 + 2 * i), "М"); // 100 to 178, listed from 178 down
        ASSERT_TRUE(Click(form->Add).isEmpty());
    }
    QScrollBar* bar = form->Persons->verticalScrollBar();
    bar->setValue(15);
    const QModelIndex picked = form->Persons->indexAt(QPoint(10, form->Persons->sizeHintForRow(0) + 1));
    ASSERT_TRUE(picked.isValid());
    QTest::mouseClick(form->Persons->viewport(), Qt::LeftButton, {}, form->Persons->visualRect(picked).center());
    const QString person = picked.data().toString();
    ASSERT_EQ(Picked(), person);
    const QStringList before = InView();
    ASSERT_GE(before.size(), 2);

    struct {
        const char* what;
        QString age, pol;
        QPushButton* TForm1::*button;
        QStringList answers;
    } steps[] = {
        {"one above", "9", "Ж", &TForm1::Add, {}},       // at the head
        {"one below", "0", "Ж", &TForm1::Add, {}},       // at the tail
        {"one between", "150", "Ж", &TForm1::Add, {}},   // above the rows in view
        {"one above goes", "9", "Ж", &TForm1::Del, {"OK", "OK"}},
        {"one below goes", "0", "Ж", &TForm1::Del, {"OK", "OK"}},
        {"one between goes", "150", "Ж", &TForm1::Del, {"OK", "OK"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Type(step.age, step.pol);
        EXPECT_EQ(Picked(), "(none)"); // typing let go of the highlight
        EXPECT_EQ(Click(form.get()->*step.button, step.answers).size(), step.answers.size());
        QCoreApplication::processEvents();
        EXPECT_EQ(InView(), before);
        EXPECT_EQ(form->Persons->currentIndex().data().toString(), person);
        EXPECT_EQ(Picked(), "(none)");
    }
    // The current one, highlighted again by Enter, by Delete, as by Del.
    form->Persons->setFocus();
    QTest::keyClick(form->Persons, Qt::Key_Return);
    ASSERT_EQ(Picked(), person);
    EXPECT_EQ(form->Age->text() + " " + form->Pol->text(), person);
    {
        platform::testing::DialogAnswerer none({});
        for (const auto mods : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier})
            QTest::keyClick(form->Persons, Qt::Key_Delete, mods);
        EXPECT_TRUE(none.seen().isEmpty());
    }
    platform::testing::DialogAnswerer answerer({"OK", "OK"});
    QTest::keyClick(form->Persons, Qt::Key_Delete);
    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen()[0].text, "Узел будет удален из списка!");
    EXPECT_EQ(answerer.seen()[1].text, "Узел\rВозраст: " + person.section(' ', 0, 0) + "\rПол: М\rудален из списка. ");
    EXPECT_EQ(form->Persons->model()->rowCount(), 39);

    // With no one picked, Delete removes no one.
    form->Persons->selectionModel()->clearSelection();
    form->Persons->setFocus();
    platform::testing::DialogAnswerer none({});
    QTest::keyClick(form->Persons, Qt::Key_Delete);
    EXPECT_TRUE(none.seen().isEmpty());
    EXPECT_EQ(form->Persons->model()->rowCount(), 39);
}


// The highlight is the picked person: however it moves, by a click, a key or
// the program, the boxes hold that person's texts, and Delete removes it.
TEST_F(PersonListInTheWindow, TheBoxesFollowTheHighlightAndDeleteTakesTheHighlightedPerson)
{
    const QString sexes[] = {"М", "Ж", "мужской", "женский", "Ёж"};
    for (int i = 0; i < 300; ++i) {
        Type(QString::number(100 + i), sexes[i % 5]); // listed from 399 down to 100
        ASSERT_TRUE(Click(form->Add).isEmpty());
    }
    QListView* list = form->Persons;
    const auto boxes = [&] { return form->Age->text() + " " + form->Pol->text(); };
    const auto expectAgree = [&](const char* after) {
        SCOPED_TRACE(after);
        const QString picked = Picked();
        ASSERT_NE(picked, "(none)");
        EXPECT_EQ(boxes(), picked);
        // In view, whole.
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    };
    auto none = std::make_unique<platform::testing::DialogAnswerer>(QStringList{});
    const QModelIndex third = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
    expectAgree("a click");
    EXPECT_EQ(boxes(), "397 мужской");
    QTest::keyClick(list, Qt::Key_End);
    expectAgree("End");
    EXPECT_EQ(boxes(), "100 М");
    QTest::keyClick(list, Qt::Key_PageUp);
    expectAgree("Page Up");
    EXPECT_NE(boxes(), "100 М");
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Home, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown})
        QTest::keyClick(list, key), expectAgree("a key");
    EXPECT_EQ(list->currentIndex().row(), 1 + 2 * (list->viewport()->height() / list->sizeHintForRow(0)));
    QTest::keyClicks(list, "2"); // the view's search by the first characters
    expectAgree("a search");
    EXPECT_EQ(boxes(), "299 Ёж");
    list->setCurrentIndex(list->model()->index(7, 0));
    expectAgree("the program");
    EXPECT_EQ(boxes(), "392 мужской");
    EXPECT_TRUE(none->seen().isEmpty());
    none.reset();

    QTest::keyClick(list, Qt::Key_PageUp);
    const QString highlighted = Picked();
    platform::testing::DialogAnswerer answerer({"OK", "OK"});
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen()[1].text,
              "Узел\rВозраст: " + highlighted.section(' ', 0, 0) + "\rПол: " + highlighted.section(' ', 1)
                  + "\rудален из списка. ");
    EXPECT_EQ(list->model()->rowCount(), 299);
    EXPECT_TRUE(list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, highlighted, 1,
                                     Qt::MatchExactly).isEmpty());
    // Gone with the person: no one is highlighted while the boxes are empty.
    EXPECT_EQ(boxes(), " ");
    EXPECT_EQ(Picked(), "(none)");
}

} // namespace

} // namespace agesort
