// The small pictures of the dialogs' grids.

#include "shell/frmMain.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ImagesGrille, EveryKeyHasItsPicture)
{
    QList<QImage> vues;
    for (const char* key : {"CocheVert", "FlecheJaune", "Case", "Coche", "CroixRouge", "Un"}) {
        // Each of the six keys must give a distinct 16 by 16 picture. Each new image is compared
        // with every earlier one, so every pair is checked.
        const QPixmap p = frmMain::Iml_Grid(QString::fromLatin1(key));
        ASSERT_FALSE(p.isNull()) << key;
        EXPECT_EQ(p.size(), QSize(16, 16)) << key;
        const QImage im = p.toImage();
        for (const QImage& autre : vues)
            EXPECT_NE(im, autre) << key << " differs from the others";
        vues << im;
    }
    // Keys are case-sensitive: "Coche" has a picture, but "coche" gives a null pixmap.
    EXPECT_TRUE(frmMain::Iml_Grid("coche").isNull());
}
