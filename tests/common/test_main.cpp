#include <QApplication>
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

int main(int argc, char** argv)
{
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Korvan Software");
    QCoreApplication::setApplicationName("Brivalin");
    testsupport::isolateUserFolders();
    return RUN_ALL_TESTS();
}
