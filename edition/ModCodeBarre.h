#pragma once
// Barcode texts of coded fields: each coding turns a field's text into the
// text that a barcode font prints as the symbol. The codings never fail
// towards the caller: when no barcode text can be made they give back the
// text unchanged.

#include <QString>

// "code128auto": Code 128 with automatic code sets (platform/barcode).
QString fa_App_Coder_code128auto(const QString& p_Texte);
// "codeDataMatrix": Data Matrix symbol as lines of font text.
QString fa_App_Coder_DataMatrix(const QString& p_Texte);
// "code128B": fa_App_Encoder_code128B.
QString fa_App_Coder_code128B(const QString& p_Texte);
// Whether a field's coding makes a Code 128 symbol ("code128auto",
// "code128B"), which a reader reads whole or not at all.
bool fa_App_Codage_code128(const QString& p_Codage);

// Code 128 set B font text: start character 182, the text's characters
// mapped to the font, check character and stop character 196; "" when the
// text cannot be coded.
QString fa_App_Encoder_code128B(const QString& p_Texte);
