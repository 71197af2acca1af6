#pragma once
// A catalogue of host variables and its ".cbn" file.

#include <QString>
#include <cstdint>
#include <memory>

#include "rules/ColVariables.h"

class ClaCat
{
public:
    ClaCat();
    ~ClaCat();
    ClaCat(const ClaCat&) = delete;
    ClaCat& operator=(const ClaCat&) = delete;

    // Writes FilePath (through a temporary file; the previous file is kept
    // as ".bak"). Returns the file's length, 0 after a failure already shown.
    int32_t Save();
    // The backup kept beside a catalogue file ("Ventes.cbn.bak").
    static QString BackupPath(const QString& p_Path);
    // Reads FilePath into this (new) catalogue. Returns the position after the
    // last record read, 0 after a failure already shown.
    int32_t Load();

    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    int32_t version() const { return m_version; }
    void setVersion(int32_t v) { m_version = v; }
    int32_t VersionCat() const { return m_VersionCat; }
    void setVersionCat(int32_t v) { m_VersionCat = v; }
    const QString& ModDate() const { return m_ModDate; }

    ColVariables& Variables() { return *m_Variables; }
    const ColVariables& Variables() const { return *m_Variables; }

    QString FileName;
    QString FilePath;
    int16_t FileNumber = 0;
    int32_t FileEnreg = 0;
    int32_t FileLoc = 0;
    int32_t FileError = 0;
    QString FileDescription;

    // The root "$" and the nine standard variables (run by the constructor).
    void AddStandardVariables();
    // True for the key of one of the nine standard variables (any letter case).
    static bool IsStandardKey(const QString& p_Key);

private:
    void WriteHeader();
    void ReadHeader();
    void ReadVersion();
    void ReadCatRecord();
    void recordError(int number, const QString& description, bool withLoc);

    std::unique_ptr<ColVariables> m_Variables;
    QString m_Title;
    int32_t m_version = 2;
    int32_t m_VersionCat = 0;
    QString m_ModDate;
    int16_t m_nbVariables = 0;
};
