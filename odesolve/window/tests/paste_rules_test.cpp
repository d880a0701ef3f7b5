// The integrator's boxes under the pastes that once got past their rule: a
// line break far into a long paste, a paste longer than Qt's default maximum
// length, and a copied cell with its final line break.
#include "odesolve/window/form1.h"

#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTest>

#include <memory>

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

} // namespace
