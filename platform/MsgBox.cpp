#include "platform/MsgBox.h"
#include "platform/AppError.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QDebug>

#include <memory>
#include <vector>

namespace msgbox {
namespace {
Handler g_handler;
std::function<void(const QString&)> g_sink;
// The Unattended guards (true) and user actions (false) under way, the
// innermost last.
std::vector<bool> g_contextes;
// The innermost Collector under way.
Collector* g_collecteur = nullptr;

QString resolveTitle(const QString& t) { return t.isEmpty() ? defaultTitle() : t; }

// A box fits the screen whatever it is given to say (a whole damaged line of
// a file, thousands of lines): at most kLines lines of at most kLineChars
// characters each, the rest of a line or of the text replaced by "…". The
// handler that stands in for the user and the log receive the same text.
constexpr int kLineChars = 300;
constexpr int kLines = 30;

QString readable(const QString& prompt)
{
    if (prompt.size() <= kLineChars && !prompt.contains(QLatin1Char('\n')))
        return prompt;
    const QChar ellipsis(0x2026);
    QString out;
    qsizetype from = 0;
    for (int line = 0; from <= prompt.size(); ++line) {
        if (line == kLines) {
            out += ellipsis;
            break;
        }
        qsizetype end = prompt.indexOf(QLatin1Char('\n'), from);
        const bool last = end < 0;
        if (last)
            end = prompt.size();
        // the line without its line end ("\r\n" or "\n")
        qsizetype stop = end;
        if (stop > from && prompt.at(stop - 1) == QLatin1Char('\r'))
            --stop;
        if (stop - from > kLineChars) {
            qsizetype cut = from + kLineChars;
            if (prompt.at(cut - 1).isHighSurrogate())
                --cut;
            out += QStringView(prompt).mid(from, cut - from);
            out += ellipsis;
        } else {
            out += QStringView(prompt).mid(from, stop - from);
        }
        if (last)
            break;
        out += QStringView(prompt).mid(stop, end + 1 - stop);
        from = end + 1;
    }
    return out;
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonDef { const char* text; int answer; };

// Each button with a letter of its own to reach it with Alt, as every
// dialog of the program has.
QList<ButtonDef> buttonsOf(int style)
{
    switch (style & 0x7) {
    case OKCancel: return {{"&OK", OK}, {"&Annuler", Cancel}};
    case AbortRetryIgnore: return {{"A&bandonner", Abort}, {"&Réessayer", Retry}, {"&Ignorer", Ignore}};
    case YesNoCancel: return {{"&Oui", Yes}, {"&Non", No}, {"&Annuler", Cancel}};
    case YesNo: return {{"&Oui", Yes}, {"&Non", No}};
    case RetryCancel: return {{"&Réessayer", Retry}, {"&Annuler", Cancel}};
    default: return {{"&OK", OK}};
    }
}

constexpr const char* kAnswer = "msgbox_answer";

int cancelAnswer(int style)
{
    switch (style & 0x7) {
    case OKCancel: case YesNoCancel: case RetryCancel: return Cancel;
    case YesNo: return No;
    case AbortRetryIgnore: return Abort;
    default: return OK;
    }
}
// The text as the box shows it: a run of more than kRun characters without a
// blank (a quoted damaged item, a long path) gets a break opportunity (a
// zero-width space) every kRun characters, so that the box wraps it within
// the screen's width rather than cutting it at its edge.
constexpr int kRun = 60;

QString wrappable(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > kRun && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}
} // namespace

QString defaultTitle() { return QStringLiteral("Brivalin"); }

int defaultAnswer(int style)
{
    const auto buttons = buttonsOf(style);
    int idx = (style & 0xF00) / 256;
    if (idx < 0 || idx >= buttons.size())
        idx = 0;
    return buttons[idx].answer;
}

Handler setHandler(Handler h)
{
    Handler old = std::move(g_handler);
    g_handler = std::move(h);
    return old;
}

void setLogSink(std::function<void(const QString&)> sink) { g_sink = std::move(sink); }

void log(const QString& text)
{
    // A NUL (from a damaged file: a catalogue name, a frame's key) would
    // end the line wherever it is written as a C string; it is shown as
    // "\0" and the line kept whole.
    QString line = text;
    line.replace(QChar(0), QStringLiteral("\\0"));
    if (g_sink)
        g_sink(line);
    else
        qInfo().noquote() << line;
}

Unattended::Unattended(bool on) : m_on(on)
{
    if (m_on)
        g_contextes.push_back(true);
}

Unattended::~Unattended()
{
    if (m_on && !g_contextes.empty())
        g_contextes.pop_back();
}

bool Unattended::active()
{
    return !g_contextes.empty() && g_contextes.back();
}

UserAction::UserAction()
{
    g_contextes.push_back(false);
}

UserAction::~UserAction()
{
    if (!g_contextes.empty())
        g_contextes.pop_back();
}

Collector::Collector() : m_previous(g_collecteur)
{
    g_collecteur = this;
}

Collector::~Collector()
{
    g_collecteur = m_previous;
}

bool interactive()
{
    if (Unattended::active() || yield::programEnding())
        return false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool attended()
{
    return bool(g_handler) || interactive();
}

int show(const QString& text, int style, const QString& title)
{
    const QString prompt = readable(text);
    Request req{prompt, style, resolveTitle(title), false, {}};
    if (g_collecteur)
        g_collecteur->m_texts.append(prompt);
    const yield::Scope cession;   // the box is open: events run
    if (g_handler)
        return g_handler(req).answer;
    if (yield::programEnding()) {
        // Nobody may be there to answer any more: nothing is done on the
        // box's account (its cancel answer).
        const int answer = cancelAnswer(style);
        log(QStringLiteral("Message [%1] : %2 (réponse %3, arrêt du programme)")
                .arg(req.title, prompt, QString::number(answer)));
        return answer;
    }
    if (!interactive()) {
        const int answer = defaultAnswer(style);
        // One pass, so a "%1" inside the title or the prompt stays as it is.
        log(QStringLiteral("Message [%1] : %2 (réponse %3)").arg(req.title, prompt, QString::number(answer)));
        return answer;
    }
    const std::unique_ptr<QMessageBox> box = makeBox(req);
    box->exec();
    if (QAbstractButton* b = box->clickedButton(); b && b->property(kAnswer).isValid())
        return b->property(kAnswer).toInt();
    return cancelAnswer(style);
}

std::unique_ptr<QMessageBox> makeBox(const Request& request)
{
    auto box = std::make_unique<QMessageBox>(iconOf(request.style), request.title, wrappable(request.prompt));
    const auto buttons = buttonsOf(request.style);
    QList<QPushButton*> pushed;
    for (const auto& b : buttons) {
        pushed.append(box->addButton(QString::fromUtf8(b.text), QMessageBox::AcceptRole));
        pushed.last()->setProperty(kAnswer, b.answer);
    }
    int def = (request.style & 0xF00) / 256;
    if (def < 0 || def >= pushed.size())
        def = 0;
    box->setDefaultButton(pushed[def]);
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == cancelAnswer(request.style))
            box->setEscapeButton(pushed[i]);
    return box;
}

QString input(const QString& asked, const QString& title, const QString& defaultText)
{
    const QString prompt = readable(asked);
    Request req{prompt, OKCancel, resolveTitle(title), true, defaultText};
    if (g_collecteur)
        g_collecteur->m_texts.append(prompt);
    const yield::Scope cession;
    if (g_handler)
        return g_handler(req).text;
    if (yield::programEnding()) {
        log(QStringLiteral("Saisie [%1] : %2 (annulée, arrêt du programme)").arg(req.title, prompt));
        return QString();
    }
    if (!interactive()) {
        log(QStringLiteral("Saisie [%1] : %2 (réponse \"%3\")").arg(req.title, prompt, defaultText));
        return defaultText;
    }
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, req.title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

void showTrapped(const QString& routine, const std::exception& e, int icon)
{
    show(apperr::describe(e), OKOnly | icon, QStringLiteral("Fonction : ") + routine);
}

} // namespace msgbox
