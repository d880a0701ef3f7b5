#pragma once
// The person list window shown and active, with what its tests type and
// click: the real widgets and the real dialogs.

#include "agesort/form1.h"

#include "platform/testing/dialog_answerer.h"
#include "platform/testing/typing.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <ostream>

namespace agesort {

// Failures print texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class AgesortWindowFixture : public ::testing::Test {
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

    // Clicks button, answering its dialogs in turn; what they showed.
    QList<platform::testing::SeenDialog> Click(QPushButton* button, const QStringList& answers = {})
    {
        platform::testing::DialogAnswerer answerer(answers);
        QTest::mouseClick(button, Qt::LeftButton);
        return answerer.seen();
    }

    std::unique_ptr<TForm1> form;
};

} // namespace agesort
