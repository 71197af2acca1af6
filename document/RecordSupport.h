#pragma once
// Helpers shared by the record writers and readers of the document classes:
// storing a failure in the document's file state and checking a record word.

#include <QString>
#include <exception>

class ClaDoc;
class DataFileReader;
class DataFileWriter;

namespace records {

// The document's open reader / writer (FileNumber).
DataFileReader& in(ClaDoc* doc);
DataFileWriter& out(ClaDoc* doc);
// FileError := number, FileDescription := text (writers).
void storeWriteError(ClaDoc* doc, const std::exception& e);
// Same, with FileLoc := the read position (readers).
void storeReadError(ClaDoc* doc, const std::exception& e);
// Raises 10002 "Type enregistrement 'read' au lieu de 'expected'" on a difference (exact).
void checkWord(const QString& read, const QString& expected);
// True when the document's file state holds an error.
bool failed(const ClaDoc* doc);

} // namespace records
