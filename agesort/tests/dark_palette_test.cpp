// The person list's window under a dark system palette: every text it shows
// stands out from what it is drawn on, typed Cyrillic texts included.
#include "agesort/form1.h"

#include "platform/testing/readability.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

namespace agesort {

namespace {

TEST(AgesortDark, EveryTextIsReadableWithEmptyAndFilledBoxes)
{
    QApplication::setPalette(platform::testing::DarkPalette());
    auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    platform::testing::ExpectAllTextsReadable(form.get());
    platform::testing::ExpectDialogReadable([&] { QTest::mouseClick(form->Show, Qt::LeftButton); });
    form->Age->setText(QStringLiteral("30"));
    form->Pol->setText(QStringLiteral("мужской"));
    platform::testing::ExpectAllTextsReadable(form.get());
    // The warning before a removal, with its two buttons.
    platform::testing::ExpectDialogReadable([&] { QTest::mouseClick(form->DelAll, Qt::LeftButton); });
    form.reset();
    QApplication::setPalette(QPalette());
}

} // namespace

} // namespace agesort
