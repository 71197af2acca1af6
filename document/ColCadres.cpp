/*
 * Owns the frames in a vector and finds them by key through a hash from the fc_Plier_cle form of
 * the key to the 0-based position. Add and Append fill both structures together, and nothing
 * removes from either, so positions stay valid. The edition routines pick frames by page index
 * against the document's bookmark (the current series) and by row number: row 1 is a group's
 * matrix, rows above 1 are its copies, and row 0 is not a row frame. Misuse raises apperr error 9
 * (index), 5 (key), 457 (duplicate), 6 (16-bit overflow) or 11 (zero height).
 */
#include "document/ColCadres.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColPages.h"
#include "platform/AppError.h"
#include "services/ModComOutils1.h"

#include <cmath>
#include <limits>

namespace {

// Insertion and every lookup go through the same folding; a key stored unfolded would never be
// found again.
QString folded(const QString& key) { return fc_Plier_cle(key); }

// Only the space character is stripped: "Ab  " gives "Ab", a trailing tab stays.
QString trimRight(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

[[noreturn]] void raiseOverflow()
{
    throw apperr::error(6);
}

} // namespace

ColCadres::ColCadres() = default;
ColCadres::~ColCadres() = default;

void ColCadres::SetDocParent(ClaDoc* doc)
{
    if (!m_doc)
        m_doc = doc;
}

bool ColCadres::ExistKey(const QString& key) const
{
    return m_index.contains(folded(key));
}

// The hint is set to the number returned, not past it, because the key is not taken until Add
// inserts it. Example: with "Cadre 1" and "Cadre 2" used and a hint of 1, it checks 1 and 2,
// returns "Cadre 3" and keeps 3. Beyond 32767 it raises error 6.
QString ColCadres::GetFreeKey() const
{
    // Keys are never given up (frames are never removed), so the first free
    // number never goes down: the search resumes where the last one ended.
    for (int n = m_freeHint; n <= std::numeric_limits<int16_t>::max(); ++n) {
        const QString key = QStringLiteral("Cadre ") + QString::number(n);
        if (!ExistKey(key)) {
            m_freeHint = n;
            return key;
        }
    }
    raiseOverflow();
}

ClaCadre* ColCadres::Add(int16_t p_PageIdx, const QString& p_Nom)
{
    try {
        // Holding at most 32767 frames keeps every 1-based index and ActivesCount within int16_t.
        if (Count() >= std::numeric_limits<int16_t>::max())
            raiseOverflow();
        auto cadre = std::make_unique<ClaCadre>();
        // A taken name does not fail; the frame is renamed. Adding "Total" twice gives the second
        // one a "Cadre n" key.
        cadre->setKey(p_Nom.isEmpty() || ExistKey(p_Nom) ? GetFreeKey() : p_Nom);
        cadre->setPageIdx(p_PageIdx);
        cadre->SetDocParent(m_doc);
        ClaCadre* added = cadre.get();
        // The current size is the new frame's 0-based slot once it is pushed.
        m_index.insert(folded(added->Key()), int(m_items.size()));
        m_items.push_back(std::move(cadre));
        if (m_doc)
            m_doc->NeedUpdate(true);
        return added;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Error 457 is raised for a null frame as well as for a key that folds to one already held.
ClaCadre* ColCadres::Append(std::unique_ptr<ClaCadre> cadre)
{
    if (!cadre)
        throw apperr::error(457);
    QString key = folded(cadre->Key());
    if (m_index.contains(key))
        throw apperr::error(457);
    if (Count() >= std::numeric_limits<int16_t>::max())
        raiseOverflow();
    cadre->SetDocParent(m_doc);
    m_index.insert(std::move(key), int(m_items.size()));
    m_items.push_back(std::move(cadre));
    return m_items.back().get();
}

// The first pass makes each frame its own model (ModelKey is its key, MemoIdx its 1-based index).
// The second pass points every row copy at its group's matrix and clones it. Example: matrix 1 of
// group "G" and frame 3, row 2 of "G", gives frame 3 a MemoIdx of 1.
void ColCadres::InitEdition()
{
    const int n = Count();
    for (int i = 1; i <= n; ++i) {
        ClaCadre* c = m_items[size_t(i - 1)].get();
        c->setModelKey(c->Key());
        c->setMemoIdx(int16_t(i));
        c->setRowMove(true);
    }
    for (int j = 1; j <= n; ++j) {
        ClaCadre* matrix = m_items[size_t(j - 1)].get();
        if (matrix->RowNum() != 1)
            continue;
        for (int k = 1; k <= n; ++k) {
            ClaCadre* row = m_items[size_t(k - 1)].get();
            if (row->RowNum() > 1 && row->RowGroup() == matrix->RowGroup()) {
                row->setMemoIdx(int16_t(j));
                row->Clone(matrix);
            }
        }
    }
}

void ColCadres::InitRowEdition(int16_t p_Matrix)
{
    ClaCadre* matrix = Item(p_Matrix);
    // The row copy is taken to be the most recently added frame. Item raises error 9 if p_Matrix
    // is out of range or the collection is empty.
    ClaCadre* last = Item(Count());
    last->setModelKey(matrix->ModelKey());
    last->setMemoIdx(matrix->MemoIdx());
    last->Clone(matrix);
}

void ColCadres::UpdateRowGroup(const QString& p_RowGroup_old, const QString& p_RowGroup_new)
{
    // Groups are compared exactly (case counts), unlike keys.
    for (auto& c : m_items)
        if (c->RowGroup() == p_RowGroup_old)
            c->setRowGroup(p_RowGroup_new);
}

void ColCadres::DropRows(ClaCadre* p_Matrix)
{
    if (!p_Matrix)
        return;
    p_Matrix->setRowCount(0);
    // The copies receive the zero row count through UpdateRows before the matrix's InitRowGroup
    // runs.
    UpdateRows(p_Matrix);
    p_Matrix->InitRowGroup();
}

// Every matrix is set to one fixed row, and its copies follow through UpdateRows.
void ColCadres::SetMatrix1Row()
{
    for (auto& c : m_items) {
        if (c->RowNum() != 1)
            continue;
        c->setRowCount(1);
        c->setRowMove(false);
        UpdateRows(c.get());
    }
}

void ColCadres::UpdateRows(ClaCadre* p_Matrix)
{
    if (!p_Matrix)
        return;
    const ClaCadre& m = *p_Matrix;
    for (auto& c : m_items) {
        // A copy is any other frame of the matrix's group with a row number above 1. Geometry is
        // left alone; only the row and line/colour settings are copied.
        if (c.get() == p_Matrix || c->RowGroup() != m.RowGroup() || c->RowNum() <= 1)
            continue;
        c->setRowCount(m.RowCount());
        c->setRowMove(m.RowMove());
        c->SetBackColor(m.BackColor());
        c->setVertLine(m.VertLine());
        c->setHorizLine(m.HorizLine());
        c->setOutLine(m.OutLine());
        c->setOutLineStyle(m.OutLineStyle());
        c->setOutLineTop(m.OutLineTop());
        c->setOutLineBottom(m.OutLineBottom());
        c->setOutLineLeft(m.OutLineLeft());
        c->setOutLineRight(m.OutLineRight());
        c->setAltLine(m.AltLine());
        c->setInLineColor(m.InLineColor());
        c->setOutLineColor(m.OutLineColor());
        c->setAltColor(m.AltColor());
    }
}

int16_t ColCadres::CalculateRowCount(ClaCadre* p_Matrix)
{
    const int32_t top = p_Matrix->Top();
    const int32_t height = p_Matrix->Height();
    // The bottom is checked in 32-bit arithmetic so a sum past the 16-bit range raises error 6
    // instead of wrapping.
    const int32_t bottom = top + height;
    if (bottom > std::numeric_limits<int16_t>::max() || bottom < std::numeric_limits<int16_t>::min())
        raiseOverflow();
    // The limit starts at the document height and drops to the top of the nearest active frame
    // starting strictly below the matrix. Example: top 100, height 50, document height 1000,
    // another frame at 400 gives floor(300/50) = 6 rows.
    int32_t limit = m_doc ? m_doc->Height() : 0;
    for (auto& c : m_items) {
        if (!c->IsActive() || c.get() == p_Matrix)
            continue;
        const int32_t t = c->Top();
        if (t > bottom && t < limit)
            limit = t;
    }
    // Error 11 is raised here, before the division.
    if (height == 0)
        throw apperr::error(11);
    const double rows = std::floor(double(limit - top) / double(height));
    if (rows > 32767.0 || rows < -32768.0)
        raiseOverflow();
    return int16_t(rows);
}

ClaCadre* ColCadres::Clone(ClaCadre* p_CadreSource, int16_t p_PageIdx, const QString& p_Nom)
{
    if (!p_CadreSource)
        return nullptr;
    // The clone goes through Add, so its key is chosen as Add chooses. ModelKey is copied below,
    // so CarbonCopy matches the clone with its source's counterparts.
    ClaCadre* c = Add(p_PageIdx, p_Nom);
    if (!c)
        return nullptr;
    try {
        const ClaCadre& s = *p_CadreSource;
        c->setGeometryValues(s.LeftValue(), s.TopValue(), s.WidthValue(), s.HeightValue());
        c->setBackColor(s.BackColor());
        c->setVertLine(s.VertLine());
        c->setHorizLine(s.HorizLine());
        c->setOutLine(s.OutLine());
        c->setOutLineStyle(s.OutLineStyle());
        c->setOutLineTop(s.OutLineTop());
        c->setOutLineBottom(s.OutLineBottom());
        c->setOutLineLeft(s.OutLineLeft());
        c->setOutLineRight(s.OutLineRight());
        c->setAltLine(s.AltLine());
        c->setInLineColor(s.InLineColor());
        c->setOutLineColor(s.OutLineColor());
        c->setAltColor(s.AltColor());
        c->setRowGroup(s.RowGroup());
        c->setRowNum(s.RowNum());
        c->setRowCount(s.RowCount());
        c->setRowMove(s.RowMove());
        c->setMemoIdx(s.MemoIdx());
        c->setModelKey(s.ModelKey());
        c->Clone(p_CadreSource);
        return c;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ColCadres::Clear()
{
    for (auto& c : m_items)
        c->Clear();
}

void ColCadres::ClearRow()
{
    // Only row frames (matrices included) are cleared; frames with row number 0 keep their values.
    for (auto& c : m_items)
        if (c->RowNum() > 0)
            c->ClearRow();
}

void ColCadres::Fill(QString& p_Code, int16_t p_RowNum, QString& p_Valeur)
{
    p_Code = trimRight(p_Code);
    p_Valeur = trimRight(p_Valeur);
    // Without a document the bookmark is 1, so every frame on a sheet from 1 on counts as current.
    const int16_t bookMark = m_doc ? m_doc->BookMark() : 1;
    for (auto& c : m_items) {
        if (c->PageIdx() < bookMark)
            continue;
        // Row frames take only their own row's value; a row number of 0 on either side matches any
        // row. Frame row 2 with p_RowNum 3 is skipped, with p_RowNum 0 it is filled.
        if (c->RowNum() != 0 && p_RowNum != 0 && p_RowNum != c->RowNum())
            continue;
        c->Fill(p_Code, p_Valeur);
    }
}

void ColCadres::FillPageNum()
{
    if (!m_doc)
        return;
    const int16_t bookMark = m_doc->BookMark();
    for (auto& c : m_items) {
        if (c->PageIdx() < bookMark)
            continue;
        const ClaPage* page = m_doc->Pages().Item(c->PageIdx());
        c->Fill(QStringLiteral("NumPage"), QString::number(page->PhysicalPage()));
        // DernierePage is "1" when the frame's sheet has HeaderLastPage set, else "0".
        c->Fill(QStringLiteral("DernierePage"), page->HeaderLastPage() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void ColCadres::CarbonCopy()
{
    if (!m_doc)
        return;
    const int16_t bookMark = m_doc->BookMark();
    const int16_t prev = m_doc->PrevBookmark();
    for (auto& f : m_items) {
        if (f->PageIdx() < bookMark)
            continue;
        // The search runs from the end, so the last matching frame of the previous series, in
        // sheets [PrevBookmark, BookMark), is the one copied.
        for (int i = Count(); i >= 1; --i) {
            ClaCadre* g = m_items[size_t(i - 1)].get();
            if (g->ModelKey() == f->ModelKey() && g->PageIdx() >= prev && g->PageIdx() < bookMark) {
                f->CarbonCopy(g);
                break;
            }
        }
    }
}

void ColCadres::Delete(int index)
{
    Item(index)->Delete();
    if (m_doc)
        m_doc->NeedUpdate(true);
}

void ColCadres::Delete(const QString& key)
{
    Item(key)->Delete();
    if (m_doc)
        m_doc->NeedUpdate(true);
}

int16_t ColCadres::GetMatrixMaxHeight(int16_t p_PageIdx) const
{
    int16_t result = 0;
    for (auto& c : m_items) {
        // A p_PageIdx of 0 takes matrices of every sheet; with no matrix the result is 0.
        if (c->RowNum() != 1 || (p_PageIdx != 0 && c->PageIdx() != p_PageIdx))
            continue;
        const int16_t h = c->Height();
        if (h > result)
            result = h;
    }
    return result;
}

ClaCadre* ColCadres::GetMatrixByGroup(const QString& p_RowGroup) const
{
    for (auto& c : m_items)
        if (c->RowGroup() == p_RowGroup && c->RowNum() == 1)
            return c.get();
    return nullptr;
}

int16_t ColCadres::GetLastRowIdx(const QString& p_RowGroup, int16_t p_RowNum) const
{
    const int16_t bookMark = m_doc ? m_doc->BookMark() : 1;
    // The result is the 1-based index of the highest-placed matching frame of the current series,
    // or 0.
    for (int i = Count(); i >= 1; --i) {
        const ClaCadre* c = m_items[size_t(i - 1)].get();
        if (c->RowGroup() == p_RowGroup && c->RowNum() == p_RowNum && c->PageIdx() >= bookMark)
            return int16_t(i);
    }
    return 0;
}

// Example: frames of group "G" with rows 1 and 2 hold variable X. Row 3 gives "G", and row 2 gives
// "" as soon as the row 2 frame is met. When several groups hold the variable, the first one met
// is kept.
QString ColCadres::GroupLackingRow(const QString& p_Code, int16_t p_RowNum) const
{
    if (p_RowNum == 0)
        return QString();
    const QString code = trimRight(p_Code);
    const int16_t bookMark = m_doc ? m_doc->BookMark() : 1;
    QString group;
    for (const auto& c : m_items) {
        if (c->RowNum() <= 0 || c->PageIdx() < bookMark)
            continue;
        bool tient = false;
        for (const ClaChamp* champ : c->Champs.NewEnum())
            if (champ->Variable() == code) {
                tient = true;
                break;
            }
        if (!tient)
            continue;
        if (c->RowNum() == p_RowNum)
            return QString();
        if (group.isEmpty())
            group = c->RowGroup();
    }
    return group;
}

ClaCadre* ColCadres::Item(int index) const
{
    if (index < 1 || index > Count())
        throw apperr::error(9);
    return m_items[size_t(index - 1)].get();
}

ClaCadre* ColCadres::Item(const QString& key) const
{
    const auto it = m_index.constFind(folded(key));
    if (it == m_index.constEnd())
        throw apperr::error(5);
    return m_items[size_t(*it)].get();
}

// Count is capped at 32767, so the int16_t tally cannot overflow.
int16_t ColCadres::ActivesCount() const
{
    int16_t n = 0;
    for (auto& c : m_items)
        if (c->IsActive())
            ++n;
    return n;
}

// The list is a snapshot: frames added afterwards do not appear in it.
QList<ClaCadre*> ColCadres::NewEnum() const
{
    QList<ClaCadre*> all;
    all.reserve(Count());
    for (auto& c : m_items)
        all.append(c.get());
    return all;
}
