#pragma once
// The hourglass pointer while a routine runs: set when made, the normal
// pointer again at fin() or when it goes, whichever comes first. Nothing
// happens without a widget application (tests of the model, tools).

#include <QApplication>

class Sablier
{
public:
    Sablier()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_on = true;
        }
    }
    ~Sablier() { fin(); }
    Sablier(const Sablier&) = delete;
    Sablier& operator=(const Sablier&) = delete;
    void fin()
    {
        if (m_on) {
            QApplication::restoreOverrideCursor();
            m_on = false;
        }
    }

private:
    bool m_on = false;
};
