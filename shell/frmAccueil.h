#pragma once
// The welcome screen of the first run.

#include <QDialog>

class QLabel;

class frmAccueil : public QDialog
{
    Q_OBJECT
public:
    explicit frmAccueil(QWidget* parent = nullptr);
    QLabel* img_Logo = nullptr;   // the logo, first
    QLabel* lbl_Version = nullptr;
    QLabel* lbl_Texte = nullptr;
};
