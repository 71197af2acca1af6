// TXTextControl, images: pictures in the text flow and pictures placed on the frame,
// their files, scales and distances, and the picture types the control reads.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/RegularFile.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

using namespace txctl;

namespace txctl {

// Natural size of a picture in twips.
QSizeF naturalTwips(const QImage& img)
{
    // Natural size comes from the picture's own resolution in dots per metre, and a picture that
    // records none counts as 3780, about 96 dots per inch. At 1440 twips per inch and 0.0254 m per
    // inch, a picture 96 pixels wide at 3780 dots per metre gives 96 × 1440 / 96.012 ≈ 1440 twips.
    const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780.0;
    const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780.0;
    return QSizeF(img.width() * 1440.0 / (dpmX * 0.0254), img.height() * 1440.0 / (dpmY * 0.0254));
}

// Builds a 32 × 32 grey square with a border and both diagonals. setObjectScale uses it to size a
// picture in the text whose file cannot be read.
QImage placeholderImage()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor(220, 220, 220));
    QPainter p(&img);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 31, 31);
    p.drawLine(0, 0, 31, 31);
    p.drawLine(31, 0, 0, 31);
    return img;
}

} // namespace txctl

namespace {
// Returns the document position of the first object replacement character whose image format
// carries object number id, or -1 when no picture in the text has it. Adjacent characters with one
// format share a fragment, so the fragment's text is searched for the character itself.
int imageCharPos(QTextDocument* doc, int id)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.charFormat().isImageFormat() && fr.charFormat().intProperty(PropObject) == id) {
                const QString t = fr.text();
                for (int i = 0; i < t.size(); ++i)
                    if (t[i] == QChar::ObjectReplacementCharacter)
                        return fr.position() + i;
            }
        }
    return -1;
}
} // namespace

namespace txctl {
// Every fragment's format is read, not only image ones. Numbers of zero or below, which is what a
// format without the property reads as, are skipped.
int highestObject(const QTextDocument& doc, const QList<txblock::PlacedImage>& placed, QSet<int>* used)
{
    int highest = 0;
    auto note = [&](int id) {
        if (id <= 0)
            return;
        highest = std::max(highest, id);
        if (used)
            used->insert(id);
    };
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            note(it.fragment().charFormat().intProperty(PropObject));
    for (const auto& p : placed)
        note(p.id);
    return highest;
}

QTextImageFormat imageFormatAt(QTextDocument* doc, int pos)
{
    // Valid positions run from 0 to characterCount() - 2, because the last character is the
    // document's closing paragraph separator. Outside that range an empty format comes back.
    if (pos < 0 || pos + 1 > doc->characterCount() - 1)
        return QTextImageFormat();
    QTextCursor c(doc);
    // A cursor reports the format of the character before it, so it stands one past pos: for a
    // picture at 5, the cursor goes to 6.
    c.setPosition(pos + 1);
    return c.charFormat().toImageFormat();
}
} // namespace txctl

int TXTextControl::ObjectInsertAsChar(const QString& file, int pos, double scaleX, double scaleY)
{
    // The picture comes through picture(), which serves it from the cache or else reads the file.
    return ObjectInsertAsChar(file, d->picture(file), pos, scaleX, scaleY);
}

int TXTextControl::ObjectInsertAsChar(const QString& file, const QImage& img, int pos, double scaleX, double scaleY)
{
    // Only a readable picture goes into the cache under its file name, and it replaces any entry
    // already there.
    if (!img.isNull())
        d->imageCache.insert(file, img);
    if (img.isNull())
        raiseError(ErrImage, QStringLiteral("Impossible de lire l'image ") + file);
    // Scales are percentages above 0 and at most 1000.
    if (scaleX <= 0 || scaleY <= 0 || scaleX > 1000 || scaleY > 1000)
        raiseError(ErrBadValue, QStringLiteral("Echelle incorrecte"));
    const QSizeF tw = naturalTwips(img);
    QTextImageFormat f;
    const QTextCharFormat base = plainFormat(caret().charFormat());
    f.merge(base);
    f.setObjectType(QTextFormat::ImageObject);
    f.setName(file);
    // Width and height are in layout units: the natural twips divided by Unit, times the scale. A
    // picture 1440 twips wide at scaleX 50 gets 720 / Unit.
    f.setWidth(tw.width() / Unit * scaleX / 100.0);
    f.setHeight(tw.height() / Unit * scaleY / 100.0);
    // The number is taken before the insertion, so the new character is not yet among the numbers
    // in use.
    const int id = Impl::newObject(*this);
    f.setProperty(PropObject, id);
    // The scales stay on the character, so that objectScale can report them and resizeImageChar
    // can size the picture again from them.
    f.setProperty(PropScaleX, scaleX);
    f.setProperty(PropScaleY, scaleY);
    QTextCursor c = caret();
    // A negative pos inserts at the caret and replaces its selection. Otherwise pos is a read
    // position, clamped to the text's length and turned into a document position.
    if (pos >= 0) {
        c.setPosition(Impl::docPos(*this, std::clamp(pos, 0, TextLength())));
    }
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    // The new picture becomes the current object that the Object* members act on.
    m_objectCurrent = id;
    emit Change(m_index);
    return id;
}

int TXTextControl::ObjectInsertFixed(const QString& file, int xTwips, int yTwips, double scaleX, double scaleY)
{
    const QImage img = d->picture(file);
    if (img.isNull())
        raiseError(ErrImage, QStringLiteral("Impossible de lire l'image ") + file);
    if (scaleX <= 0 || scaleY <= 0 || scaleX > 1000 || scaleY > 1000)
        raiseError(ErrBadValue, QStringLiteral("Echelle incorrecte"));
    txblock::PlacedImage p;
    p.id = Impl::newObject(*this);
    p.file = file;
    p.xTwips = xTwips;
    p.yTwips = yTwips;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    // A frame picture lives only in d->placed, outside the document's text, so its undo and redo
    // come from recordChange rather than from the document.
    d->placed.append(p);
    // the user's picture is a step of Annuler of its own (or a part of the
    // user step under way)
    TXTextControl* self = this;
    Impl::recordChange(
        *this,
        [self, id = p.id] {
            // Undo takes the picture out by number and clears it as the current object if it was
            // current.
            self->d->placed.removeIf([id](const txblock::PlacedImage& q) { return q.id == id; });
            if (self->m_objectCurrent == id)
                self->m_objectCurrent = 0;
            self->update();
        },
        [self, p] {
            // Redo puts back the copy taken at insertion, with its file, place and scales as
            // inserted. It skips this when a picture with that number is already listed, so
            // repeated replays add no duplicate.
            if (!placedById(self->d->placed, p.id))
                self->d->placed.append(p);
            self->update();
        });
    m_objectCurrent = p.id;
    update();
    emit Change(m_index);
    return p.id;
}

namespace txctl {
// Linear search that returns a pointer to the first entry with id, or null. The pointer points
// into the list, so it is only usable until the list changes.
txblock::PlacedImage* placedById(QList<txblock::PlacedImage>& list, int id)
{
    for (auto& p : list)
        if (p.id == id)
            return &p;
    return nullptr;
}
} // namespace txctl

int TXTextControl::Impl::newObject(TXTextControl& tx)
{
    QSet<int> used;
    const int highest = highestObject(*tx.doc(), tx.d->placed, &used);
    // Normally the new number is one above the highest: with numbers 1 and 4 in use, the new
    // picture gets 5.
    int id = highest + 1;
    if (id > MaxObject) {
        // Numbers of pictures taken out again are given anew, so that
        // inserting and removing a picture never runs out of numbers.
        id = 1;
        // Past MaxObject, the lowest free number is taken instead: with 1, 2 and MaxObject in use,
        // the result is 3.
        while (used.contains(id))
            ++id;
        if (id > MaxObject)
            tx.raiseError(ErrBadValue, QStringLiteral("Trop d'images dans le texte"));
    }
    // Pasted pictures take numbers from here on: above every one in use.
    tx.d->nextObject = std::max(highest, id) + 1;
    return id;
}

QImage TXTextControl::Impl::picture(const QString& file)
{
    // Pictures are cached by file name. A failed read is cached too, as a null image, so the file
    // is not read again until its entry is removed.
    auto it = imageCache.find(file);
    if (it != imageCache.end())
        return *it;
    QImage img = regularfile::readImage(file);
    imageCache.insert(file, img);
    return img;
}

void TXTextControl::setObjectCurrent(int id)
{
    // Zero or below clears the current object without any check. A positive number must belong to
    // a picture in the text or on the frame.
    if (id > 0 && imageCharPos(doc(), id) < 0 && !placedById(d->placed, id))
        raiseError(ErrNoObject, QStringLiteral("Objet inexistant : ") + QString::number(id));
    m_objectCurrent = std::max(0, id);
    update();
}

void TXTextControl::ObjectDelete(int id)
{
    // Pictures in the text are looked up first; removing their one character goes through the
    // document. A frame picture is taken out of the list directly.
    const int pos = imageCharPos(doc(), id);
    if (pos >= 0) {
        QTextCursor c(doc());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else if (placedById(d->placed, id)) {
        d->placed.removeIf([id](const txblock::PlacedImage& p) { return p.id == id; });
        update();
    } else {
        raiseError(ErrNoObject, QStringLiteral("Objet inexistant : ") + QString::number(id));
    }
    if (m_objectCurrent == id)
        m_objectCurrent = 0;
    emit Change(m_index);
}

int TXTextControl::ObjectNext(int after) const
{
    // Numbers are collected in order: pictures in the text by document position, with each
    // character of a picture fragment adding its number, then frame pictures in list order.
    QList<int> ids;
    // a kept content block tells whether its text holds pictures
    if (hasDocument() || d->keptImages)
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat() && f.intProperty(PropObject) > 0)
                    for (int i = 0; i < it.fragment().length(); ++i)
                        ids.append(f.intProperty(PropObject));
            }
    for (const auto& p : d->placed)
        ids.append(p.id);
    // An after of zero or below gives the first number. An after that is missing from the list, or
    // is the last entry, gives 0, which ends a walk.
    if (after <= 0)
        return ids.isEmpty() ? 0 : ids.first();
    const int i = ids.indexOf(after);
    return i >= 0 && i + 1 < ids.size() ? ids[i + 1] : 0;
}

QString TXTextControl::ObjectFileName() const
{
    const int pos = imageCharPos(doc(), m_objectCurrent);
    if (pos >= 0)
        return imageFormatAt(doc(), pos).name();
    if (auto* p = placedById(d->placed, m_objectCurrent))
        return p->file;
    raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    return QString();
}

namespace {
// Rewrites the format of the picture character at pos. The name and scales are replaced only when
// given, a missing scale counts as 100, and the size is worked out again from img: a picture 2880
// twips wide at scale 25 becomes 720 / Unit wide.
void resizeImageChar(QTextDocument* doc, int pos, const QImage& img, const QString* file,
                     const double* sx, const double* sy)
{
    QTextImageFormat f = imageFormatAt(doc, pos);
    if (file)
        f.setName(*file);
    if (sx)
        f.setProperty(PropScaleX, *sx);
    if (sy)
        f.setProperty(PropScaleY, *sy);
    const double scaleX = f.hasProperty(PropScaleX) ? f.doubleProperty(PropScaleX) : 100.0;
    const double scaleY = f.hasProperty(PropScaleY) ? f.doubleProperty(PropScaleY) : 100.0;
    const QSizeF tw = naturalTwips(img);
    f.setWidth(tw.width() / Unit * scaleX / 100.0);
    f.setHeight(tw.height() / Unit * scaleY / 100.0);
    QTextCursor c(doc);
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
}
} // namespace

void TXTextControl::setObjectFileName(const QString& file)
{
    const int pos = imageCharPos(doc(), m_objectCurrent);
    auto* p = placedById(d->placed, m_objectCurrent);
    if (pos < 0 && !p)
        raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    // The cache entry is dropped first, so the file is read from disk again even when a copy was
    // cached.
    d->imageCache.remove(file);
    const QImage img = d->picture(file);
    if (img.isNull())
        raiseError(ErrImage, QStringLiteral("Impossible de lire l'image ") + file);
    // A picture in the text takes the new name and a size measured from the new picture at its
    // kept scales. A frame picture only changes its file.
    if (pos >= 0)
        resizeImageChar(doc(), pos, img, &file, nullptr, nullptr);
    else
        p->file = file;
    update();
    emit Change(m_index);
}

double TXTextControl::Impl::objectScale(const TXTextControl& tx, bool x)
{
    const int pos = imageCharPos(tx.doc(), tx.m_objectCurrent);
    if (pos >= 0) {
        const QTextImageFormat f = imageFormatAt(tx.doc(), pos);
        const int prop = x ? PropScaleX : PropScaleY;
        // A picture in the text without a stored scale reports 100.
        return f.hasProperty(prop) ? f.doubleProperty(prop) : 100.0;
    }
    if (auto* p = placedById(tx.d->placed, tx.m_objectCurrent))
        return x ? p->scaleX : p->scaleY;
    tx.raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    return 0;
}

void TXTextControl::Impl::setObjectScale(TXTextControl& tx, bool x, double percent)
{
    // The range test is negated so that a NaN percent also raises. The accepted range here is 1 to
    // 1000.
    if (!(percent >= 1 && percent <= 1000))
        tx.raiseError(ErrBadValue, QStringLiteral("Echelle incorrecte"));
    const int pos = imageCharPos(tx.doc(), tx.m_objectCurrent);
    if (pos >= 0) {
        const QString file = imageFormatAt(tx.doc(), pos).name();
        // The picture in the text is measured again, from its file or from the placeholder when
        // the file is unreadable, so that its size follows the new scale.
        const QImage img = tx.d->picture(file);
        resizeImageChar(tx.doc(), pos, img.isNull() ? placeholderImage() : img, nullptr, x ? &percent : nullptr,
                        x ? nullptr : &percent);
    } else if (auto* p = placedById(tx.d->placed, tx.m_objectCurrent)) {
        (x ? p->scaleX : p->scaleY) = percent;
    } else {
        tx.raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    }
    tx.update();
    emit tx.Change(tx.m_index);
}

double TXTextControl::ObjectScaleX() const { return Impl::objectScale(*this, true); }
double TXTextControl::ObjectScaleY() const { return Impl::objectScale(*this, false); }
void TXTextControl::setObjectScaleX(double percent) { Impl::setObjectScale(*this, true, percent); }
void TXTextControl::setObjectScaleY(double percent) { Impl::setObjectScale(*this, false, percent); }

int TXTextControl::ObjectMargins() const
{
    // Returns 1 for a picture on the frame and 0 for one in the text, and raises when no picture
    // is current.
    if (placedById(d->placed, m_objectCurrent))
        return 1;
    if (imageCharPos(doc(), m_objectCurrent) >= 0)
        return 0;
    raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    return 0;
}

int TXTextControl::ObjectDistance(int side) const
{
    if (side < 1 || side > 4)
        raiseError(ErrBadValue, QStringLiteral("Côté incorrect"));
    // Sides are numbered 1 to 4, and the distance array is indexed from 0. A picture in the text
    // reports 0 for every side.
    if (auto* p = placedById(d->placed, m_objectCurrent))
        return p->distance[side - 1];
    if (imageCharPos(doc(), m_objectCurrent) >= 0)
        return 0;
    raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    return 0;
}

void TXTextControl::setObjectDistance(int side, int twips)
{
    // Distances run from 0 to 32767 twips.
    if (side < 1 || side > 4 || twips < 0 || twips > 32767)
        raiseError(ErrBadValue, QStringLiteral("Distance incorrecte"));
    if (auto* p = placedById(d->placed, m_objectCurrent)) {
        // A frame picture's distance is changed in place, with no undo record.
        p->distance[side - 1] = twips;
        emit Change(m_index);
        return;
    }
    if (imageCharPos(doc(), m_objectCurrent) < 0)
        raiseError(ErrNoObject, QStringLiteral("Aucune image courante"));
    // an image in the text flow has no distances: nothing to set
}

// Builds a filter of label and pattern pairs joined by '|', opened by an entry for all images.
// Each kind lists only the extensions QImageReader supports, and a kind it can read none of is
// left out: for example "Toutes les images|*.bmp;*.png|Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png".
QString TXTextControl::ImageFilters() const
{
    struct Kind { const char* label; QStringList exts; };
    const QList<Kind> kinds = {
        {"Bitmap (*.bmp)", {"bmp"}}, {"JPEG (*.jpg;*.jpeg)", {"jpg", "jpeg"}},
        {"PNG (*.png)", {"png"}}, {"GIF (*.gif)", {"gif"}}, {"TIFF (*.tif;*.tiff)", {"tif", "tiff"}},
    };
    QList<QByteArray> supported = QImageReader::supportedImageFormats();
    QStringList all, parts;
    for (const auto& k : kinds) {
        QStringList pats;
        for (const auto& e : k.exts)
            if (supported.contains(e.toLatin1()))
                pats.append(QStringLiteral("*.") + e);
        if (pats.isEmpty())
            continue;
        all += pats;
        parts << QString::fromLatin1(k.label) << pats.join(QLatin1Char(';'));
    }
    return (QStringList{QStringLiteral("Toutes les images"), all.join(QLatin1Char(';'))} + parts)
        .join(QLatin1Char('|'));
}
