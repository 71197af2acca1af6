/*
 * Maps run-time error numbers to their French wording and builds AppError values from them.
 * describe and numberOf read any caught std::exception, giving an AppError's own description and
 * number and falling back to what() and 5 for the others. excerpt shortens a text for display to
 * kExcerpt characters.
 */
#include "platform/AppError.h"
#include "platform/Excerpt.h"

namespace apperr {

QString text(int number)
{
    switch (number) {
    case 5: return QStringLiteral("Argument ou appel de procédure incorrect");
    case 6: return QStringLiteral("Dépassement de capacité");
    case 7: return QStringLiteral("Mémoire insuffisante");
    case 9: return QStringLiteral("L'indice n'appartient pas à la sélection");
    case 11: return QStringLiteral("Division par zéro");
    case 13: return QStringLiteral("Type incompatible");
    case 52: return QStringLiteral("Nom ou numéro de fichier incorrect");
    case 53: return QStringLiteral("Fichier introuvable");
    case 57: return QStringLiteral("Erreur d'entrée/sortie de périphérique");
    case 61: return QStringLiteral("Disque plein");
    case 62: return QStringLiteral("Lecture au-delà de la fin du fichier");
    case 67: return QStringLiteral("Trop de fichiers");
    case 70: return QStringLiteral("Permission refusée");
    case 75: return QStringLiteral("Erreur d'accès au chemin/fichier");
    case 76: return QStringLiteral("Chemin d'accès introuvable");
    case 91: return QStringLiteral("Variable objet ou variable de bloc With non définie");
    case 457: return QStringLiteral("Cette clé est déjà associée à un élément de cette collection");
    case 481: return QStringLiteral("Image incorrecte");
    // A number without its own wording reads as "Erreur " and the number, so 42 gives "Erreur 42".
    default: return QStringLiteral("Erreur %1").arg(number);
    }
}

AppError error(int number)
{
    return AppError(number, text(number));
}

QString describe(const std::exception& e)
{
    if (auto* a = dynamic_cast<const AppError*>(&e))
        return a->description();
    // For an exception other than AppError, what() is read as local 8-bit text.
    return QString::fromLocal8Bit(e.what());
}

int numberOf(const std::exception& e)
{
    if (auto* a = dynamic_cast<const AppError*>(&e))
        return a->number();
    return 5;
}

QString excerpt(const QString& text)
{
    if (text.size() <= kExcerpt)
        return text;
    qsizetype n = kExcerpt;
    // A high surrogate as the last kept character would split a surrogate pair, so one fewer is
    // kept. The ellipsis U+2026 then marks the cut.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QChar(0x2026);
}

} // namespace apperr
