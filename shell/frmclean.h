#pragma once
// 数据清空: empties whole groups of tables, for instance to remove test data
// before the system goes into use. Each box stands for a fixed, ordered list
// of tables; a box is cleared whole or not at all. What cleared documents
// did to stock, balances and order progress stays, and so does the record
// of the numbers taken (SNum): a number is never given again after a clear,
// so nothing left behind is found by a new document's number.

#include <QDialog>
#include <QString>
#include <QVector>
#include <span>

class QCheckBox;
class QPushButton;

namespace db { class Connection; }

namespace clean {

struct Box {
    const char *caption;         // "材料采购单"
    const char *name;            // check-box object name
    const char *tables[4];       // emptied in this order; unused entries nullptr
};

// The 31 boxes in the order "清空" works through them.
std::span<const Box> boxes();
QStringList tablesOf(const Box &box);   // checked against the schema

// Empties one table (its name checked against the schema).
void clearTable(db::Connection &conn, const QString &table);
// Empties every table of the box in one transaction.
void clearBox(db::Connection &conn, const Box &box);

QString warningText(const Box &box);    // "您正在清空 全部 … 数据，请谨慎操作！"
QString questionText(const Box &box);   // "确认要清空 全部 … 吗？该清空将不可恢复！"
inline const QString kQuestionCaption = QStringLiteral("清空");
inline const QString kDone = QStringLiteral("数据清空成功，请重新打开软件！");

} // namespace clean

class TfrmClean : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClean(QWidget *parent = nullptr);

    // One check box per entry of clean::boxes(), in the same order.
    QVector<QCheckBox *> myBoxes;
    QCheckBox *myBox(const QString &caption) const;
    QPushButton *BitBtn1 = nullptr;   // 清空
    QPushButton *BitBtn2 = nullptr;   // 退出

    // Empties one table.
    void myClean(db::Connection &conn, const QString &table);
    // "清空": works through the ticked boxes, each asked first, and ends the
    // program. Returns false when a database error stopped it.
    bool BitBtn1Click();
};
