// Parameters on the "Equations" tab, driven through their real boxes,
// sliders and buttons: rows added and removed, a bad name refused, and a
// slider that runs the system again as it moves.
#include "odesolve/window/form1.h"
#include "odesolve/window/parameter_strip.h"

#include "odesolve/run/session.h"

#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QtCharts/QLineSeries>

#include <memory>
#include <set>
#include <vector>

namespace odesolve {

using platform::testing::DialogAnswerer;

namespace {

class ParametersTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        panel = form->Equations;
        QTabBar* bar = form->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(panel)).center());
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // y1'' = -k y1 as two equations, k = 4 in [0, 10], over `steps` steps.
    void TypeOscillator(const QString& steps = "1000")
    {
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        const QString inputs[] = {"0", "10", steps, "10", "2"};
        for (int i = 0; i < 5; ++i) Retype(edits[i], inputs[i]);
        Retype(panel->Formula[0], "y2");
        Retype(panel->Formula[1], "-k * y1");
        Retype(panel->StartingValue[0], "k / 4");
        QTest::mouseClick(panel->AddParameter, Qt::LeftButton);
        const ParameterRow& row = panel->Parameter.at(0);
        Retype(row.Name, "k");
        Retype(row.Value, "4");
    }

    QList<platform::testing::SeenDialog> Click()
    {
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        return answers.seen();
    }

    // The memo of the same run with k typed into the texts, by a session of its own.
    static QString TypedMemo(const std::string& k, const std::string& steps = "1000")
    {
        IntegratorSession s;
        s.ResetInputs();
        TEquationTexts formulas = BuiltInFormulas(".");
        formulas[0] = "y2";
        formulas[1] = "-" + k + " * y1";
        formulas[2] = "0";
        TEquationTexts starts = BuiltInStartingValues(".");
        starts[0] = k + " / 4";
        s.ReadInputs({"0", "10", steps, "10", "2"}, ".", formulas);
        s.ReadEquations(formulas, starts, ".");
        s.Solve();
        return QString::fromStdString(s.ResultText("."));
    }

    QList<QPointF> FirstCurve() const
    {
        for (QAbstractSeries* s : form->Chart->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s)) return line->points();
        return {};
    }

    std::unique_ptr<TForm1> form;
    EquationsPanel* panel = nullptr;
};

TEST_F(ParametersTab, RowsAreAddedUpToTenNamedAfterTheirNameAndRemoved)
{
    for (int i = 0; i < kMaxParameters; ++i) QTest::mouseClick(panel->AddParameter, Qt::LeftButton);
    ASSERT_EQ(panel->Parameter.size(), 10u);
    EXPECT_FALSE(panel->AddParameter->isEnabled());
    EXPECT_EQ(panel->Parameter[2].Name->text(), "k3");
    Retype(panel->Parameter[2].Name, "rho");
    const ParameterRow& rho = panel->Parameter[2];
    EXPECT_EQ(rho.Name->accessibleName(), "Parameter 3 name");
    EXPECT_EQ(rho.Value->accessibleName(), "rho");
    EXPECT_EQ(rho.Slider->accessibleName(), "rho slider");
    EXPECT_EQ(rho.From->accessibleName(), "rho from");
    EXPECT_EQ(rho.To->accessibleName(), "rho to");

    QTest::mouseClick(panel->Parameter[0].Remove, Qt::LeftButton);
    ASSERT_EQ(panel->Parameter.size(), 9u);
    EXPECT_TRUE(panel->AddParameter->isEnabled());
    EXPECT_EQ(panel->Parameter[1].Name->text(), "rho");
    EXPECT_EQ(panel->Parameter[1].Name->accessibleName(), "Parameter 2 name");

    const TParameterTexts set{{"sigma", "10", "0", "20"}, {"beta", "2.5", "1", "3"}};
    panel->SetParameters(set);
    EXPECT_EQ(panel->Parameters(), set);
    ASSERT_EQ(panel->Parameter.size(), 2u);
    EXPECT_TRUE(panel->Parameter[1].Slider->isVisible());
    EXPECT_EQ(panel->Parameter[1].Slider->value(), 75); // 2.5 of [1, 3]
    QTest::mouseClick(panel->BuiltIn, Qt::LeftButton);
    EXPECT_TRUE(panel->Parameters().empty());
}

TEST_F(ParametersTab, ABadNameIsRefusedNamingItsRowAndTheRunIsKept)
{
    TypeOscillator();
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    QTest::mouseClick(panel->AddParameter, Qt::LeftButton);
    Retype(panel->Parameter[1].Name, "y1");
    const auto seen = Click();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "Parameter 2: \"y1\" is a variable's name in the formulas.");
    Retype(panel->Parameter[1].Name, "k");
    const auto again = Click();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].text, "Parameter 2: \"k\" is already the name of parameter 1.");
    EXPECT_EQ(form->Memo1->Text(), memo);
}

// Keys and the wheel step the slider; each step's value is a short decimal
// in the value box, and the memo and the plot are that value's run, by the
// system checked for the first run.
TEST_F(ParametersTab, ASliderStepRunsItsValueWithTheSameSystem)
{
    TypeOscillator();
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("4"));
    const TypedSystem* checked = form->State().Typed.get();
    const QList<QPointF> before = FirstCurve();
    const QImage painted = form->Chart->grab().toImage();

    const ParameterRow& k = panel->Parameter[0];
    ASSERT_EQ(k.Slider->value(), 40);
    k.Slider->setFocus();
    QTest::keyClick(k.Slider, Qt::Key_Right);
    EXPECT_EQ(k.Value->text(), "4.1");
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("4.1"));
    EXPECT_EQ(form->State().Typed.get(), checked);
    EXPECT_NE(FirstCurve(), before);
    EXPECT_NE(form->Chart->grab().toImage(), painted);

    for (int i = 0; i < 3; ++i) QTest::keyClick(k.Slider, Qt::Key_PageUp); // 10 steps each
    EXPECT_EQ(k.Value->text(), "7.1");
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("7.1"));
    EXPECT_EQ(form->State().Typed.get(), checked);
    EXPECT_EQ(form->Equations->Parameter[0].Value->text(), "7.1");
}

// Values that arrive before the run starts are one run, of the last value.
TEST_F(ParametersTab, ValuesArrivingTogetherRunOnceWithTheLast)
{
    TypeOscillator();
    ASSERT_TRUE(Click().isEmpty());
    const ParameterRow& k = panel->Parameter[0];
    for (int position : {41, 57, 3, 33}) k.Slider->setValue(position);
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("4")); // nothing ran yet
    EXPECT_EQ(k.Value->text(), "3.3");
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("3.3"));
}

// A run expected long waits while the slider is held and runs on release.
TEST_F(ParametersTab, AHeldSliderOfALongRunWaitsForTheRelease)
{
    TypeOscillator("20000000");
    const ParameterRow& k = panel->Parameter[0];
    k.Slider->setSliderDown(true);
    k.Slider->setValue(45);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), "Memo1");
    EXPECT_EQ(k.Value->text(), "4.5");
    Retype(form->Edit3, "1000"); // now short: the release runs it at once
    k.Slider->setSliderDown(false);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("4.5"));
}

// After a run has measured the speed, the expected time decides: a held
// slider of a run far beyond any machine's 30 ms (10^9 steps) waits too.
TEST_F(ParametersTab, AHeldSliderWaitsByTheMeasuredSpeed)
{
    TypeOscillator("20000");
    ASSERT_TRUE(Click().isEmpty()); // measures the speed
    const QString measured = form->Memo1->Text();
    Retype(form->Edit3, "1000000000");
    const ParameterRow& k = panel->Parameter[0];
    k.Slider->setSliderDown(true);
    k.Slider->setValue(45);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), measured);
    EXPECT_FALSE(form->Running());
    Retype(form->Edit3, "1000");
    k.Slider->setSliderDown(false);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("4.5"));
}

// Four parameters under the plot: at the window's least size their pairs
// wrap into rows, none over another, and a wide window puts them in one row.
TEST_F(ParametersTab, TheSlidersUnderThePlotWrapWithoutOverlapping)
{
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) {
        QTest::mouseClick(panel->AddParameter, Qt::LeftButton);
        Retype(panel->Parameter.back().Name, name);
    }
    QTabBar* bar = form->Views->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ParameterStrip* strip = form->Strip;
    const auto rows = [&] {
        QApplication::processEvents();
        std::vector<QRect> boxes;
        for (std::size_t i = 0; i < strip->Sliders.size(); ++i)
            for (QWidget* w : {static_cast<QWidget*>(strip->Labels[i]), static_cast<QWidget*>(strip->Sliders[i])}) {
                EXPECT_TRUE(w->isVisible());
                EXPECT_TRUE(strip->rect().contains(w->geometry())) << w->geometry().x() << " " << strip->width();
                for (const QRect& other : boxes) EXPECT_FALSE(other.intersects(w->geometry()));
                boxes.push_back(w->geometry());
            }
        std::set<int> tops; // of the labels: a row's slider may stand a little lower
        for (const QLabel* label : strip->Labels) tops.insert(label->geometry().top());
        return tops.size();
    };
    form->resize(form->minimumSize());
    EXPECT_GT(rows(), 1u);
    form->resize(1800, form->height());
    EXPECT_EQ(rows(), 1u);
}

// Under the plot the same slider: its step runs while the plot is in front,
// and it follows the row's value as typed.
TEST_F(ParametersTab, TheSliderUnderThePlotMovesTheRowAndRuns)
{
    TypeOscillator();
    ASSERT_TRUE(Click().isEmpty());
    QTabBar* bar = form->Views->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ParameterStrip* strip = form->Strip;
    ASSERT_EQ(strip->Sliders.size(), 1u);
    QSlider* slider = strip->Sliders[0];
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->accessibleName(), "k on the plot");
    EXPECT_EQ(strip->Labels[0]->text(), "k = 4");
    const QImage painted = form->Chart->grab().toImage();

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(panel->Parameter[0].Value->text(), "3.9");
    EXPECT_EQ(strip->Labels[0]->text(), "k = 3.9");
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("3.9"));
    EXPECT_NE(form->Chart->grab().toImage(), painted);

    // Held long: the run waits for the release.
    Retype(form->Edit3, "20000000");
    slider->setSliderDown(true);
    slider->setValue(20);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("3.9"));
    Retype(form->Edit3, "1000");
    slider->setSliderDown(false);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->Text(), TypedMemo("2"));

    Retype(panel->Parameter[0].Value, "7.5");
    EXPECT_EQ(slider->value(), 75);
    EXPECT_EQ(strip->Labels[0]->text(), "k = 7.5");
    QTest::mouseClick(panel->Parameter[0].Remove, Qt::LeftButton);
    EXPECT_TRUE(strip->Sliders.empty());
    EXPECT_FALSE(strip->isVisible());
}

} // namespace

} // namespace odesolve
