#pragma once
// The 保存 of a record entry form (materials, products, partners): one flow
// for every such form, which gives it what differs.

#include <QString>
#include <functional>

class QCheckBox;
namespace db { class Connection; }

namespace md {

class TRecordForm;

// What a record entry form gives the 保存 of its record.
struct RecordSave {
    QString table;   // the record's table
    QString gone;    // names the record edited once another copy has deleted it
    // The checks in the form's order (a refusal thrown as ui::Refusal),
    // then the write on the action's connection: the record's ID.
    std::function<QString(db::Connection &)> write;
    // Tells who listens to the form (its saved() signal).
    std::function<void(const QString &id)> saved;
    // Writes the record into the waiting caller; empty when none waits.
    std::function<void(const QString &id)> toCaller;
    QString done;                       // "往来单位 保存成功！"
    const QCheckBox *another = nullptr; // 连续新增
    // After the form has been emptied for another new record.
    std::function<void()> next;
};

// 保存: a figure refused as typed is told, and nothing is written
// (forms::tellRefusedFigure). Then one transaction: the record edited must
// still be live (another copy may have deleted it while the form was open),
// then `write`; a refusal is shown after the rollback. Once written: saved;
// for a waiting caller the record goes into it and the form closes;
// otherwise `done` is told, and the form closes unless it made a new record
// with 连续新增 ticked: then it is emptied for another (myNew, then `next`).
void saveRecord(TRecordForm &form, const RecordSave &save);

} // namespace md
