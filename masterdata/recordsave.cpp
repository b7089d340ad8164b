/*
 * Runs the 保存 of a record entry form: a typed-figure check, one transaction, then a close or a
 * reset for another new record.
 */
#include "masterdata/recordsave.h"

#include "masterdata/recordform.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/figurefield.h"

#include <QCheckBox>

namespace md {

void saveRecord(TRecordForm &form, const RecordSave &save)
{
    if (forms::tellRefusedFigure(&form))
        return;
    // wasNew is taken before the write, because the form's myID may change after it.
    const bool wasNew = isNewRecord(form.myID);
    QString id;
    if (!dm::runAction(&form, [&](db::Connection &conn) {
            // Only an edited record can have been deleted meanwhile, so only edits are checked.
            if (!wasNew)
                requireLive(conn, save.table, form.myID.toLongLong(), save.gone);
            id = save.write(conn);
        }))
        return;
    save.saved(id);

    if (save.toCaller) {
        // A waiting caller takes the record, and the form closes without the `done` message.
        ui::guarded(&form, [&] { save.toCaller(id); });
        form.accept();
        return;
    }
    ui::info(&form, save.done);
    if (!wasNew || !save.another->isChecked()) {
        form.accept();
        return;
    }
    ui::guarded(&form, [&] { form.myNew(); });
    if (save.next)
        save.next();
}

} // namespace md
