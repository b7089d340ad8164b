/*
 * Sets stock counts and deletes stock rows on a connection the caller hands in, and hosts the
 * dialog that corrects one count. The dialog's 保存 parses the typed count, then inside one
 * dm::runAction asks whyGone whether the item and its stock row still exist, and only then calls
 * correct. correct reads the row's current count, writes the rounded new count, and logs the
 * rounded difference to the material or product flow log. kSides maps each Side to its tables, key
 * column and words. The dialog works out its side from myTitle, so the opener must set myTitle
 * before FormShow or 保存.
 */
#include "reports/stockcorrection.h"

#include "documents/ledger/ledger.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/statements.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The correction dialog opened last; the QPointer becomes null once that dialog object is
// destroyed.
QPointer<TfrmKC_M> frmKC_M;

namespace stock {

namespace {

// clang-format off
const SideInfo kSides[] = {
    {"UCL", "UCL_KC", "CLID", "材料", "材料库存修改"},
    {"USP", "USP_KC", "SPID", "商品", "商品库存修改"},
};
// clang-format on

} // namespace

const SideInfo &info(Side side)
{
    // Any side other than Product takes entry 0, so kSides must keep Material first and Product
    // second.
    return kSides[side == Side::Product ? 1 : 0];
}

Correction correct(db::Connection &conn, Side side, const QString &ck, qint64 itemId, double count, double price)
{
    const SideInfo &s = info(side);
    Correction c;
    // Only the table and key column come from kSides; the warehouse and item are bound as
    // parameters.
    const QString read = QStringLiteral("SELECT ID, theCount FROM %1 WHERE (theCK = ?) AND (%2 = ?)")
                             .arg(QLatin1String(s.stockTable), QLatin1String(s.key));
    db::Query q(conn);
    q.open(read, {ck, itemId});
    if (q.isEmpty())
        return c;
    c.found = true;
    // The base is the count stored now, not the count the report showed. If the row holds 8, the
    // report showed 10 and 12 is typed, the log gets 4 in, not 2.
    c.before = q.value(0, 1).toDouble();
    c.after = db::roundMoney(count);
    // The difference rounded like every amount, so 12.5 − 10 logs 2.5 and
    // 0.3 − 0.1 logs 0.2. A count saved as it stands writes nothing.
    const double diff = db::roundMoney(c.after - db::roundMoney(c.before));
    if (diff == 0)
        return c;
    const QString update = QStringLiteral("UPDATE %1 SET theCount = ? WHERE (ID = ?)").arg(QLatin1String(s.stockTable));
    // Writes the single row whose ID the read returned, so the update hits the same row the
    // difference was taken from.
    dm::myESQL(conn, update, {c.after, q.value(0, 0)});
    // Example: before 10 and 7 typed gives diff −3, logged as out 3 with in 0.
    if (diff > 0)
        c.in = diff;
    else
        c.out = -diff;
    if (side == Side::Material)
        ledger::SCL_List(conn, kCorrection, QString(), ck, itemId, c.in, c.out, price);
    else
        ledger::SSP_List(conn, kCorrection, QString(), ck, itemId, c.in, c.out, price);
    return c;
}

int removeRow(db::Connection &conn, Side side, qint64 stockRowId)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE (ID = ?)").arg(QLatin1String(info(side).stockTable));
    return conn.exec(sql, {stockRowId});
}

QString whyGone(db::Connection &conn, const StockRow &row)
{
    const SideInfo &s = info(row.side);
    const QString itemSql = QStringLiteral("SELECT theDel FROM %1 WHERE (ID = ?)").arg(QLatin1String(s.itemTable));
    db::Query item(conn);
    item.open(itemSql, {row.itemId});
    const QString word = QString::fromUtf8(s.word);
    // An item counts as live only while theDel is exactly "否"; a missing item row or any other
    // value gives the deleted-item text.
    if (item.isEmpty() || item.field(QStringLiteral("theDel")) != QStringLiteral("否"))
        return md::deletedItemText(word, row.itemNum, row.itemName);
    db::Query stock(conn);
    // With a row key the stock row is looked up by ID. With 0, which the correction dialog passes,
    // it is looked up by warehouse and item, the same pair correct reads.
    if (row.id) {
        const QString sql = QStringLiteral("SELECT ID FROM %1 WHERE (ID = ?)").arg(QLatin1String(s.stockTable));
        stock.open(sql, {row.id});
    } else {
        const QString sql = QStringLiteral("SELECT ID FROM %1 WHERE (theCK = ?) AND (%2 = ?)")
                                .arg(QLatin1String(s.stockTable), QLatin1String(s.key));
        stock.open(sql, {row.ck, row.itemId});
    }
    if (stock.isEmpty())
        return word + QLatin1Char(' ') + row.itemNum + QLatin1Char(' ') + row.itemName + QStringLiteral(" 在 ") + row.ck
               + QStringLiteral(" 的库存已删除！");
    return QString();
}

void requireLive(db::Connection &conn, const StockRow &row)
{
    const QString why = whyGone(conn, row);
    if (!why.isEmpty())
        throw ui::Refusal(why);
}

bool parseCount(const QString &text, double *value)
{
    // A lone ".", which Edit3's filter lets through, counts as 0 without being parsed.
    if (text == QLatin1String(".")) {
        *value = 0;
        return true;
    }
    return dm::parseNum(text, value);   // "" and "-" are 0
}

} // namespace stock

TfrmKC_M::TfrmKC_M(QWidget *owner) : TDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(GroupBox1);
    Label2 = new QLabel(GroupBox1);
    Label3 = new QLabel(QStringLiteral("库存数量："), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Edit3 = new QLineEdit(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The count takes digits, ".", "-"; Backspace and Enter work as usual.
    forms::limitBytes(Edit3, 10, QStringLiteral("[0-9.\\-]*"));
    Edit2->setMinimumWidth(160);

    auto *row = new QHBoxLayout(GroupBox1);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Label3), static_cast<QWidget *>(Edit3)})
        row->addWidget(w);

    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2));
    // Being the default button, Enter in the count field saves.
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmKC_M::BitBtn1Click);
}

stock::Side TfrmKC_M::side() const
{
    // Any title other than the product title, an empty one included, is treated as the material
    // side.
    return myTitle == QString::fromUtf8(stock::info(stock::Side::Product).title) ? stock::Side::Product
                                                                               : stock::Side::Material;
}

void TfrmKC_M::FormShow()
{
    Edit1->setText(myItemNum);
    Edit2->setText(myItemName);
    Edit3->setText(myCount);
    GroupBox1->setTitle(myTitle);
    setWindowTitle(myTitle);
    const QString word = QString::fromUtf8(stock::info(side()).word);
    Label1->setText(word + QStringLiteral("编号："));
    Label2->setText(word + QStringLiteral("名称："));
    Edit3->setFocus();
}

bool TfrmKC_M::BitBtn1Click()
{
    const QString typed = Edit3->text();
    double count = 0;
    // On text that is not a number, the message names the field by Label3 without its colon, focus
    // returns to the count, and nothing is written.
    if (!stock::parseCount(typed, &count)) {
        ui::info(this, dm::notNumberText(Label3->text().remove(QStringLiteral("："))));
        Edit3->setFocus();
        return false;
    }
    const stock::Side s = side();
    // The row and its item as stored now: another copy may have deleted
    // either while the dialog was open; then nothing is written and the
    // message names the row as the report's actions do.
    const stock::StockRow row{s, 0, myCK, myItemID.toLongLong(), myItemNum, myItemName};
    QString gone;
    // The liveness check and the write run in the same action, so a row deleted just before is
    // seen inside the transaction that would write it.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            gone = stock::whyGone(conn, row);
            if (gone.isEmpty())
                stock::correct(conn, s, myCK, row.itemId, count, dm::toNum(myPrice));
        }))
        return false;   // nothing stays; the dialog stays open

    // Even when the row was gone, rowChanged still fires and the dialog closes, so the reports
    // drop that row. saved fires only for a real save, and the return value is false.
    if (!gone.isEmpty())
        ui::info(this, gone);
    else
        emit saved();

    emit rowChanged();
    close();
    return gone.isEmpty();
}
