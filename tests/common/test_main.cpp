#include <QApplication>
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"

int main(int argc, char** argv)
{
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::isolateUserFolders();
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName("Korvan Software");
        QCoreApplication::setApplicationName("Brivalin");
        result = RUN_ALL_TESTS();
    }
    // What the tests left in the private folder goes with it, failed or not.
    testsupport::removeTempRoot();
    return result;
}
