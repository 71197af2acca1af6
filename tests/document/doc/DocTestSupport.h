#pragma once
// Small builders shared by the document tests.

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColPages.h"

#include <QList>
#include <QPair>
#include <memory>

namespace doctest {

// A document with n sheets added as the window adds them, and the page-change
// events it raised from then on.
struct DocFixture
{
    ClaDoc doc;
    QList<QPair<int, int>> events;
    // CurrentPageIdx as the listener saw it when each event arrived.
    QList<int> seenCurrent;

    explicit DocFixture(int sheets = 0)
    {
        for (int i = 0; i < sheets; ++i)
            doc.NewPage(false);
        doc.setPageChangeHandler([this](int16_t from, int16_t to) {
            events.append({from, to});
            seenCurrent.append(doc.CurrentPageIdx());
        });
    }

    ClaPage* page(int idx) { return doc.Pages().Item(idx); }
    // PageNum of every sheet in collection order.
    QList<int> numbers()
    {
        QList<int> out;
        for (ClaPage* p : doc.Pages().NewEnum())
            out.append(p->PageNum());
        return out;
    }
};

} // namespace doctest
