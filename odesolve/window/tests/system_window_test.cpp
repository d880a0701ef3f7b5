// "Copy system", "Paste system" and the "Examples" menu of the Equations
// tab, driven through the real buttons, the menu, the clipboard and the
// error box.
#include "odesolve/run/examples.h"
#include "odesolve/solver/model.h"
#include "odesolve/window/form1.h"

#include "platform/testing/dialog_answerer.h"
#include "platform/testing/form_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

namespace odesolve {

using platform::DialogIcon;
using platform::testing::DialogAnswerer;

namespace {

// Every text a setup fills, as the window shows it.
struct Boxes {
    QStringList inputs, formulas, starts, axisChoices;
    QString axis;
    TParameterTexts parameters;
    bool operator==(const Boxes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Boxes& b)
{
    return os << (b.inputs + b.formulas + b.starts).join('|').toStdString() << " axis " << b.axis.toStdString()
              << " of " << b.axisChoices.join(',').toStdString() << ", " << b.parameters.size() << " parameters";
}

class SystemButtons : public ::testing::Test {
protected:
    void SetUp() override { form = Open(); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static std::unique_ptr<TForm1> Open()
    {
        auto f = std::make_unique<TForm1>();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        // The Equations tab in front, as a user brings it, with a click.
        QTabBar* bar = f->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f->Views->indexOf(f->Equations)).center());
        EXPECT_EQ(f->Views->currentWidget(), f->Equations);
        return f;
    }

    static Boxes Shown(const TForm1& f)
    {
        Boxes b;
        for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5}) b.inputs << e->text();
        for (std::size_t i = 0; i < kMaxEquations; ++i) {
            b.formulas << f.Equations->Formula[i]->text();
            b.starts << f.Equations->StartingValue[i]->text();
        }
        for (int i = 0; i < f.Chart->HorizontalAxis->count(); ++i) b.axisChoices << f.Chart->HorizontalAxis->itemText(i);
        b.axis = f.Chart->HorizontalAxis->currentText();
        b.parameters = f.Equations->Parameters();
        return b;
    }

    static Boxes WithoutChoices(Boxes b)
    {
        b.axisChoices.clear();
        return b;
    }

    // The boxes as the setup should leave them.
    static void ExpectShows(const TForm1& f, const SystemSetup& s)
    {
        const Boxes b = Shown(f);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(b.inputs[static_cast<int>(i)].toStdString(), s.Inputs[i]);
        for (std::size_t i = 0; i < kMaxEquations; ++i) {
            EXPECT_EQ(b.formulas[static_cast<int>(i)].toStdString(), s.Formulas[i]) << "y" << i + 1 << "'";
            EXPECT_EQ(b.starts[static_cast<int>(i)].toStdString(), s.StartingValues[i]) << "y" << i + 1 << "(x0)";
        }
        EXPECT_EQ(b.parameters, s.Parameters);
        if (!s.HorizontalAxis.empty()) {
            EXPECT_EQ(b.axis.toStdString(), s.HorizontalAxis);
        }
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    static void TypeInputs(TForm1& f, const QStringList& texts)
    {
        QLineEdit* edits[] = {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5};
        for (int i = 0; i < 5; ++i) Retype(edits[i], texts[i]);
    }

    static void TypeEquation(TForm1& f, int eq, const QString& formula, const QString& start)
    {
        QLineEdit* box = f.Equations->Formula[static_cast<std::size_t>(eq - 1)];
        f.Equations->ensureWidgetVisible(box);
        Retype(box, formula);
        Retype(f.Equations->StartingValue[static_cast<std::size_t>(eq - 1)], start);
    }

    // A click on one of the tab's buttons, answering up to one dialog.
    static QList<platform::testing::SeenDialog> Press(QPushButton* button)
    {
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(button, Qt::LeftButton);
        return answers.seen();
    }

    static QList<platform::testing::SeenDialog> Run(TForm1& f) { return Press(f.Button1); }

    // Opens the Examples menu with a click and picks `name` in it with
    // another, answered from a timer while the menu is open.
    static void PickExample(TForm1& f, const QString& name)
    {
        bool picked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || picked) return;
            for (QAction* a : menu->actions())
                if (a->text() == name) {
                    picked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            menu->close(); // no such entry: the test sees picked false
        });
        poll.start(5);
        QTest::mouseClick(f.Equations->Examples, Qt::LeftButton);
        for (int wait = 0; wait < 500 && QApplication::activePopupWidget(); ++wait) QTest::qWait(10);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(picked) << name.toStdString();
        // A plot's second pass over the last run may be going on: the pick
        // fills the boxes once it is over.
        for (int wait = 0; wait < 500 && f.Running(); ++wait) QTest::qWait(10);
        QTest::qWait(30);
    }

    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    std::unique_ptr<TForm1> form;
};

TEST_F(SystemButtons, SitBesideTheBuiltInModelAndTheMenuListsTheExamples)
{
    EquationsPanel* panel = form->Equations;
    QPushButton* row[] = {panel->BuiltIn, panel->CopySystem, panel->PasteSystem, panel->Examples};
    const char* texts[] = {"Built-in model", "Copy system", "Paste system", "Examples"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row[i]->text(), texts[i]);
        EXPECT_TRUE(row[i]->isVisible()) << texts[i];
        EXPECT_EQ(row[i]->geometry().center().y(), panel->BuiltIn->geometry().center().y()) << texts[i];
        if (i > 0) {
            EXPECT_GT(row[i]->geometry().left(), row[i - 1]->geometry().right()) << texts[i];
        }
    }
    platform::testing::ExpectCaptionsFit({panel->BuiltIn, panel->CopySystem, panel->PasteSystem, panel->Examples});
    QMenu* menu = panel->Examples->menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Harmonic oscillator", "Damped pendulum", "Van der Pol",
                                    QString::fromUtf8("Lotka\u2013Volterra"), "Lorenz", "Kepler orbit", "SIR epidemic",
                                    "Brusselator"}));
}

TEST_F(SystemButtons, CopyPutsTheBuiltInModelOnTheClipboardOneItemALine)
{
    TypeInputs(*form, {"0", "2", "8", "4", "3"});
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(Press(form->Equations->CopySystem).isEmpty());
    EXPECT_EQ(Clipboard(), "LowLimit = 0\nUpperLimit = 2\nNumIntervals = 8\nNumReturn = 4\nNumEq = 3\n"
                           "y1' = ((1 - y3) * 0.135 - y1) / 1.2\ny2' = (f1 * 1.0 + y1 - y2) / 0.5\ny3' = y2\n"
                           "y1(x0) = 0\ny2(x0) = 0\ny3(x0) = 0\nHorizontalAxis = x\n");
}

// Copied in one window, pasted into another that holds other texts: the
// same boxes, and a run of the built-in model exactly as it runs compiled in.
TEST_F(SystemButtons, TheBuiltInModelPastedIntoASecondWindowRunsAsTheBuiltInModel)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    form = Open();
    TypeInputs(*form, {"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Run(*form).isEmpty());
    const QString memo = form->Memo1->Text();
    ASSERT_TRUE(Press(form->Equations->CopySystem).isEmpty());
    EXPECT_TRUE(Clipboard().contains("y1' = ((1 - y3) * 0,135 - y1) / 1,2\n")) << Clipboard().toStdString();

    auto second = Open();
    TypeInputs(*second, {"1", "5", "10", "2", "2"});
    TypeEquation(*second, 1, "y2", "1");
    TypeEquation(*second, 3, "sin(x)", "3");
    ASSERT_TRUE(Press(second->Equations->PasteSystem).isEmpty());
    ASSERT_TRUE(Run(*second).isEmpty());
    EXPECT_EQ(Shown(*second), Shown(*form));
    EXPECT_EQ(second->Memo1->Text(), memo);
    EXPECT_EQ(second->State().SolvedSystem, IntegratorSession::RightHandSides::BuiltInModel);
    TStateVector start{};
    TSolutionMatrix expected{};
    std::uint8_t code = 0;
    SolveModelRK4(3, start, 4, 0.0, 2.0, 8, expected, code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(std::memcmp(&expected, &second->State().Solution, sizeof expected), 0);
}

TEST_F(SystemButtons, ATypedSystemCopiedAndPastedGivesTheSameRun)
{
    TypeInputs(*form, {"0", "6", "60", "6", "2"});
    TypeEquation(*form, 1, "y2", "1");
    TypeEquation(*form, 2, "-y1 + y5", "0");
    TypeEquation(*form, 5, "0", "0.25"); // above NumEq: a constant the formulas read
    ASSERT_TRUE(Run(*form).isEmpty());
    form->Chart->HorizontalAxis->setCurrentText("y1");
    const QString memo = form->Memo1->Text();
    ASSERT_TRUE(Press(form->Equations->CopySystem).isEmpty());
    EXPECT_TRUE(Clipboard().contains("\ny5(x0) = 0.25\nHorizontalAxis = y1\n")) << Clipboard().toStdString();

    auto second = Open();
    ASSERT_TRUE(Press(second->Equations->PasteSystem).isEmpty());
    // Before any run the axis offers what the pasted system will have.
    EXPECT_EQ(second->Chart->HorizontalAxis->currentText(), "y1");
    ASSERT_TRUE(Run(*second).isEmpty());
    EXPECT_EQ(second->Memo1->Text(), memo);
    EXPECT_EQ(Shown(*second), Shown(*form));
    EXPECT_EQ(second->Chart->Plot().horizontalName, "y1");
}

// An axis the last run lacks waits for the next run: the plot shown stays.
TEST_F(SystemButtons, APastedAxisBeyondTheLastRunIsTheNextRunsChoice)
{
    TypeInputs(*form, {"0", "1", "10", "2", "1"});
    TypeEquation(*form, 1, "1", "0");
    ASSERT_TRUE(Run(*form).isEmpty());
    ASSERT_EQ(form->Chart->Plot().horizontalName, "x");
    QGuiApplication::clipboard()->setText("LowLimit = 0\nUpperLimit = 1\nNumIntervals = 10\nNumReturn = 2\nNumEq = 3\n"
                                          "y1' = 1\ny2' = 2\ny3' = 3\nHorizontalAxis = y3\n");
    ASSERT_TRUE(Press(form->Equations->PasteSystem).isEmpty());
    EXPECT_EQ(Shown(*form).axisChoices, (QStringList{"x", "y1", "y2", "y3"}));
    EXPECT_EQ(form->Chart->HorizontalAxis->currentText(), "y3");
    EXPECT_EQ(form->Chart->Plot().horizontalName, "x");
    ASSERT_TRUE(Run(*form).isEmpty());
    EXPECT_EQ(form->Chart->Plot().horizontalName, "y3");
}

TEST_F(SystemButtons, EachExampleFillsEveryBoxAndCopiesAsItsText)
{
    const std::string sep = ".";
    for (std::size_t i = 0; i < ExampleCount(); ++i) {
        SCOPED_TRACE(ExampleName(i));
        PickExample(*form, QString::fromUtf8(ExampleName(i)));
        const SystemSetup example = ExampleSetup(i, sep);
        ExpectShows(*form, example);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(Press(form->Equations->CopySystem).isEmpty());
        EXPECT_EQ(Clipboard().toStdString(), SystemText(example, sep));

        auto second = Open();
        ASSERT_TRUE(Press(second->Equations->PasteSystem).isEmpty());
        // The choices of axis differ: this window has offered the earlier examples'.
        EXPECT_EQ(WithoutChoices(Shown(*second)), WithoutChoices(Shown(*form)));
    }
    // A new window still starts from the built-in model.
    auto fresh = Open();
    EXPECT_EQ(Shown(*fresh).formulas[0], "((1 - y3) * 0.135 - y1) / 1.2");
    EXPECT_TRUE(fresh->Equations->Parameters().empty());
}

struct RefusedPaste {
    const char* text;
    const char* box; // the error box's text
};

// Each refused, with a full stop added as every error box does.
const RefusedPaste kRefused[] = {
    {"", "The text gives none of a system's items."},
    {"LowLimit = 0\nUpperLimit = 1\nNumIntervals = ten\n", "Line 3: NumIntervals: 'ten' is not a valid floating point value."},
    {"# from a mail\nLowLimit = 0\nLowLimit = 1\n", "Line 3: LowLimit is given twice (first on line 2)."},
    {"LowLimit = 0\nUpperLimit = 1\nNumIntervals = 10\nNumReturn = 2\nNumEq = 2\ny1' = 1\n",
     "Line 5: NumEq is 2, but no line gives y2'."},
    {"k = 2 in [0 10]\n", "Line 1: k: not of the form \"k = value in [from, to]\"."},
    {"sin = 2 in [0, 10]\n", "Line 1: \"sin\" is the name of a function or a constant."},
    {"Hello, world", "Line 1: no \"=\" in 'Hello, world'."},
};

// After an example, so that the parameters and the axis are no defaults either.
TEST_F(SystemButtons, ARefusedPasteSaysWhichLineAndWhyAndChangesNothing)
{
    PickExample(*form, "Lorenz");
    TypeEquation(*form, 9, "y1 + 1", "7");
    const Boxes before = Shown(*form);
    for (const RefusedPaste& r : kRefused) {
        SCOPED_TRACE(r.box);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(r.text));
        const auto seen = Press(form->Equations->PasteSystem);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].title, "odesolve");
        EXPECT_EQ(seen[0].icon, DialogIcon::Error);
        EXPECT_TRUE(seen[0].iconShown);
        EXPECT_EQ(seen[0].text, QString::fromUtf8(r.box));
        EXPECT_EQ(seen[0].buttons, QStringList{"OK"});
        EXPECT_EQ(Shown(*form), before);
    }
}

// Runs once the parameters are evaluated: every example, picked from the
// menu, runs without an error box into the memo and the plot, against its axis.
TEST_F(SystemButtons, EachExampleRuns)
{
    for (std::size_t i = 0; i < ExampleCount(); ++i) {
        SCOPED_TRACE(ExampleName(i));
        PickExample(*form, QString::fromUtf8(ExampleName(i)));
        const auto seen = Run(*form);
        EXPECT_TRUE(seen.isEmpty()) << (seen.isEmpty() ? std::string() : seen[0].text.toStdString());
        const SystemSetup example = ExampleSetup(i, ".");
        EXPECT_EQ(form->Memo1->Text().count('\r'), std::stoi(example.Inputs[3]) + 1);
        EXPECT_EQ(form->Chart->Plot().horizontalName, example.HorizontalAxis);
        EXPECT_EQ(form->State().NumEq, std::stoi(example.Inputs[4]));
    }
}

} // namespace

} // namespace odesolve
