#pragma once
// Runs a test again as an ordinary user. Our users are not root, but the
// suite often is (CI runs as root), and root passes every permission: a test
// about rights would otherwise only ever be skipped there.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// True in the process that runs a test again as the ordinary user.
bool inOrdinaryRun();

class OrdinaryUser
{
public:
    // Under root, "nobody:nogroup" through setpriv; otherwise the user the
    // tests run as. Makes a folder that user may read and pass through.
    OrdinaryUser();
    // False when no ordinary user can be had here (why() says why).
    bool available() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    // A folder the ordinary user may read and pass through but not write.
    QString folder() const { return m_folder.path(); }
    // Runs the current test alone, again, in a child of this executable as
    // that user, its temporary folder its own. True when it passed; output()
    // then holds what it wrote.
    bool runCurrentTest(const QProcessEnvironment& extra = {});
    QString output() const { return m_output; }

private:
    QTemporaryDir m_folder;
    QString m_why;
    QString m_program;
    QStringList m_prefix;   // setpriv and its options, under root
    QString m_childTmp;
    QString m_output;
};

// For a test about permissions: under root, runs the current test again as
// "nobody", records its outcome (or a skip when no ordinary user can be had)
// and returns true; the test then returns. Otherwise returns false and the
// test goes on as the user it runs as.
bool ranAsOrdinaryUser();

} // namespace testsupport
