#include "shell/datamodule/dm.h"

#include "platform/msgbox.h"
#include "shell/datamodule/numtochar.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

TfrmDM *frmDM = nullptr;

TfrmDM::TfrmDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmDM"));
}

TfrmDM::~TfrmDM()
{
    if (frmDM == this)
        frmDM = nullptr;
}

void TfrmDM::myESQL(const QString &sql, const db::Params &params)
{
    rt.theSQL = sql;
    ADOConnection1.exec(sql, params);
}

int TfrmDM::myRetC(const QString &sql, const db::Params &params)
{
    rt.theSQL = sql;
    db::Query q(ADOConnection1);
    q.open(sql, params);
    return q.recordCount();
}

QString TfrmDM::myRetID(const QString &table)
{
    const qint64 id = ADOConnection1.lastInsertId(schema::checkedTable(table));
    return id > 0 ? QString::number(id) : QStringLiteral("0");
}

TfrmDM::Number TfrmDM::nextNumber(const QString &table, const QString &prefix)
{
    Number n;
    n.table = schema::checkedTable(table);
    const QDate day = QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw db::Error(QStringLiteral("营业日期无效：%1").arg(rt.theWorkDate));
    // The rows of the day count too: documents entered before a sequence
    // was recorded keep their numbers.
    rt.theSQL = QStringLiteral("SELECT MAX(COALESCE((SELECT theSeq FROM SNum WHERE (theTable = ?) AND (theDate = ?)), 0), "
                               "(SELECT COUNT(*) FROM %1 WHERE (theDate = ?))) AS n")
                    .arg(n.table);
    db::Query q(ADOConnection1);
    q.open(rt.theSQL, {n.table, rt.theWorkDate, rt.theWorkDate});
    n.sequence = q.value(QStringLiteral("n")).toLongLong() + 1;
    QString s = QString::number(n.sequence);
    if (s.size() < 4)
        s = s.rightJustified(4, QLatin1Char('0'));
    n.text = prefix + day.toString(QStringLiteral("yyMMdd")) + s;
    return n;
}

QString TfrmDM::myRetNum(const QString &table, const QString &prefix)
{
    return nextNumber(table, prefix).text;
}

QString TfrmDM::myTakeNum(const QString &table, const QString &prefix)
{
    const Number n = nextNumber(table, prefix);
    rt.theSQL = QStringLiteral("UPDATE SNum SET theSeq = ? WHERE (theTable = ?) AND (theDate = ?)");
    if (ADOConnection1.exec(rt.theSQL, {n.sequence, n.table, rt.theWorkDate}) == 0) {
        rt.theSQL = QStringLiteral("INSERT INTO SNum (theTable, theDate, theSeq) VALUES (?, ?, ?)");
        ADOConnection1.exec(rt.theSQL, {n.table, rt.theWorkDate, n.sequence});
    }
    return n.text;
}

QString TfrmDM::myNum(const QString &table, const QString &prefix)
{
    const QString t = schema::checkedTable(table);
    rt.theSQL = QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(t);
    db::Query q(ADOConnection1);
    q.open(rt.theSQL);
    const qint64 n = q.value(QStringLiteral("n")).toLongLong() + 1;
    QString s = QString::number(n);
    if (s.size() < 6)
        s = s.rightJustified(6, QLatin1Char('0'));
    return prefix + s;
}

void TfrmDM::saveStock(const char *table, const char *key, const QString &ck, qint64 id, double delta)
{
    // The addition happens on the stored value; the row is created by the
    // first movement, and the unique (warehouse, item) index keeps one row
    // per pair.
    rt.theSQL = QStringLiteral("UPDATE %1 SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (%2 = ?)")
                    .arg(QLatin1String(table), QLatin1String(key));
    if (ADOConnection1.exec(rt.theSQL, {delta, ck, id}) > 0)
        return;
    rt.theSQL = QStringLiteral("INSERT INTO %1 (theCK, %2, theCount) VALUES (?, ?, ?)")
                    .arg(QLatin1String(table), QLatin1String(key));
    ADOConnection1.exec(rt.theSQL, {ck, id, delta});
}

void TfrmDM::mySaveKC_CL(const QString &theCK, qint64 CLID, double delta)
{
    saveStock("UCL_KC", "CLID", theCK, CLID, delta);
}

void TfrmDM::mySaveKC_SP(const QString &theCK, qint64 SPID, double delta)
{
    saveStock("USP_KC", "SPID", theCK, SPID, delta);
}

void TfrmDM::itemLog(const char *log, const char *stock, const char *key, const QString &theType,
                     const QString &theNum, const QString &ck, qint64 id, double in, double out, double price)
{
    rt.theSQL = QStringLiteral("INSERT INTO %1 (theDate, UName, theType, theNum, theCK, %3, ICount, OCount, thePrice, WCount) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "COALESCE((SELECT theCount FROM %2 WHERE (theCK = ?) AND (%3 = ?)), 0))")
                    .arg(QLatin1String(log), QLatin1String(stock), QLatin1String(key));
    ADOConnection1.exec(rt.theSQL, {rt.theWorkDate, rt.theUserName, theType, theNum, ck, id, in, out, price, ck, id});
}

void TfrmDM::SCL_List(const QString &theType, const QString &theNum, const QString &theCK, qint64 CLID,
                      double ICount, double OCount, double thePrice)
{
    itemLog("SCL_List", "UCL_KC", "CLID", theType, theNum, theCK, CLID, ICount, OCount, thePrice);
}

void TfrmDM::SSP_List(const QString &theType, const QString &theNum, const QString &theCK, qint64 SPID,
                      double ICount, double OCount, double thePrice)
{
    itemLog("SSP_List", "USP_KC", "SPID", theType, theNum, theCK, SPID, ICount, OCount, thePrice);
}

void TfrmDM::SA_List(const QString &theType, const QString &theNum, const QString &theMT, qint64 UID,
                     double IMoney, double OMoney)
{
    rt.theSQL = QStringLiteral("INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    ADOConnection1.exec(rt.theSQL, {rt.theWorkDate, rt.theUserName, theType, theNum, theMT, UID, IMoney, OMoney});
}

QString TfrmDM::NumToChar(double amount) const
{
    return dm::NumToChar(amount);
}

namespace dm {

bool validNum(double value)
{
    return std::isfinite(value) && std::fabs(value) < kMaxNum && db::roundMoney(value) == value;
}

namespace {

// A plain decimal text ("-12.50"): at most four decimals besides trailing
// zeros. Texts in other forms ("1e5") are judged by their value alone.
bool decimalsFit(const QString &t)
{
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return true;
    qsizetype end = t.size();
    while (end > point + 1 && t.at(end - 1) == QLatin1Char('0'))
        --end;
    for (qsizetype i = point + 1; i < end; ++i)
        if (!t.at(i).isDigit())
            return true;
    return end - point - 1 <= 4;
}

// The number a text stands for, whatever its size: "" and (with dashIsZero)
// "-" are 0; false for a text that is no finite number.
bool readNum(const QString &t, double *value, bool dashIsZero)
{
    if (t.isEmpty() || (dashIsZero && t == QLatin1String("-"))) {
        *value = 0;
        return true;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A plain decimal too long for a double ("999…9" of 400 digits, or
// "0.000…1" of 400 places) is still a number: beyond the rule, or with too
// many decimals.
NumFault outOfDouble(const QString &t)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?0*([0-9]*)(\\.[0-9]*)?$"));
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || !t.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return NumFault::NotNumber;
    return m.captured(1).isEmpty() ? NumFault::TooManyDecimals : NumFault::TooLarge;
}

} // namespace

NumFault numFault(const QString &text, double *value, bool dashIsZero)
{
    const QString t = text.trimmed();
    double v = 0;
    if (!readNum(t, &v, dashIsZero))
        return outOfDouble(t);
    if (std::fabs(v) >= kMaxNum)
        return NumFault::TooLarge;
    if (!validNum(v) || !decimalsFit(t))
        return NumFault::TooManyDecimals;
    if (value)
        *value = v;
    return NumFault::None;
}

bool parseNum(const QString &text, double *value, bool dashIsZero)
{
    return numFault(text, value, dashIsZero) == NumFault::None;
}

double toNum(const QString &text)
{
    double v = 0;
    return readNum(text.trimmed(), &v, true) ? v : 0;
}

QString notNumberText(const QString &label)
{
    return label + QStringLiteral(" 不是有效的数字，请重新录入！");
}

QString beyondRuleText(const QString &what)
{
    return what + QStringLiteral(" 超出允许范围！");
}

QString quoted(const QString &text)
{
    // A figure a field takes, in its plain form (below kMaxNum: a sign, 11
    // digits, a point and 4 decimals, 17 characters), is quoted whole, with
    // room for a few characters mistyped around it; a longer paste is cut,
    // so that its box keeps the usual width.
    constexpr qsizetype kShown = 30;
    if (text.size() <= kShown)
        return QStringLiteral("“%1”").arg(text);
    // A character of two UTF-16 units is kept whole or left out.
    const qsizetype cut = text.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return QStringLiteral("“%1…”").arg(text.left(cut));
}

QString notNumberTyped(const QString &text)
{
    return quoted(text) + QStringLiteral(" 不是有效的数字！");
}

QString tooManyDecimalsText(const QString &what)
{
    return what + QStringLiteral(" 最多4位小数！");
}

std::optional<QString> fieldRefusal(const QString &label, const QString &text, bool typed, bool dashIsZero)
{
    switch (numFault(text, nullptr, dashIsZero)) {
    case NumFault::None: return std::nullopt;
    case NumFault::NotNumber: return typed ? notNumberTyped(text) : notNumberText(label);
    case NumFault::TooLarge: return beyondRuleText(label);
    case NumFault::TooManyDecimals: return tooManyDecimalsText(label);
    }
    return std::nullopt;
}

QString numText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);   // "inf", "nan": no number, refused on reading
    const double r = db::roundMoney(value);
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(r, 'g', 15);
}

bool runAction(QWidget *parent, const std::function<void()> &body)
{
    return ui::guarded(parent, [&] {
        db::Transaction tx(frmDM->ADOConnection1);
        body();
        tx.commit();
    });
}

} // namespace dm
