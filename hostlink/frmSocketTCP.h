#pragma once
// frmSocketTCP: the hidden window "GestionSocketTCP", the TCP carrier. It
// listens on the loopback address, accepts one client and answers each of
// its messages with exactly 255 characters (Windows-1252). A message is
// GETVAR name, SETVAR name=value, or a host order, followed by its 4-digit
// upper-case hexadecimal checksum. Orders are answered "OK" at once and
// queued; the queue runs when an order carries a trigger word. A timer makes
// the carrier listen again once its client has left, and the client's
// leaving ends the program on a print-server station or when an edition
// armed the automatic stop.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <deque>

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
    void Send_Data_Client(const QString& text);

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

private:
    void onConnexion();
    void onDonnees();
    void onFermeture();
    void onTimer();
    void traiterArrivee(const QByteArray& data);
    void traiterMessages(const QList<QByteArray>& messages);
    void onResteEnAttente();
    int slotIndex(const QString& name) const;

    QTcpServer* m_serveur = nullptr;
    QPointer<QTcpSocket> TCP_Server;   // the client's connection
    QTimer* TCP_Timer = nullptr;
    QTimer* m_minuterieReste = nullptr;   // an unfinished line waits this long for its end
    std::deque<QString> x_FIFO;        // oldest first
    QByteArray m_reste;                // an unfinished line of a host that ends its messages with LF
    bool m_modeLignes = false;
    bool m_enCours = false;            // a message is being handled
    bool m_arret = false;              // the program is ending: no more replies
    bool m_actif = false;
};
