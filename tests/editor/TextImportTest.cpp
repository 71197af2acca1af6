// Insert > Text: the file is read once, only when it is a regular file, and
// what the frame is handed is checked first: a text the frame could not
// save is refused with the import message, the frame unchanged.

#include "EditorSupport.h"

#include "platform/richtext/TXContentBlock.h"
#include "tests/common/InChild.h"

#include <QFile>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace edtest;

namespace {

class ImportTexte : public Editeur
{
protected:
    // A model window with one empty frame, made active.
    TXTextControl* cadre()
    {
        w = modele();
        const int i = ajouterCadre(w, 1, 500, 500, 5000, 3000, QString());
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
        return w->TX_Cadre[i];
    }
    QString ecrire(const QString& name, const QByteArray& bytes)
    {
        const QString path = root->path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Insert > Text with that file chosen; the boxes shown.
    QList<msgbox::Request> importer(const QString& path)
    {
        testsupport::MsgBoxRecorder boxes;
        wintest::DialogScript dlg;
        dlg.choose(path);
        w->mnu_InsTexte_Click();
        return boxes.boxes;
    }
    frmDoc* w = nullptr;
};

QByteArray runs(int n)   // a paragraph of n differently formatted runs
{
    return "{\\rtf1\\ansi " + QByteArray("\\b a\\b0 b").repeated(n / 2) + "\\par}";
}

} // namespace

TEST_F(ImportTexte, AnImportTheFrameCouldNotSaveIsRefused)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* before;   // text already before the caret
        bool ok;
    } cases[] = {
        {"juste.txt", QByteArray(65536, 'x'), "", true},
        {"ligne.txt", QByteArray(65537, 'x'), "", false},
        {"suite.txt", "x\r\n" + QByteArray(65536, 'x'), "", true},
        {"jointe.txt", QByteArray(65530, 'x'), "Madame ", false},   // joins the paragraph at the caret
        {"lignes.txt", QByteArray("ligne\r\n").repeated(20000), "", true},
        {"formes.rtf", runs(4096), "", true},
        {"formes-trop.rtf", runs(4098), "", false},
    };
    for (const auto& c : cases) {
        TXTextControl* tx = cadre();
        tx->setText(QString::fromLatin1(c.before));
        tx->setSelStart(tx->TextLength());
        const QString avant = tx->Text();
        const QString path = ecrire(QString::fromLatin1(c.name), c.bytes);
        const QList<msgbox::Request> boxes = importer(path);
        if (c.ok) {
            EXPECT_TRUE(boxes.isEmpty()) << c.name;
            EXPECT_GT(tx->TextLength(), avant.size()) << c.name;
            TXTextControl relu(1);
            EXPECT_TRUE(relu.LoadFromMemory(tx->SaveToMemory())) << c.name << " could not be read back";
        } else {
            ASSERT_EQ(boxes.size(), 1) << c.name;
            EXPECT_EQ(boxes[0].prompt, QStringLiteral("Impossible d'importer le fichier ") + path);
            EXPECT_EQ(tx->Text(), avant) << c.name;
        }
        w->x_Doc->NeedUpdate(false);
        w->close();
    }
}

// An RTF table goes no deeper than the tables a frame may nest.
TEST_F(ImportTexte, AnRtfTableDeeperThanTheBoundIsRefused)
{
    const QString path = ecrire(QStringLiteral("tableau.rtf"),
                                "{\\rtf1\\ansi \\trowd\\cellx2000\\intbl a\\cell\\row\\pard fin\\par}");
    for (const int depth : {3, 4}) {
        TXTextControl* tx = cadre();
        for (int d = 0; d < depth; ++d)
            tx->TableInsert(1, 1);
        const QList<msgbox::Request> boxes = importer(path);
        EXPECT_EQ(boxes.size(), depth == 3 ? 0 : 1) << depth;
        EXPECT_EQ(txblock::nestingDepth(*tx->document()), 4) << depth;
        w->x_Doc->NeedUpdate(false);
        w->close();
    }
}

// A FIFO chosen as a text file is refused at once (reading it would wait for
// ever for a writer), with the import message.
TEST_F(ImportTexte, AFifoIsRefusedAtOnce)
{
    cadre();
    const QString fifo = root->path() + QStringLiteral("/tube.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const testsupport::ChildRun run = testsupport::runInChild([&] {
        const QList<msgbox::Request> boxes = importer(fifo);
        return boxes.size() == 1 && boxes[0].prompt == QStringLiteral("Impossible d'importer le fichier ") + fifo
                   ? 0
                   : 1;
    });
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.code, 0);
}

// The file is opened once: what is checked is what the frame gets.
TEST_F(ImportTexte, TheFileIsOpenedOnce)
{
    TXTextControl* tx = cadre();
    const QString path = ecrire(QStringLiteral("lettre.txt"), "Bonjour\r\nMadame");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // closes watched too: two opens in a row would be told as one
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    importer(path);
    EXPECT_TRUE(tx->Text().contains(QStringLiteral("Bonjour\nMadame")));
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ? 1 : 0;
    close(watch);
    EXPECT_EQ(opens, 1);
}
