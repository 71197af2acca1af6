/*
 * Links the record readers and writers to the document's open data file and keeps their failures
 * in the document's file state. The in and out functions resolve FileNumber to a reader or writer,
 * the store functions fill FileError and FileDescription, and failed tests them.
 */
#include "document/RecordSupport.h"

#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"

namespace records {

namespace {
ClaDoc* need(ClaDoc* doc)
{
    // A null document raises the bad-file-number error, so the caller's handler sees it as a file
    // error.
    if (!doc)
        datafile::raise(datafile::ErrBadFileNumber);
    return doc;
}
} // namespace

DataFileReader& in(ClaDoc* doc)
{
    return datafile::input(need(doc)->FileNumber);
}

DataFileWriter& out(ClaDoc* doc)
{
    return datafile::output(need(doc)->FileNumber);
}

void storeWriteError(ClaDoc* doc, const std::exception& e)
{
    if (!doc)
        return;
    doc->FileError = apperr::numberOf(e);
    doc->FileDescription = apperr::describe(e);
}

void storeReadError(ClaDoc* doc, const std::exception& e)
{
    if (!doc)
        return;
    doc->FileError = apperr::numberOf(e);
    doc->FileDescription = apperr::describe(e);
    doc->FileLoc = datafile::isOpen(doc->FileNumber) ? int32_t(datafile::input(doc->FileNumber).pos()) : 0;
}

void checkWord(const QString& read, const QString& expected)
{
    if (read != expected)
        throw AppError(apperr::BadRecord, QStringLiteral("Type enregistrement '") + apperr::excerpt(read)
                                              + QStringLiteral("' au lieu de '") + expected + QStringLiteral("'"));
}

bool failed(const ClaDoc* doc)
{
    // A null document counts as failed.
    return !doc || doc->FileError != 0;
}

} // namespace records
