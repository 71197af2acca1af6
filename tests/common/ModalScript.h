#pragma once
// Answers the program's modal dialogs (modaldialog::exec) from a queue of
// steps, each given the dialog once its activation ran; a dialog arriving
// when the queue is empty is cancelled. Records the window title and class
// of every dialog shown.

#include "platform/ModalDialog.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

namespace testsupport {

class ModalScript
{
public:
    using Step = std::function<void(QDialog&)>;
    ModalScript()
    {
        m_previous = modaldialog::setHandler([this](QDialog& d) {
            titles << d.windowTitle();
            classes << QString::fromLatin1(d.metaObject()->className());
            if (m_steps.empty())
                return;
            Step s = std::move(m_steps.front());
            m_steps.pop_front();
            s(d);
        });
    }
    ~ModalScript() { modaldialog::setHandler(std::move(m_previous)); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next dialog is answered by this step.
    void then(Step s) { m_steps.push_back(std::move(s)); }
    // The typed form: the step gets the dialog as T (a dialog of another
    // class fails the test through the null pointer check of the caller).
    template <class T>
    void then(std::function<void(T&)> s)
    {
        m_steps.push_back([s = std::move(s)](QDialog& d) {
            if (T* t = qobject_cast<T*>(&d))
                s(*t);
        });
    }
    bool empty() const { return m_steps.empty(); }

    QStringList titles;
    QStringList classes;

private:
    modaldialog::Handler m_previous;
    std::deque<Step> m_steps;
};

} // namespace testsupport
