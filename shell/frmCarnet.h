#pragma once
// The rejects notebook: a read-only text under a title, shown by a document
// window with the report of its last catalogue check.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmCarnet : public QDialog
{
    Q_OBJECT
public:
    explicit frmCarnet(QWidget* parent = nullptr);

    QLabel* lbl_Titre = nullptr;
    QPlainTextEdit* Carnet = nullptr;
    QPushButton* btn_Quitter = nullptr;

    // Loads a notebook with that caption, title and text and shows it; modal
    // waits for it only where someone answers (a display, or a script
    // installed through modaldialog) and then returns nullptr.
    static frmCarnet* afficher(const QString& caption, const QString& titre, const QString& texte, bool modal);
    // The notebook shown last, while it is open.
    static frmCarnet* dernier();
};
