#pragma once
// The About box: the product word, the version, an OK button.

#include <QDialog>

class QLabel;

class frmApropos : public QDialog
{
    Q_OBJECT
public:
    explicit frmApropos(QWidget* parent = nullptr);
    QLabel* lbl_Version = nullptr;
    QLabel* lbl_ServicePack = nullptr;
};
