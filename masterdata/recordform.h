#pragma once
// The record entry forms (materials, products, partners): shown with myID
// set they load that record for editing, otherwise they start a new one.

#include "platform/msgbox.h"
#include "shell/forms.h"

namespace md {

class TRecordForm : public forms::TDialog {
public:
    using forms::TDialog::TDialog;

    QString myID;   // record being edited; "0" in the new-record state

    virtual void myNew() = 0;
    virtual void myLoad() = 0;
    // myLoad when myID is set, else myNew.
    void FormShow() override
    {
        ui::guarded(this, [this] {
            if (!myID.isEmpty())
                myLoad();
            else
                myNew();
        });
    }
};

} // namespace md
