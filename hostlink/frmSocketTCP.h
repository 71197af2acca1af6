#pragma once
// frmSocketTCP: the hidden window "GestionSocketTCP", the TCP carrier. It
// listens on the loopback address, accepts one client (refusing, logged,
// any other that connects with it, before reading it) and answers each of
// its messages, on that client's connection only, with exactly 255
// characters (Windows-1252). A message is
// GETVAR name, SETVAR name=value, or a host order, followed by its 4-digit
// upper-case hexadecimal checksum. A message ends at its LF (CR LF), or,
// until the client has sent an LF, where its piece ends when its checksum
// holds there; otherwise its pieces are put together until its LF comes or
// nothing more comes for a second (kSuiteMs). Blanks and line ends between
// two messages are no message. Only its first 255 bytes count. Orders are answered "OK" at once and
// queued; the queue runs when an order carries a trigger word. A timer makes
// the carrier listen again once its client has left, and the client's
// leaving ends the program on a print-server station (once another host's
// open edition has ended) or when its own edition armed the automatic stop.
// The carrier and its clients' sockets go through yield::end
// (platform/Yield.h): none is deleted while a message of it runs.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

class frmSocketTCP : public QWidget
{
    Q_OBJECT
public:
    explicit frmSocketTCP(QWidget* parent = nullptr);
    ~frmSocketTCP() override;
    static frmSocketTCP* instance();

    // The load: port choice, environment lines, listening, the timer.
    // False when the carrier could not listen (it then stays inactive).
    bool Form_Load();

    // Socket states as the socket control numbers them.
    enum Etat { sckClosed = 0, sckListening = 2, sckConnected = 7, sckClosing = 8 };
    int etat() const;
    uint16_t port() const;

    // ---- message handling ----
    void Traitement_buffer(const QString& message);
    QString GetValue(const QString& name);
    void Affectation(const QString& name, const QString& value);
    bool Check_CRC(const QString& message);
    void RempliFIFO(const QString& command);
    void Traitement_FIFO();
    void fm_Extraire_commande_socket(const QString& command);
    // Sends a reply on the connection of the message being handled, then
    // lets events run unless `ceder` is false.
    void Send_Data_Client(const QString& text, bool ceder = true);

    // The program ends: nothing listens any more, its client's connection
    // is closed at once (the message under way gets no reply), and nothing
    // more is read, written or run for it.
    void fa_Couper();

    // The window of conversation `conversation`'s edition was closed before
    // its ENDPRINT: the orders that fill that edition still queued (those
    // before its ENDPRINT, tour::fa_Ordre_remplissage) are dropped at once,
    // but for those that end the copy mode (tour::fa_Ordre_fin_exemplaires),
    // which stay in their place to end it there, dropped as they come up
    // (*enFile says how many); its other orders stay in their place. Returns
    // how many are dropped, those left in the queue included.
    qint64 fa_Abandonner_edition(int conversation, qint64* enFile = nullptr);

    // The name given by the last SETSPOOLNAME of conversation `conversation`
    // still queued for its edition (before its ENDPRINT, or the STARTPRINT of
    // another), as that order reads it; "" when none is queued.
    QString fa_Nom_spool_en_file(int conversation) const;

    // A stop of the program was asked for: until it is cancelled
    // (fa_Reprendre_apres_arret) or ends the program, nothing listens, so
    // no new client is taken; the client connected, if any, is still served.
    void fa_Arret_en_attente();

    // A stop of the program was cancelled (the user kept it): the carrier
    // answers again, and listens again once its client has left.
    void fa_Reprendre_apres_arret();

    // The checksum of a text: the sum of its Windows-1252 codes in four
    // upper-case hexadecimal digits.
    static QString fa_Somme_controle(const QString& text);
    // The 255-character reply of a text.
    static QString fa_Reponse(const QString& text);
    // True when an order starts a run of the queue.
    static bool fa_Declencheur(const QString& order);

    int nbCommandesEnAttente() const { return int(x_FIFO.size()); }
    QString x_Chaine_entree;
    bool x_FIFO_libre = true;

    // Bounds of what one client may make the program hold: the bytes read
    // from it and not yet handled, and its replies not yet read by it. Past
    // the second, nothing more is read from the client until it reads.
    static constexpr qint64 kLectureMax = 64 * 1024;
    static constexpr qint64 kSortieMax = 64 * 1024;
    // The longest pause between two pieces of one message.
    static constexpr int kSuiteMs = 1000;
    // How long the port still takes connections after a client was taken,
    // refusing them (hosts that connected in the same instant), and how
    // long a refused connection waits for its host to close it.
    static constexpr int kFermetureEcouteMs = 500;
    static constexpr int kRefusMaxMs = 10000;

private:
    // One client's connection: its socket, what was read from it and not
    // yet handled, and whether the client has left. A message is answered on
    // the connection it came from; once the client has left, nothing more is
    // read from or written to its socket and what it left unhandled is dropped.
    struct Liaison {
        QPointer<QTcpSocket> socket;
        QByteArray reste;                  // the message under way, until its end comes: its first 255 bytes
        qint64 resteTaille = 0;            // and how many bytes of it came
        bool entreMessages = false;        // a message has ended: blanks and line ends until the next are skipped
        bool lignes = false;               // the client sends LF: only its LF (or a second) ends a message
        bool partie = false;
        bool enPause = false;              // not read until it reads its replies
        std::deque<QByteArray> messages;   // read, not yet handled
        qint64 lus = 0;                    // bytes read from the client so far
        int conversation = 0;              // its number in the turn of the messages
    };

    void onConnexion();
    void onFermeture(const std::shared_ptr<Liaison>& liaison);
    void onTimer();
    // Refuses the connections waiting to be taken, then stops listening.
    void fm_Fermer_ecoute(const QString& raison);
    // Refuses one connection: logged, closed before any of its messages is
    // read, without resetting it.
    void fm_Refuser(QTcpSocket* s, const QString& raison);
    // Messages are handled one at a time, from the socket's signals or a
    // queued call; a socket whose client has left goes only once no
    // message is being handled, so that none of its signals is under way.
    void fm_Planifier();
    void fm_Traiter_entrees();
    bool fm_Lire(Liaison& liaison);
    // Cuts what was read into messages; the rest waits for its end.
    void fm_Decouper(Liaison& liaison, const QByteArray& data);
    static bool fm_Sortie_pleine(const Liaison& liaison);
    void fm_Traiter_message(const std::shared_ptr<Liaison>& liaison, const QByteArray& bytes);
    void onResteEnAttente();
    // The lines held for an order that opens its job's log (its arrival,
    // its queuing), written into that log once the order has run.
    void fm_Tracer_lignes_ouvrant();
    // True when handling the message runs an edition order of the queue.
    bool fm_Message_edition(const QByteArray& bytes) const;
    int slotIndex(const QString& name) const;

    QTcpServer* m_serveur = nullptr;
    std::shared_ptr<Liaison> m_client;     // the client's connection, kept until the next tick once it has left
    std::shared_ptr<Liaison> m_courante;   // the connection of the message being handled
    QTimer* TCP_Timer = nullptr;
    QTimer* m_minuterieReste = nullptr;
    QTimer* m_fermetureEcoute = nullptr;  // stops the listening shortly after a client was taken   // an unfinished message ends when nothing more comes for this long
    bool m_arretApresReponse = false;     // the program stops once this message is answered
    std::deque<QString> x_FIFO;        // oldest first
    bool m_planifie = false;           // a call of fm_Traiter_entrees is posted
    std::vector<QPointer<QTcpSocket>> m_aSupprimer;   // sockets of departed clients, deleted once no message is handled
    bool m_enCours = false;            // a message is being handled
    bool m_arret = false;              // the program is ending: no more replies
    bool m_actif = false;
    bool m_ecouteApresArret = false;   // listening again after a cancelled stop is logged
    bool m_arretEnAttente = false;     // a stop was asked for: nothing listens until it is cancelled
    QString m_ordreOuvrant;            // the order of the message under way that opens its job's log
    QStringList m_lignesOuvrant;       // and the lines held for it (fm_Tracer_lignes_ouvrant)
    bool m_coupe = false;              // the program ends: its client's connection was cut, not left
    int m_conversation = 0;            // the conversation of every client, one after the other
};
