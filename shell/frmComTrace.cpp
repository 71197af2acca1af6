/*
 * Keeps one tool window that mirrors log lines as they arrive. brancher hands the log a callback
 * that creates the window on first need and appends each line to it. The window keeps its own CR
 * LF text beside the display and is destroyed either by unload or by its Fermer button. Both clear
 * the shared pointer first, so the next line builds a new, empty window.
 */
#include "shell/frmComTrace.h"
#include "services/ModJournal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

// A QPointer, so a window deleted any other way leaves s_instance null.
QPointer<frmComTrace> frmComTrace::s_instance;

namespace {
constexpr int kLimite = 22000;
constexpr int kGarde = 20000;
}

frmComTrace* frmComTrace::instance(bool create)
{
    // Only a widget application can host the window; under a QCoreApplication without widgets, or
    // before any application exists, null is returned.
    if (!s_instance && create && qobject_cast<QApplication*>(QCoreApplication::instance()))
        s_instance = new frmComTrace();
    return s_instance.data();
}

void frmComTrace::brancher()
{
    fa_App_Enregistrer_trace([](const QString& line) {
        // The callback creates the window when it is missing, so closing it with Fermer does not
        // stop tracing: the next line builds a new, empty window.
        if (frmComTrace* w = frmComTrace::instance(true))
            w->ajouter(line);
    });
}

void frmComTrace::unload()
{
    if (s_instance) {
        frmComTrace* w = s_instance.data();
        // Cleared before the delete, so instance() cannot hand out the window being destroyed.
        s_instance.clear();
        w->hide();
        delete w;
    }
}

frmComTrace::frmComTrace()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // A close does not delete the window; only Fermer and unload destroy it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Espion Brivalin"));
    if (QWidget* main = QApplication::activeWindow())
        setWindowIcon(main->windowIcon());
    else
        setWindowIcon(QApplication::windowIcon());

    txt_Trace = new QPlainTextEdit(this);
    txt_Trace->setReadOnly(true);
    txt_Trace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt_Trace->setLineWrapMode(QPlainTextEdit::NoWrap);
    Btn_OK = new QPushButton(QStringLiteral("Fermer"), this);
    Btn_OK->setDefault(true);
    btn_Effacer = new QPushButton(QStringLiteral("Effacer"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Effacer);
    buttons->addWidget(Btn_OK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(txt_Trace, 1);

    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OK_Click(); });
    connect(btn_Effacer, &QPushButton::clicked, this, [this] { btn_Effacer_Click(); });

    resize(640, 400);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void frmComTrace::ajouter(const QString& line)
{
    // Past 22000 characters, the text is cut to its last 20000, the new line is added and the
    // whole display is rebuilt with LF endings. Otherwise the line is only appended at the end of
    // the document.
    if (m_texte.size() > kLimite) {
        // The cut can fall inside a line, so the first kept line may be partial.
        m_texte = m_texte.right(kGarde);
        m_texte += line + QStringLiteral("\r\n");
        QString shown = m_texte;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        txt_Trace->setPlainText(shown);
    } else {
        m_texte += line + QStringLiteral("\r\n");
        QTextCursor c(txt_Trace->document());
        c.movePosition(QTextCursor::End);
        c.insertText(line + QLatin1Char('\n'));
    }
    // Keeps the newest line in view.
    txt_Trace->moveCursor(QTextCursor::End);
}

void frmComTrace::Btn_OK_Click()
{
    // Unloading is deferred: the click handler runs inside the window.
    if (s_instance == this)
        s_instance.clear();
    hide();
    deleteLater();
}

void frmComTrace::btn_Effacer_Click()
{
    m_texte.clear();
    txt_Trace->clear();
}
