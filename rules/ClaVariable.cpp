#include "rules/ClaVariable.h"

#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "services/ModComOutils1.h"

namespace {
// Free texts read back: two apostrophes stand for a double quote.
QString decoded(QString text)
{
    if (text.contains(QLatin1Char('\'')))
        fc_Decoder_guillemets(text);
    return text;
}
} // namespace

void ClaVariable::SetCatParent(ClaCat* cat)
{
    if (!m_CatParent)
        m_CatParent = cat;
}

void ClaVariable::setKey(const QString& v)
{
    m_Key = fc_Coder_guillemets(v);
}

void ClaVariable::setDataType(const QString& v)
{
    static const QString kTypes = QStringLiteral("ABCDINT");
    const QString t = v.toUpper();
    m_DataType = (t.size() == 1 && kTypes.contains(t[0])) ? t : QStringLiteral("A");
}

void ClaVariable::SetRowGroup(const QString& v)
{
    if (m_RowGroup.isEmpty())
        m_RowGroup = v;
}

QString ClaVariable::OptionsText()
{
    QString text;
    fc_Tableau2Chaine(text, std::span<int16_t>(m_Options));
    return text;
}

void ClaVariable::setOptionsText(const QString& text)
{
    fc_Chaine2Tableau(text, std::span<int16_t>(m_Options));
}

// Var record: "Var", parent, key, label, title, description, type, length,
// format, coding, option digits. Free texts are stored with each double quote
// as two apostrophes; the format and the coding too, so that no value can cut
// its record short. A parent is a key, already in that form (the coding of a
// stray double quote gives the form its key would have).
void ClaVariable::WriteFile()
{
    ClaCat* cat = m_CatParent;
    if (!cat)
        return;
    try {
        cat->FileEnreg += 1;
        const QString options = OptionsText();
        datafile::output(cat->FileNumber)
            .str(QStringLiteral("Var"))
            .str(fc_Coder_guillemets(m_NodeParent))
            .str(m_Key)
            .str(fc_Coder_guillemets(m_Label))
            .str(fc_Coder_guillemets(m_Title))
            .str(fc_Coder_guillemets(m_Desc))
            .str(m_DataType)
            .num(m_Length)
            .str(fc_Coder_guillemets(m_FormatStr))
            .str(fc_Coder_guillemets(m_Codage))
            .str(options)
            .endRecord();
    } catch (const std::exception& e) {
        cat->FileError = apperr::numberOf(e);
        cat->FileDescription = apperr::describe(e);
        msgbox::show(cat->FileDescription, msgbox::Information,
                     QStringLiteral("Fonction : WriteFile(ClaVariable)"));
    }
}

void ClaVariable::ReadFile()
{
    ClaCat* cat = m_CatParent;
    if (!cat)
        return;
    cat->FileEnreg += 1;
    if (cat->version() > 1)
        ReadFile_v2();
    else
        ReadFile_v1();
}

void ClaVariable::readRecord(bool withCodage)
{
    DataFileReader& in = datafile::input(m_CatParent->FileNumber);
    const QString word = in.readString();
    if (word != QLatin1String("Var"))
        throw AppError(apperr::BadRecord,
                       QStringLiteral("Type enregistrement '") + apperr::excerpt(word) + QStringLiteral("' au lieu de 'Var'"));
    // Parents are keys, which hold a double quote as two apostrophes.
    m_NodeParent = in.readString();
    m_Key = in.readString();
    m_Label = decoded(in.readString());
    m_Title = decoded(in.readString());
    m_Desc = decoded(in.readString());
    m_DataType = in.readString();
    m_Length = in.readInt16();
    m_FormatStr = decoded(in.readString());
    if (withCodage)
        m_Codage = decoded(in.readString());
    setOptionsText(in.readString());
}

void ClaVariable::ReadFile_v1()
{
    try {
        readRecord(false);
    } catch (const std::exception& e) {
        m_CatParent->FileError = apperr::numberOf(e);
        m_CatParent->FileLoc = int32_t(datafile::isOpen(m_CatParent->FileNumber)
                                           ? datafile::input(m_CatParent->FileNumber).pos() : 0);
        m_CatParent->FileDescription = apperr::describe(e);
    }
}

void ClaVariable::ReadFile_v2()
{
    try {
        readRecord(true);
    } catch (const std::exception& e) {
        m_CatParent->FileError = apperr::numberOf(e);
        m_CatParent->FileLoc = int32_t(datafile::isOpen(m_CatParent->FileNumber)
                                           ? datafile::input(m_CatParent->FileNumber).pos() : 0);
        m_CatParent->FileDescription = apperr::describe(e);
        // the description quotes a damaged item by its start: a short box
        msgbox::show(m_CatParent->FileDescription, msgbox::Information,
                     QStringLiteral("Fonction : ReadFile_v2(ClaVariable)"));
    }
}
