#pragma once
// The program's one error type: a number and a French description, as the
// routines raise and trap them (10001 invalid input, 10002 bad file record,
// 10003 file of version 1, 6 overflow, 53 file not found, 32755 dialog cancelled...).

#include <QString>
#include <QByteArray>
#include <exception>
#include <utility>

class AppError : public std::exception
{
public:
    AppError(int number, QString description)
        : m_number(number), m_description(std::move(description)),
          m_what(m_description.toUtf8()) {}

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

namespace apperr {
constexpr int Overflow = 6;               // "Dépassement de capacité"
constexpr int FileNotFound = 53;
constexpr int InvalidInput = 10001;       // shown as "Saisie non valide : "
constexpr int BadRecord = 10002;
constexpr int FileVersion1 = 10003;
constexpr int DialogCancelled = 32755;

// The one wording of each run-time error number ("Type incompatible" for
// 13, "L'indice n'appartient pas à la sélection" for 9...); "Erreur " and
// the number for a number without its own.
QString text(int number);
// The error of that number with its wording.
AppError error(int number);
// The description of any caught exception, AppError or not.
QString describe(const std::exception& e);
// Number of any caught exception: AppError's own, else 5 ("invalid call").
int numberOf(const std::exception& e);
}
