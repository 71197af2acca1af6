/*
 * Holds one sheet's option digits and copies: cloning keeps only copies selected by the last
 * evaluation, evaluation passes the sheet's count to the copies, and page numbering adjusts the
 * continuation and annex options.
 */
#include "document/ClaPage.h"

#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/AppError.h"
#include "services/ModComOutils1.h"

ClaPage::ClaPage()
    : m_Exemps(std::make_unique<ColExemps>())
{
    setOptionsText(QString());
    m_Exemps->SetPageParent(this);
}

ClaPage::~ClaPage() = default;

void ClaPage::Clone(ClaPage* p_PageSource)
{
    for (ClaExemp* e : p_PageSource->Exemps().NewEnum())
        if (e->IsSelect())
            m_Exemps->Clone(e);
}

void ClaPage::FillExemp(const QString& p_Code, const QString& vdata)
{
    m_Exemps->Fill(p_Code, vdata);
}

void ClaPage::EvaluateExemp(int16_t p_nbCopy)
{
    setNbCopy(p_nbCopy);
    m_Exemps->Evaluate(p_nbCopy);
}

bool ClaPage::ExempSelect() const
{
    return m_Exemps->Count() == 0 || m_Exemps->SelectCount() > 0;
}

bool ClaPage::EnclosureSelect() const
{
    // Enclosure 0 is any sheet, while 1 and 2 depend on the first- and last-page header flags;
    // setEnclosure stores only 0 to 2, but option text can hold other digits.
    switch (Enclosure()) {
    case 0: return true;
    case 1: return HeaderFirstPage();
    case 2: return HeaderLastPage();
    default: return false;
    }
}

void ClaPage::setIsFollowing(bool v)
{
    // Making a sheet a continuation also clears its Enclosure.
    if (v)
        m_Options[4] = 0;
    m_Options[0] = v ? 1 : 0;
}

void ClaPage::setPageNum(int16_t v)
{
    if (!m_DocParent)
        throw apperr::error(91);
    m_PageNum = v;
    if (v == 1) {
        m_Options[0] = 0;
        if (m_Options[4] == 2)
            m_Options[4] = 0;
    }
    if (m_DocParent->Pages().ActivesCount() == m_PageNum && m_Options[4] == 1)
        m_Options[4] = 0;
}

void ClaPage::SetDocParent(ClaDoc* doc)
{
    // A second document, or null, is ignored, so the copies keep the first one.
    if (m_DocParent || !doc)
        return;
    m_DocParent = doc;
    m_Exemps->SetDocParent(doc);
}

QString ClaPage::OptionsText()
{
    QString text;
    fc_Tableau2Chaine(text, m_Options);
    return text;
}

void ClaPage::setOptionsText(const QString& text)
{
    fc_Chaine2Tableau(text, m_Options);
}
