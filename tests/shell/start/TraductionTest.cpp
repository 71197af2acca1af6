// Qt's own dialogs and buttons speak French once start-up installed Qt's
// translation.

#include "shell/ModDemarrage.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(TraductionQt, LesDialoguesDeQtParlentFrancais)
{
    ASSERT_TRUE(fa_App_Traduire_Qt());
    EXPECT_TRUE(fa_App_Traduire_Qt());   // once only
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Ouvrir"));
}
