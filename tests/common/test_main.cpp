#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "shell/BrivalinApplication.h"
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
        // A test run again on a virtual display (tests/shell/ecran) gets the
        // program's own application object: what a user's click or key does
        // there goes through the program's delivery of events.
        std::unique_ptr<QApplication> app;
        if (qEnvironmentVariableIsSet("BRIVALIN_TEST_ECRAN"))
            app = std::make_unique<BrivalinApplication>(argc, argv);
        else
            app = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setOrganizationName("Korvan Software");
        QCoreApplication::setApplicationName("Brivalin");
        result = RUN_ALL_TESTS();
    }
    // What the tests left in the private folder goes with it, failed or not.
    testsupport::removeTempRoot();
    return result;
}
