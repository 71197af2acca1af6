/*
 * Reads and writes comma-separated data files in the Windows-1252 code page. DataFileReader walks
 * a byte buffer item by item: quoted texts, bare numbers, and separators that are commas or line
 * ends. DataFileWriter builds records in a buffer that it writes to the file once it reaches 64
 * KiB, on flush, and on close. A table of slots numbered 1 to 511 holds the open readers and
 * writers, so callers refer to a file by its number through input(), output() and close(). Errors
 * are thrown as AppError through datafile::raise, except in writeBlockAt, which returns false for
 * a failed write that is not a full disk.
 */
#include "platform/DataFile.h"

#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/FileFault.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace datafile {

QString describeError(int number)
{
    return apperr::text(number);
}

int writeErrorOf(int err)
{
    // No space and an exceeded quota both count as a full disk; any other errno, 0 included,
    // counts as a device error.
    return err == ENOSPC || err == EDQUOT ? ErrDiskFull : ErrDevice;
}

int writeErrorOf(const QFileDevice& file)
{
    // Qt's ResourceError counts as a full disk; otherwise the errno left by the failed call
    // decides, which is why writers clear errno before writing.
    return file.error() == QFileDevice::ResourceError ? ErrDiskFull : writeErrorOf(errno);
}

void raise(int number)
{
    // Always throws, so no code after a call to raise runs; freeFile relies on this to end without
    // a return.
    throw AppError(number, describeError(number));
}

bool writeBlockAt(QFileDevice& file, const QString& path, qint64 offset, const QByteArray& block)
{
    // A block that filefault::writeAllowed refuses at this offset raises a full disk before any
    // byte is written.
    if (!filefault::writeAllowed(path, offset, block.size()))
        raise(ErrDiskFull);
    // Cleared so that writeErrorOf reads this write's errno and not one left by an earlier call.
    errno = 0;
    // The whole block must be written and the flush must succeed; a short write counts as a
    // failure.
    if (file.write(block) == block.size() && file.flush())
        return true;
    // Only a full disk throws; any other failure returns false to the caller.
    if (writeErrorOf(file) == ErrDiskFull)
        raise(ErrDiskFull);
    return false;
}

} // namespace datafile

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isSep(char c) { return c == ',' || c == '\r' || c == '\n'; }


// One-character ASCII items (types, flags, single digits) are frequent: they
// read as texts over one constant table, which copies share without a count.
QString asciiChar(unsigned char c)
{
    // Built once: entry i holds code unit i, so a one-character text can point into it without
    // allocating.
    static constexpr auto table = [] {
        std::array<char16_t, 128> t {};
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = char16_t(i);
        return t;
    }();
    // fromRawData does not copy; the text shares the static table, which outlives every caller.
    return QString::fromRawData(reinterpret_cast<const QChar*>(table.data() + c), 1);
}

const QString& emptyNotNull()
{
    // A length of 0 gives an empty but non-null QString, unlike a default-constructed one.
    static const QString empty = QString::fromLatin1("", 0);
    return empty;
}

// Windows-1252 bytes to text in one pass, straight from the file buffer.
QString decodeRange(const char* p, qsizetype n)
{
    // An empty item, such as "" or nothing between two commas, gives the shared empty, non-null
    // text.
    if (n == 0)
        return emptyNotNull();
    // Only a single ASCII byte shares the table; one byte of 0x80 or above takes the loop below.
    if (n == 1 && static_cast<unsigned char>(p[0]) < 0x80)
        return asciiChar(static_cast<unsigned char>(p[0]));
    QString out(n, Qt::Uninitialized);
    char16_t* q = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        // Bytes 0x80 and above go through the code page table, which remaps 0x80..0x9F and leaves
        // 0xA0..0xFF as the same code point.
        q[i] = b < 0x80 ? char16_t(b) : cp1252::toUnicode(b).unicode();
    }
    return out;
}

// Reads the number at the start of the text: blanks, sign, digits, one ".",
// an exponent; anything that is not a number gives 0.
double leadingNumber(const char* p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    // Fast path: plain integer.
    bool neg = false;
    qsizetype j = i;
    if (j < n && (p[j] == '-' || p[j] == '+')) { neg = p[j] == '-'; ++j; }
    qsizetype digitsStart = j;
    long long v = 0;
    // At most 18 digits, so v cannot overflow a long long.
    while (j < n && p[j] >= '0' && p[j] <= '9' && j - digitsStart < 18) {
        v = v * 10 + (p[j] - '0');
        ++j;
    }
    // The fast result stands when the digits reach the end or are followed by a character that
    // cannot continue a number ("12abc" gives 12). A dot, an exponent, a 19th digit or no digit at
    // all goes on to the general form.
    if (j == n || (j > digitsStart && p[j] != '.' && p[j] != 'e' && p[j] != 'E' && !(p[j] >= '0' && p[j] <= '9')))
        return neg ? -double(v) : double(v);
    // General form.
    QByteArray text;
    text.reserve(n - i);
    qsizetype k = i;
    // The number's text is rebuilt from a sign, digits and a single dot, stopping at any other
    // character, so "3.5.2" reads as 3.5.
    if (k < n && (p[k] == '-' || p[k] == '+'))
        text.append(p[k++]);
    bool digits = false, dot = false;
    while (k < n) {
        char c = p[k];
        if (c >= '0' && c <= '9') { digits = true; text.append(c); ++k; }
        else if (c == '.' && !dot) { dot = true; text.append(c); ++k; }
        else break;
    }
    // No digit at all, as in "." or "-x", gives 0.
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it: "2e" and "2e+" both read as 2.
    if (k < n && (p[k] == 'e' || p[k] == 'E')) {
        qsizetype e = k + 1;
        QByteArray exp("e");
        if (e < n && (p[e] == '-' || p[e] == '+'))
            exp.append(p[e++]);
        qsizetype es = e;
        while (e < n && p[e] >= '0' && p[e] <= '9')
            exp.append(p[e++]);
        if (e > es)
            text.append(exp);
    }
    bool ok = false;
    double d = text.toDouble(&ok);
    if (ok)
        return d;
    // Out of range: too small reads 0, too large is infinite (an overflow
    // for every reader).
    const qsizetype e = text.indexOf('e');
    // When parsing fails, a negative exponent means the value is too small and reads 0. Otherwise
    // the sign chooses the infinity: "-1e400" gives -HUGE_VAL.
    if (e >= 0 && e + 1 < text.size() && text[e + 1] == '-')
        return 0.0;
    return text.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
}

// True when the text is one number and nothing else (blanks around it, a
// sign, digits with at most one ".", an exponent), or blank.
bool isWholeNumber(const char* p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    while (n > i && isBlank(p[n - 1]))
        --n;
    // Blanks are trimmed at both ends; an empty or all-blank item passes as a number
    // (leadingNumber reads it as 0).
    if (i == n)
        return true;
    if (p[i] == '-' || p[i] == '+')
        ++i;
    bool digits = false, dot = false;
    for (; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            digits = true;
        else if (p[i] == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (!digits)
        return false;
    // Unlike leadingNumber, an "e" without digits after it fails here, and any trailing text fails
    // the final test, so "12abc" is rejected.
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '-' || p[i] == '+'))
            ++i;
        const qsizetype es = i;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            ++i;
        if (i == es)
            return false;
    }
    return i == n;
}

} // namespace

// ---------------------------------------------------------------- reader

DataFileReader::DataFileReader(QByteArray data) : m_data(std::move(data)) {}

void DataFileReader::open(const QString& path)
{
    // Only a regular file is read: a name may point at a FIFO or a device.
    if (!QFileInfo::exists(path))
        datafile::raise(datafile::ErrFileNotFound);
    // A path that exists but that regularfile::readAll cannot read raises a path access error
    // rather than file not found.
    if (!regularfile::readAll(path, &m_data))
        datafile::raise(datafile::ErrPathAccess);
    // Reading restarts at the first byte of the new data.
    m_pos = 0;
}

void DataFileReader::setData(QByteArray data)
{
    // Any Item still held points into the old buffer and must not be used after this.
    m_data = std::move(data);
    m_pos = 0;
}

// Returns a view into m_data, or into m_unquoted when doubled quotes were merged. An Item is
// therefore valid only until the data is replaced or another item merges quotes.
[[gnu::always_inline]] inline DataFileReader::Item DataFileReader::nextItem()
{
    const char* p = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype i = m_pos;
    while (i < n && isBlank(p[i]))
        ++i;
    // Only blanks remain: the position moves to the end, so every later read raises past-end as
    // well.
    if (i >= n) {
        m_pos = i;
        datafile::raise(datafile::ErrPastEnd);
    }
    Item item;
    if (p[i] == '"') {
        const char* start = p + i + 1;
        // A quote that is never closed takes the rest of the data as its text.
        const char* end = static_cast<const char*>(std::memchr(start, '"', size_t(n - (i + 1))));
        const qsizetype stop = end ? (end - p) : n;
        item = {start, stop - (i + 1)};
        i = end ? stop + 1 : n;
        // A doubled quote inside a quoted item stands for one quote. Files
        // never held a quote right after a closing one (a separator always
        // follows), so older files read as they always did.
        if (i < n && p[i] == '"') {
            // Example: "a""b" reads as a"b. The first segment is copied, then each further quote
            // adds one quote and the text up to the next quote.
            m_unquoted = QByteArray(item.p, item.n);
            while (i < n && p[i] == '"') {
                const char* from = p + i + 1;
                const char* next = static_cast<const char*>(std::memchr(from, '"', size_t(n - (i + 1))));
                const qsizetype to = next ? (next - p) : n;
                m_unquoted.append('"');
                m_unquoted.append(from, to - (i + 1));
                i = next ? to + 1 : n;
            }
            item = {m_unquoted.constData(), m_unquoted.size()};
        }
        // Anything between the closing quote and the separator is dropped.
        while (i < n && !isSep(p[i]))
            ++i;
    } else {
        const qsizetype s = i;
        while (i < n && !isSep(p[i]))
            ++i;
        // Leading blanks were skipped above and trailing ones are trimmed here, so " 12 ," gives
        // "12".
        qsizetype e = i;
        while (e > s && isBlank(p[e - 1]))
            --e;
        item = {p + s, e - s};
    }
    // The separator: a comma, CR LF, a lone CR or a lone LF.
    if (i < n) {
        if (p[i] == '\r') {
            ++i;
            if (i < n && p[i] == '\n')
                ++i;
        } else {
            // A comma or a lone LF is one byte.
            ++i;
        }
    }
    m_pos = i;
    return item;
}

namespace {

// Slot of a short text (2 to 32 bytes) in the reader's table: its length and
// its first and last bytes, read a word at a time. Texts that share a slot
// are told apart by their bytes.
inline size_t recentSlot(const char* p, qsizetype n)
{
    uint64_t a = 0, b = 0;
    // For 8 to 15 bytes the first and last words overlap. For 2 or 3 bytes, the first two bytes
    // and the last byte are used.
    if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    } else {
        a = static_cast<unsigned char>(p[0]) | unsigned(static_cast<unsigned char>(p[1])) << 8;
        b = static_cast<unsigned char>(p[n - 1]);
    }
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(n);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    // The top 24 bits of the mixed value are kept; text() reduces them to a pair index.
    return size_t(h >> 40);
}

// The first and the last W bytes of two texts of n bytes (W <= n <= 2 W)
// are the same: the texts are.
template <typename W>
inline bool sameEnds(const char* a, const char* b, qsizetype n)
{
    W x0, x1, y0, y1;
    std::memcpy(&x0, a, sizeof(W));
    std::memcpy(&y0, b, sizeof(W));
    std::memcpy(&x1, a + n - sizeof(W), sizeof(W));
    std::memcpy(&y1, b + n - sizeof(W), sizeof(W));
    // With n from W to 2W, the two reads cover every byte: n=12 with W=8 compares bytes 0..7 and
    // 4..11.
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Same bytes, for the short texts of that table (2 to 32 bytes).
inline bool sameShortBytes(const char* a, const char* b, qsizetype n)
{
    if (n >= 8 && n <= 16)
        return sameEnds<uint64_t>(a, b, n);
    if (n >= 4 && n < 8)
        return sameEnds<uint32_t>(a, b, n);
    // Texts of 2, 3 and 17 to 32 bytes are compared with memcmp.
    return std::memcmp(a, b, size_t(n)) == 0;
}

} // namespace

// A text whose bytes were decoded recently comes back as the same cached QString instead of a new
// one. Items shorter than 2 bytes or longer than kRecentMax are decoded each time.
QString DataFileReader::text(Item item)
{
    if (item.n < 2 || item.n > kRecentMax)
        return decodeRange(item.p, item.n);
    // The table is allocated on first use only.
    if (!m_recent)
        m_recent = std::make_unique<RecentText[]>(kRecentSlots);
    // Two slots per place, the one used last first: a text met again stays
    // when texts met once (frame keys and titles) pass through.
    RecentText* pair = &m_recent[(recentSlot(item.p, item.n) % (kRecentSlots / 2)) * 2];
    if (pair[0].n == item.n && sameShortBytes(pair[0].bytes, item.p, item.n))
        return pair[0].text;
    if (pair[1].n == item.n && sameShortBytes(pair[1].bytes, item.p, item.n)) {
        // A hit in the second slot moves that text to the first slot.
        std::swap(pair[0], pair[1]);
        return pair[0].text;
    }
    // On a miss the second slot's text is dropped, the first slot becomes the second, and the new
    // text and its raw bytes go into the first.
    pair[1] = std::move(pair[0]);
    RecentText& slot = pair[0];
    slot.text = decodeRange(item.p, item.n);
    slot.n = item.n;
    std::memcpy(slot.bytes, item.p, size_t(item.n));
    return slot.text;
}

const QString& DataFileReader::emptyText()
{
    return emptyNotNull(); // empty, not null
}

QString DataFileReader::readStringItem()
{
    // A quoted item without a doubled quote, its separator right after the
    // closing quote: the item's bytes are found without the general reader.
    const char* p = m_data.constData();
    const qsizetype n = m_data.size();
    const qsizetype i = m_pos;
    // The fast path needs a quote exactly at the current position; leading blanks, bare items and
    // doubled quotes go through nextItem.
    if (i < n && p[i] == '"') {
        const char* end = static_cast<const char*>(std::memchr(p + i + 1, '"', size_t(n - (i + 1))));
        if (end) {
            // A negative position from endOfSeparator also falls back to nextItem.
            const qsizetype after = endOfSeparator(p, n, (end - p) + 1);
            if (after >= 0) {
                m_pos = after;
                return text({p + i + 1, end - (p + i + 1)});
            }
        }
    }
    // This path also covers a quote that is never closed.
    return text(nextItem());
}

void DataFileReader::overflow()
{
    datafile::raise(datafile::ErrOverflow);
}

bool DataFileReader::readWord(QLatin1StringView word, QString* item)
{
    // The expected word between quotes, right before its separator.
    const char* p = m_data.constData();
    const qsizetype n = m_data.size();
    const qsizetype i = m_pos;
    const qsizetype w = word.size();
    // Raw file bytes are compared with the word without decoding them.
    if (i + w + 2 <= n && p[i] == '"' && p[i + 1 + w] == '"' && std::memcmp(p + i + 1, word.data(), size_t(w)) == 0) {
        const qsizetype after = endOfSeparator(p, n, i + w + 2);
        if (after >= 0) {
            m_pos = after;
            return true;
        }
    }
    // On a mismatch the item is still consumed; its decoded text goes to *item so the caller can
    // show what was found.
    const Item it = nextItem();
    if (it.n == word.size() && std::memcmp(it.p, word.data(), size_t(it.n)) == 0)
        return true;
    if (item)
        *item = text(it);
    return false;
}

void DataFileReader::readDigits(std::span<int16_t> digits)
{
    // Each byte fills one digit. A non-digit byte gives 0, missing digits are 0 and extra bytes
    // are ignored: "12x" into 5 digits gives 1,2,0,0,0.
    const Item it = nextItem();
    const size_t n = std::min(size_t(it.n), digits.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(it.p[i])) - unsigned('0');
        digits[i] = d <= 9 ? int16_t(d) : int16_t(0);
    }
    for (size_t i = n; i < digits.size(); ++i)
        digits[i] = 0;
}

void DataFileReader::skipItem()
{
    nextItem();
}

double DataFileReader::readNumber(double min, double max)
{
    // min == max (readDouble passes 0, 0) means no rounding and no range check.
    const Item item = nextItem();
    // In strict mode, an item that is not one whole number raises a type mismatch.
    if (m_strictNumbers && !isWholeNumber(item.p, item.n))
        datafile::raise(datafile::ErrTypeMismatch);
    if (min != max) {
        // Plain integer (an optional minus sign and up to 10 digits): read
        // exactly, as the general form below would.
        const char* p = item.p;
        const qsizetype n = item.n;
        const qsizetype i = (n > 0 && p[0] == '-') ? 1 : 0;
        // Up to 10 digits always fit a long long; "-300" is checked directly against the range.
        if (n > i && n - i <= 10) {
            long long w = 0;
            qsizetype k = i;
            for (; k < n; ++k) {
                const unsigned d = unsigned(static_cast<unsigned char>(p[k])) - unsigned('0');
                if (d > 9)
                    break;
                w = w * 10 + d;
            }
            if (k == n) {
                const double r = i ? -double(w) : double(w);
                if (!(r >= min && r <= max))
                    datafile::raise(datafile::ErrOverflow);
                return r;
            }
        }
    }
    double v = leadingNumber(item.p, item.n);
    if (min != max) {
        // For example 2.5 gives 2, 3.5 gives 4, and "12abc" gives 12.
        v = std::nearbyint(v); // half to even under the default rounding mode
        // Written as a negation so that a NaN also fails; an infinity from leadingNumber fails the
        // range too.
        if (!(v >= min && v <= max))
            datafile::raise(datafile::ErrOverflow);
    }
    return v;
}

int16_t DataFileReader::readCount()
{
    const bool strict = m_strictNumbers;
    // Strict mode applies to this read only and is restored even when readInt16 throws, so a count
    // of "3x" raises instead of reading 3.
    m_strictNumbers = true;
    try {
        const int16_t n = readInt16();
        m_strictNumbers = strict;
        return n;
    } catch (...) {
        m_strictNumbers = strict;
        throw;
    }
}

bool DataFileReader::atRecordsEnd(QString* word)
{
    const char* p = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype i = m_pos;
    // Looks ahead without consuming: blanks, line ends and 0x1A bytes are skipped, and an end of
    // data or a "[" ends the records.
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n' || p[i] == '\x1a'))
        ++i;
    if (i >= n || p[i] == '[')
        return true;
    const qint64 keep = m_pos;
    m_pos = i;
    // The next item is read only to give the caller its first 40 characters; a failed read is
    // ignored and the position is restored either way.
    try {
        const QString w = readString();
        if (word)
            *word = w.left(40);
    } catch (...) {
    }
    m_pos = keep;
    return false;
}

double DataFileReader::readDouble()
{
    long long w;
    bool neg;
    // An integer read by quickInteger keeps a negative zero's sign: "-0" gives -0.0.
    if (quickInteger(&w, &neg))
        return w == 0 && neg ? -0.0 : double(w);
    // The value is read without a range, and an infinite result raises an overflow.
    double v = readNumber(0, 0);
    if (!std::isfinite(v))
        datafile::raise(datafile::ErrOverflow);
    return v;
}

// ---------------------------------------------------------------- writer

DataFileWriter::~DataFileWriter()
{
    if (m_file.isOpen()) {
        // Close errors are dropped here; a caller that needs them must call close() itself first.
        try { close(); } catch (...) {}
    }
}

void DataFileWriter::create(const QString& path)
{
    m_file.setFileName(path);
    m_path = path;
    m_buffer.clear();
    m_flushed = 0;
    m_records = 0;
    m_items = 0;
    m_lossyItems.clear();
    m_memory = false;
    m_lineStarted = false;
    // Truncates the file; every counter and the loss list start again.
    if (!safesave::openForWriting(m_file, QIODevice::WriteOnly | QIODevice::Truncate))
        datafile::raise(datafile::ErrPathAccess);
}

void DataFileWriter::append(const QString& path)
{
    m_file.setFileName(path);
    m_path = path;
    m_buffer.clear();
    m_memory = false;
    m_lineStarted = false;
    if (!safesave::openForWriting(m_file, QIODevice::WriteOnly | QIODevice::Append))
        datafile::raise(datafile::ErrPathAccess);
    // Record counts and losses are kept, unlike create. m_flushed starts at the file's size, so
    // the offsets given to writeAllowed continue from its end.
    m_flushed = m_file.size();
}

void DataFileWriter::openMemory()
{
    m_buffer.clear();
    m_flushed = 0;
    // A memory writer keeps every byte in m_buffer; flush and close do nothing for it.
    m_memory = true;
    m_lineStarted = false;
}

void DataFileWriter::flush()
{
    if (m_memory || m_buffer.isEmpty())
        return;
    if (!m_file.isOpen())
        datafile::raise(datafile::ErrDevice);
    if (!filefault::writeAllowed(m_path, m_flushed, m_buffer.size()))
        datafile::raise(datafile::ErrDiskFull);
    errno = 0;
    if (m_file.write(m_buffer) != m_buffer.size())
        datafile::raise(datafile::writeErrorOf(m_file));
    // m_flushed is the file offset at which the buffer's first byte will land.
    m_flushed += m_buffer.size();
    m_buffer.clear();
}

void DataFileWriter::close()
{
    if (m_memory)
        return;
    if (!m_file.isOpen())
        return;
    bool ok = true;
    int error = datafile::ErrDevice;
    // A flush error is remembered; the file is still closed before the first error found is
    // raised.
    try {
        flush();
    } catch (const AppError& e) {
        ok = false;
        error = e.number();
    } catch (...) {
        ok = false;
    }
    errno = 0;
    if (ok && !m_file.flush()) {
        ok = false;
        error = datafile::writeErrorOf(m_file);
    } else if (ok && !filefault::syncFile(m_file)) {
        ok = false;
        // After a failed sync, errno decides between a full disk and a device error.
        error = datafile::writeErrorOf(errno);
    }
    m_file.close();
    if (!ok)
        datafile::raise(error);
}

void DataFileWriter::sep()
{
    // A comma goes before every item but the first of a line. Clearing m_lossCurrent lets each
    // item report at most one loss.
    if (m_lineStarted)
        m_buffer.append(',');
    m_lineStarted = true;
    ++m_items;
    m_lossCurrent = false;
}

DataFileWriter& DataFileWriter::str(const QString& text)
{
    sep();
    // The record's first text, up to 16 characters, names the record in later loss reports.
    if (m_items == 1)
        m_word = text.left(16);
    m_buffer.append('"');
    for (QChar c : text) {
        const int b = cp1252::fromUnicode(c);
        if (b < 0) {
            m_buffer.append('?');
            noteLoss();
        } else {
            if (b == '"')
                m_buffer.append('"'); // a quote inside an item is doubled
            m_buffer.append(char(b));
        }
    }
    m_buffer.append('"');
    return *this;
}

void DataFileWriter::noteLoss()
{
    if (m_lossCurrent)
        return;
    m_lossCurrent = true;
    // A loss holds the record number from 1, the item's position, and the record's first text
    // unless the loss is in that first item.
    m_lossyItems.append(Loss{m_records + 1, m_items, m_items > 1 ? m_word : QString()});
}

DataFileWriter& DataFileWriter::num(qint64 value)
{
    sep();
    m_buffer.append(QByteArray::number(value));
    return *this;
}

QByteArray DataFileWriter::formatDouble(double value)
{
    // Zero (including -0), the infinities and NaN all write "0". Other values use up to 15
    // significant digits: 0.1 writes 0.1 and 1e20 writes 1e+20.
    if (value == 0.0 || !std::isfinite(value))
        return QByteArrayLiteral("0");
    return QByteArray::number(value, 'g', 15);
}

DataFileWriter& DataFileWriter::dbl(double value)
{
    sep();
    m_buffer.append(formatDouble(value));
    return *this;
}

void DataFileWriter::endRecord()
{
    // Each record ends in CR LF; the buffer goes to the file once it reaches 64 KiB.
    m_buffer.append("\r\n", 2);
    m_lineStarted = false;
    ++m_records;
    m_items = 0;
    if (m_buffer.size() >= (1 << 16))
        flush();
}

// The line is one unquoted item: no comma and no doubled quotes, with unmapped characters written
// as '?'.
void DataFileWriter::bareLine(const QString& text)
{
    m_items = 1;
    for (QChar c : text) {
        const int b = cp1252::fromUnicode(c);
        if (b < 0)
            noteLoss();
        m_buffer.append(b < 0 ? '?' : char(b));
    }
    endRecord();
}

void DataFileWriter::raw(const QByteArray& bytes)
{
    // Bytes are added unchanged, without a separator and without touching the counters.
    m_buffer.append(bytes);
    if (m_buffer.size() >= (1 << 16))
        flush();
}

// ---------------------------------------------------------------- numbers

namespace datafile {
namespace {
struct Slot {
    std::unique_ptr<DataFileReader> reader;
    std::unique_ptr<DataFileWriter> writer;
};
// Slot 0 stays unused, so file numbers 1..511 index the table directly.
constexpr int kMaxFiles = 511;
std::array<Slot, kMaxFiles + 1>& fileSlots()
{
    static std::array<Slot, kMaxFiles + 1> s;
    return s;
}
} // namespace

bool isOpen(int16_t number)
{
    if (number < 1 || number > kMaxFiles)
        return false;
    const Slot& s = fileSlots()[number];
    return s.reader || s.writer;
}

int16_t freeFile()
{
    // Returns the lowest free number; when all are taken, error 67 is raised.
    for (int i = 1; i <= kMaxFiles; ++i)
        if (!isOpen(int16_t(i)))
            return int16_t(i);
    raise(67);
}

int16_t openInput(const QString& path)
{
    auto r = std::make_unique<DataFileReader>();
    // The file is opened before a number is taken, so a failed open uses no slot.
    r->open(path);
    int16_t n = freeFile();
    fileSlots()[n].reader = std::move(r);
    return n;
}

static int16_t openWriter(const QString& path, bool appendMode)
{
    auto w = std::make_unique<DataFileWriter>();
    if (appendMode)
        w->append(path);
    else
        w->create(path);
    // The same order as openInput: a failed create or append takes no slot.
    int16_t n = freeFile();
    fileSlots()[n].writer = std::move(w);
    return n;
}

int16_t openOutput(const QString& path) { return openWriter(path, false); }
int16_t openAppend(const QString& path) { return openWriter(path, true); }

int16_t attachInput(QByteArray data)
{
    int16_t n = freeFile();
    // A reader over the given bytes; no file is involved.
    fileSlots()[n].reader = std::make_unique<DataFileReader>(std::move(data));
    return n;
}

int16_t attachOutputMemory()
{
    int16_t n = freeFile();
    fileSlots()[n].writer = std::make_unique<DataFileWriter>();
    fileSlots()[n].writer->openMemory();
    return n;
}

DataFileReader& input(int16_t number)
{
    if (number < 1 || number > kMaxFiles || !fileSlots()[number].reader)
        raise(ErrBadFileNumber);
    return *fileSlots()[number].reader;
}

DataFileWriter& output(int16_t number)
{
    if (number < 1 || number > kMaxFiles || !fileSlots()[number].writer)
        raise(ErrBadFileNumber);
    return *fileSlots()[number].writer;
}

void close(int16_t number)
{
    if (!isOpen(number))
        return;
    Slot& s = fileSlots()[number];
    s.reader.reset();
    // The writer leaves its slot before closing, so the number is free again even when close
    // throws.
    std::unique_ptr<DataFileWriter> w = std::move(s.writer);
    if (w)
        w->close();
}

void closeQuietly(int16_t number)
{
    try {
        // Every error is swallowed, including a failed final write of the buffer.
        close(number);
    } catch (...) {
    }
}

} // namespace datafile
