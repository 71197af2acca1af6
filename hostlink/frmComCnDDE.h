#pragma once
// frmComCnDDE: the hidden window "Bloc de transfert DDE". It is the reply
// panel, a set of named text values that the command routines write and the
// hosts read (exec_ok, version, the 50 slots txt_enreg, txtDocFinal,
// lbl_Bloc and the hidden sorted list List_enreg), and the DDE carrier.
//
// The DDE conversation of topic "CnDDE" is carried by a local socket,
// <runtime folder>/brivalin/CnDDE, reachable by the same user only. Each
// message, both ways, is a 4-byte big-endian length followed by that many
// bytes of UTF-8 text. Requests: "INITIATE CnDDE", "EXECUTE " + order text
// (enclosed in one character at each end), "REQUEST " + item name,
// "TERMINATE". Replies: "ACK" / "NAK", or "DATA " + value for a REQUEST.
// A frame longer than 128 KiB closes its conversation. The panel and its
// conversations' sockets go through yield::end (platform/Yield.h): none is
// deleted while a request of it runs.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

struct Conversation;
class QLabel;
class QLineEdit;
class QListWidget;
class QLocalServer;
class QLocalSocket;

class frmComCnDDE : public QWidget
{
    Q_OBJECT
public:
    explicit frmComCnDDE(QWidget* parent = nullptr);
    ~frmComCnDDE() override;
    // The loaded panel, or null.
    static frmComCnDDE* instance();

    // ---- reply panel ----
    // The values are those of the current record (tour::fa_Conversation());
    // the controls show the record of fa_Montrer.
    QLineEdit* exec_ok = nullptr;
    QLineEdit* version = nullptr;
    std::array<QLineEdit*, 50> txt_enreg{};
    QLineEdit* txtDocFinal = nullptr;
    QLabel* lbl_Bloc = nullptr;
    QListWidget* List_enreg = nullptr;

    void setExecOk(const QString& v);
    QString execOk() const;
    void setEnreg(int i, const QString& v);      // 0..49; AppError 9 otherwise
    QString enreg(int i) const;                  // 0..49; AppError 9 otherwise
    void setDocFinal(const QString& v);
    QString docFinal() const;
    QString versionText() const;
    QString blocText() const;
    // The hidden list, kept in the alphabetical order of the user's language
    // regardless of case, as a sorted list of the platform keeps it.
    void fa_Liste_Vider();
    void fa_Liste_Ajouter(const QString& text);
    int fa_Liste_Nombre() const;
    QString fa_Liste_Item(int position) const;   // from 0
    // The value of an item as a DDE host names it: the controls' names, and
    // "enreg0".."enreg49" for the slots; none for an unknown name.
    std::optional<QString> fa_Valeur_item(const QString& name) const;
    // The controls show this record from now on (called by the turn).
    void fa_Montrer(Conversation& r);

    // ---- DDE carrier ----
    bool x_Occupe = false;
    int32_t x_NbOrdresRecus = 0;
    int32_t x_NbOrdresTraites = 0;
    QHash<QString, QString> x_Ordres;

    // An execute request: runs the order (and those queued meanwhile) or
    // queues it when a run is under way. False when the request is refused.
    bool fa_Executer(const QString& orderText);
    // Removes the enclosing characters, splits and dispatches.
    void fm_Extraire_commande_DDE(const QString& orderText);
    // The log line of an EXECUTE request of that order text.
    static QString fm_Ligne_reception(const QString& orderText);
    // Splits a parameter list into the store (shared with the TCP carrier).
    void fm_Extraire_parametres(const QString& list);

    // Starts the local server at the given path (the default path when
    // empty). False, logged, when it cannot listen.
    bool fa_Ecouter(const QString& path = QString());
    static QString fa_Chemin_serveur();
    // The program ends: nothing listens any more, and every conversation's
    // connection is closed at once (a request under way gets no reply).
    void fa_Couper();
    QString cheminServeur() const { return m_chemin; }

    // Bounds of what the conversations may make the program hold: at most
    // kConversationsMax at once (more are closed as they come), for each at
    // most one frame of 128 KiB being read, kLectureMax read ahead, and
    // kSortieMax of replies it has not read (past that, nothing more is
    // read from it until it reads).
    static constexpr int kConversationsMax = 16;
    static constexpr qint64 kLectureMax = 64 * 1024;
    static constexpr qint64 kSortieMax = 64 * 1024;

private:
    void onNouvelleConnexion();
    void planifier(const QPointer<QLocalSocket>& s);
    void onDonnees(const QPointer<QLocalSocket>& s);
    void traiterMessage(QLocalSocket* s, const QString& message);
    void envoyer(QLocalSocket* s, const QString& text);

    Conversation* m_montre = nullptr;   // the record the controls show
    bool m_rafraichit = false;          // the controls are being set from it
    QLocalServer* m_serveur = nullptr;
    QString m_chemin;
    int m_nbConversations = 0;
};
