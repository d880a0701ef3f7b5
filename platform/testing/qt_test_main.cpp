// Test main for window tests: headless by default (Qt's offscreen platform),
// pixels as pixels, and the application named as the program it tests.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#ifndef TEST_APPLICATION_NAME
#error "TEST_APPLICATION_NAME must name the program under test"
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral(TEST_APPLICATION_NAME));
    return RUN_ALL_TESTS();
}
