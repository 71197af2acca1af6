#pragma once
// Text data files of the program (catalogues, models, editions).
//
// A file is a stream of items: the record word first, then the record's
// items, separated by commas; a line end (CR LF) separates items exactly as a
// comma does, so a reader takes the items of its layout one after another
// without looking at where lines end. A string item is written between double
// quotes as it stands; when read, an item that begins with a double quote runs
// to the next double quote (commas and line ends included); an item without a
// quote runs to the next separator, its trailing blanks dropped. Blanks before
// an item are skipped. Integers are decimal digits with a leading "-"; a
// number item that is not a number reads as 0 and a value too wide for its
// variable raises error 6. Text is Windows-1252, lines end with CR LF.
//
// Files are also reachable by a small file number, so that record routines
// of owned objects find the file their owner opened (FileNumber).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>

namespace datafile {
// Run-time error numbers raised by the readers and writers.
constexpr int ErrOverflow = 6;          // "Dépassement de capacité"
constexpr int ErrBadFileNumber = 52;    // "Nom ou numéro de fichier incorrect"
constexpr int ErrTypeMismatch = 13;     // "Type incompatible"
constexpr int ErrFileNotFound = 53;     // "Fichier introuvable"
constexpr int ErrPastEnd = 62;          // "Lecture au-delà de la fin du fichier"
constexpr int ErrPathAccess = 75;       // "Erreur d'accès au chemin/fichier"
constexpr int ErrDevice = 57;           // "Erreur d'entrée/sortie de périphérique"
constexpr int ErrDiskFull = 61;         // "Disque plein"
constexpr int ErrPermission = 70;       // "Permission refusée"
constexpr int ErrPathNotFound = 76;     // "Chemin d'accès introuvable"

QString describeError(int number);
// The error of a failed write or flush: 61 for a full disk (ENOSPC, EDQUOT),
// 57 for any other failure. For a file, called right after the failed call:
// a short write leaves no error on the file, only errno tells why.
int writeErrorOf(int err);
int writeErrorOf(const QFileDevice& file);
// Raises AppError(number, describeError(number)).
[[noreturn]] void raise(int number);
// Writes block at the file's current position, offset in the file path, and
// flushes it. Raises 61 when the disk is full (or a fault put on the file
// stands in for it); false on any other failure, which the caller reports in
// its own terms.
bool writeBlockAt(QFileDevice& file, const QString& path, qint64 offset, const QByteArray& block);
}

// Reads items from a file held in memory.
class DataFileReader
{
public:
    DataFileReader() = default;
    explicit DataFileReader(QByteArray data);

    // Loads the whole file; raises error 53 when it does not exist, 75 when
    // it cannot be read.
    void open(const QString& path);
    void setData(QByteArray data);

    // One item as text (quoted or bare). Raises 62 at the end of the data.
    QString readString()
    {
        if (quickEmpty())
            return emptyText();
        return readStringItem();
    }
    // Reads one item and tells whether it is exactly `word` (ASCII), without
    // building a string when it is; otherwise `item` receives its text.
    // Raises 62 at the end of the data.
    bool readWord(QLatin1StringView word, QString* item);
    // One item read as a number of the given width: text that is not a
    // number gives 0; a decimal part is rounded half to even; a value out of
    // range raises 6. Raises 62 at the end of the data.
    int16_t readInt16()
    {
        long long v;
        if (quickInteger(&v)) {
            if (v < -32768 || v > 32767)
                overflow();
            return int16_t(v);
        }
        return static_cast<int16_t>(readNumber(-32768.0, 32767.0));
    }
    int32_t readInt32()
    {
        long long v;
        if (quickInteger(&v)) {
            if (v < -2147483648LL || v > 2147483647LL)
                overflow();
            return int32_t(v);
        }
        return static_cast<int32_t>(readNumber(-2147483648.0, 2147483647.0));
    }
    double readDouble();
    // One item read as option digits: the character at each place, when a
    // digit 0 to 9, gives that place its value, any other character 0; places
    // beyond the item's end get 0 and characters beyond the last place are
    // ignored. Raises 62 at the end of the data.
    void readDigits(std::span<int16_t> digits);
    // Skips one item.
    void skipItem();
    // Strict numbers: a number item holding anything but a number (blanks
    // around it aside; an empty item still reads 0) raises error 13 instead
    // of reading 0. Catalogue files are read this way.
    void setStrictNumbers(bool on) { m_strictNumbers = on; }
    bool strictNumbers() const { return m_strictNumbers; }
    // A count of records: read strictly (error 13 when it is not a number),
    // error 6 when it does not fit 16 bits; a negative count is returned as
    // read, for the caller to refuse with its record.
    int16_t readCount();

    // Where a counted group of records ends: true when only blanks, line
    // ends or an end-of-file mark follow, or a line beginning with "[" (a
    // section of another kind). Otherwise `word` receives the first item of
    // the record that follows. The read position does not move.
    bool atRecordsEnd(QString* word);

    // Byte offset of the next unread byte.
    qint64 pos() const { return m_pos; }
    void seek(qint64 offset) { m_pos = offset < 0 ? 0 : (offset > m_data.size() ? m_data.size() : offset); }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qint64 size() const { return m_data.size(); }
    const QByteArray& data() const { return m_data; }

private:
    static constexpr qsizetype kRecentMax = 32;
    static constexpr size_t kRecentSlots = 512;

    // When the byte at i ends an item (a separator, or the end of the data):
    // the position after that separator (CR LF counting as one); otherwise -1.
    static qsizetype endOfSeparator(const char* p, qsizetype n, qsizetype i)
    {
        if (i >= n)
            return n;
        const char c = p[i];
        if (c == ',' || c == '\n')
            return i + 1;
        if (c == '\r')
            return (i + 1 < n && p[i + 1] == '\n') ? i + 2 : i + 1;
        return -1;
    }
    // The two most frequent items, read without the general item reader:
    // an empty quoted item, and a bare decimal integer (an optional minus
    // sign and up to 18 digits) right before its separator. Each reads as
    // the general form would; when the next item is not of that form, the
    // position does not move and the answer is false.
    bool quickEmpty()
    {
        const char* p = m_data.constData();
        const qsizetype n = m_data.size();
        const qsizetype i = m_pos;
        if (i + 2 > n || p[i] != '"' || p[i + 1] != '"')
            return false;
        const qsizetype after = endOfSeparator(p, n, i + 2);
        if (after < 0)
            return false;
        m_pos = after;
        return true;
    }
    bool quickInteger(long long* value, bool* negative = nullptr)
    {
        const char* p = m_data.constData();
        const qsizetype n = m_data.size();
        qsizetype k = m_pos;
        const bool neg = k < n && p[k] == '-';
        if (neg)
            ++k;
        const qsizetype digits = k;
        long long w = 0;
        while (k < n && k - digits < 18) {
            const unsigned d = unsigned(static_cast<unsigned char>(p[k])) - unsigned('0');
            if (d > 9)
                break;
            w = w * 10 + d;
            ++k;
        }
        if (k == digits)
            return false;
        const qsizetype after = endOfSeparator(p, n, k);
        if (after < 0)
            return false;
        m_pos = after;
        *value = neg ? -w : w;
        if (negative)
            *negative = neg;
        return true;
    }
    static const QString& emptyText();
    // The general forms.
    QString readStringItem();
    [[noreturn]] static void overflow();

    // Bytes of one item, pointing into m_data.
    struct Item {
        const char* p;
        qsizetype n;
    };
    // The next item, the separator after it consumed.
    Item nextItem();
    // Text of an item; short texts met again (keys, types, option digits,
    // variable names) share the string built the first time.
    QString text(Item item);

    struct RecentText {
        QString text;
        qsizetype n = -1;
        char bytes[kRecentMax];
    };
    double readNumber(double min, double max);

    QByteArray m_data;
    QByteArray m_unquoted; // a quoted item holding doubled quotes, undoubled
    qint64 m_pos = 0;
    bool m_strictNumbers = false;
    std::unique_ptr<RecentText[]> m_recent; // kRecentSlots, made on first use
};

// Writes records to a file, buffered.
class DataFileWriter
{
public:
    DataFileWriter() = default;
    ~DataFileWriter();
    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // Creates (or empties) the file; raises 75 when it cannot be created.
    void create(const QString& path);
    // Opens the file for appending at its end.
    void append(const QString& path);
    // Writes the buffer, forces it to the disk and closes; raises 57 when the
    // data cannot be written.
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    // Items of the current record; a comma is placed between items.
    DataFileWriter& str(const QString& text);
    DataFileWriter& num(qint64 value);
    DataFileWriter& dbl(double value);
    // Ends the record with CR LF.
    void endRecord();
    // A line written without quotes (banner line), with its CR LF.
    void bareLine(const QString& text);
    // Raw bytes, as they are.
    void raw(const QByteArray& bytes);

    // Length of the file with everything written so far.
    qint64 size() const { return m_flushed + m_buffer.size(); }

    // Items whose characters had no byte in the code page and were written
    // as '?': record number (from 1, counted from the last create) and item
    // number (from 1, the record word being 1).
    struct Loss {
        int record;
        int item;
        QString word; // the record word
    };
    const QList<Loss>& lossyItems() const { return m_lossyItems; }

    // Items as they would be written (tests, in-memory use).
    const QByteArray& buffer() const { return m_buffer; }
    // Keeps the output in memory only (no file): tests and benchmarks.
    void openMemory();

    static QByteArray formatDouble(double value);

private:
    void flush();
    void sep();
    void noteLoss();

    QFile m_file;
    QString m_path; // m_file's name (a file opened on a descriptor has none)
    QByteArray m_buffer;
    qint64 m_flushed = 0;
    bool m_memory = false;
    bool m_lineStarted = false;
    int m_records = 0;
    int m_items = 0;
    bool m_lossCurrent = false;
    QString m_word;
    QList<Loss> m_lossyItems;
};

// File numbers of the open data files (one reader or one writer each).
namespace datafile {
// A number no open file uses (1..511); raises 67 when all are taken.
int16_t freeFile();
// Opens a reader (whole file loaded) or a writer under a free number.
int16_t openInput(const QString& path);
int16_t openOutput(const QString& path);
int16_t openAppend(const QString& path);
// Registers an in-memory reader or writer (tests).
int16_t attachInput(QByteArray data);
int16_t attachOutputMemory();
// The reader or writer of an open number; raises 52 when none.
DataFileReader& input(int16_t number);
DataFileWriter& output(int16_t number);
bool isOpen(int16_t number);
// Closes the file (a writer writes its buffer first; errors are raised after
// the number has been released). Closing a number that is not open does nothing.
void close(int16_t number);
// Closes without raising (failure paths).
void closeQuietly(int16_t number);
}
