// The integrator's window under a dark system palette: every text it shows,
// before and after a run, stands out from what it is drawn on.
#include "odesolve/window/form1.h"

#include "platform/testing/readability.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QHash>
#include <QTest>
#include <QtCharts/QLineSeries>

#include <memory>

namespace odesolve {

namespace {

// Builds a fresh window for each test while the dark palette is already the application's, so
// widgets that read colours as they are constructed get the dark ones.
class OdesolveDark : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        QApplication::setPalette(platform::testing::DarkPalette());
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The window goes before the palette does. The palette belongs to the whole application,
        // so without the reset it would carry over into later tests in the same process.
        form.reset();
        QApplication::setPalette(QPalette());
    }
    std::unique_ptr<TForm1> form;
};

TEST_F(OdesolveDark, EveryTextIsReadableAtTheStartAndAfterARun)
{
    platform::testing::ExpectAllTextsReadable(form.get());
    // The starting texts are not numbers: the error box.
    platform::testing::ExpectDialogReadable([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); });
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
    const char* values[] = {"0", "2", "8", "4", "3"};
    for (int i = 0; i < 5; ++i) {
        edits[i]->selectAll();
        QTest::keyClicks(edits[i], values[i]);
    }
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The memo starts with y3 at x = 0, which is 0. Stopping here if it doesn't keeps the check
    // below from passing on a window that never ran.
    ASSERT_TRUE(form->Memo1->toPlainText().startsWith("0\n"));
    platform::testing::ExpectAllTextsReadable(form.get());
}

TEST_F(OdesolveDark, ThePlotIsDarkWithCurvesThatStandOut)
{
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
    const char* values[] = {"0", "20", "400", "10", "3"};
    for (int i = 0; i < 5; ++i) {
        edits[i]->selectAll();
        QTest::keyClicks(edits[i], values[i]);
    }
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The colour most of the plot is drawn in is its background.
    const QImage shown = form->Chart->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) ++counts[shown.pixel(x, y)];
    // value() gives 0 for a colour not counted and inserts nothing, so the search can start from
    // any key and the iterators stay valid.
    QRgb background = 0;
    for (auto i = counts.cbegin(); i != counts.cend(); ++i)
        if (i.value() > counts.value(background)) background = i.key();
    using platform::testing::Contrast;
    EXPECT_GT(Contrast(QColor(background), Qt::white), 3.0) << QColor(background).name().toStdString();
    // Counted because a chart with no line series would pass the contrast check without testing
    // anything; three equations must give three curves.
    int curves = 0;
    for (QAbstractSeries* s : form->Chart->chart()->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
            ++curves;
            EXPECT_GE(Contrast(line->pen().color(), QColor(background)), 3.0) << line->name().toStdString();
        }
    }
    EXPECT_EQ(curves, 3);
    // Axis labels are text, so they are held to a stricter contrast than the curves' 3.0.
    for (QAbstractAxis* axis : form->Chart->chart()->axes())
        EXPECT_GE(Contrast(axis->labelsBrush().color(), QColor(background)), 4.5);
}

} // namespace

} // namespace odesolve
