#pragma once
// The trace window: a sizable tool window showing the log lines live
// ("Espion Brivalin"), with "Fermer" and "Effacer".

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class frmComTrace : public QWidget
{
    Q_OBJECT
public:
    // The window, created hidden when needed (create true) or null.
    static frmComTrace* instance(bool create);
    // Registers the window with the log, so console trace lines reach it.
    static void brancher();
    // Unloads the window and its text (nothing when it does not exist).
    static void unload();

    // Appends one line (CR LF added), first cutting a text longer than 22000
    // characters to its last 20000.
    void ajouter(const QString& line);
    // The trace text, each line ended by CR LF.
    const QString& texte() const { return m_texte; }

    QPlainTextEdit* txt_Trace = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* btn_Effacer = nullptr;

    void Btn_OK_Click();
    void btn_Effacer_Click();

private:
    frmComTrace();
    QString m_texte;
    static QPointer<frmComTrace> s_instance;
};
