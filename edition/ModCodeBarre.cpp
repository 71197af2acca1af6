/*
 * Turns field text into text for a barcode font. Two codings call platform encoders, and one
 * builds Code 128 set B here. All three go through one wrapper that returns the input text when
 * the coding throws or gives an empty result.
 */
#include "edition/ModCodeBarre.h"

#include "platform/Cp1252.h"
#include "platform/barcode/Code128Encoder.h"
#include "platform/barcode/DataMatrixEncoder.h"

#include <exception>

namespace {

// The codings' common contract: no error leaves them, and an empty barcode
// text gives back the text as received.
template <typename F>
QString fm_Coder(const QString& p_Texte, F p_Codage)
{
    QString code;
    try {
        code = p_Codage();
    } catch (...) {
        code.clear();
    }
    // A throw and an empty result both give back p_Texte. For example, an encoder returning "" for
    // "ABC" yields "ABC".
    return code.isEmpty() ? p_Texte : code;
}

} // namespace

QString fa_App_Coder_code128auto(const QString& p_Texte)
{
    return fm_Coder(p_Texte, [&] { return barcode::Code128Encoder().encode(p_Texte); });
}

QString fa_App_Coder_DataMatrix(const QString& p_Texte)
{
    return fm_Coder(p_Texte, [&] { return barcode::DataMatrixEncoder().encode(p_Texte); });
}

QString fa_App_Coder_code128B(const QString& p_Texte)
{
    return fm_Coder(p_Texte, [&] { return fa_App_Encoder_code128B(p_Texte); });
}

bool fa_App_Codage_code128(const QString& p_Codage)
{
    return p_Codage == QLatin1String("code128auto") || p_Codage == QLatin1String("code128B");
}

QString fa_App_Encoder_code128B(const QString& p_Texte)
{
    // Codes of the program's code page; characters outside it count as '?'.
    const QByteArray source = cp1252::encode(p_Texte);
    QByteArray code;
    code.reserve(source.size() + 3);
    code.append(char(182));
    // The check sum starts at 104, the value of the set B start character.
    qint64 somme = 104;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const int a = static_cast<unsigned char>(source.at(i));
        // Codes above 200 are shifted down by 35 and a space becomes 206 for the font; every other
        // code is written as it is.
        if (a > 200)
            code.append(char(a - 35));
        else if (a == 32)
            code.append(char(206));
        else
            code.append(char(a));
        // Code 174 adds nothing to the sum. Every other code adds its 1-based position times (code
        // - 32).
        if (a != 174)
            somme += qint64(i + 1) * (a - 32);
    }
    const qint64 r = somme % 103; // sign of the sum
    // A negative remainder can only come from codes below 32, which pull the sum below zero. That
    // text gets "", and the wrapper then returns the original text.
    if (r < 0)
        return {};
    int controle;
    // A remainder of 0 gives 206, 1 to 93 gives r + 32, and above that r + 103. For "A" the sum is
    // 104 + 1 × 33 = 137, so r = 34 and the check character is 66.
    if (r == 0)
        controle = 206;
    else if (r <= 93)
        controle = int(r) + 32;
    else
        controle = int(r) + 103;
    code.append(char(controle));
    code.append(char(196));
    return cp1252::decode(code);
}
