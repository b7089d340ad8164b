#pragma once
// The two print modules. Each `Print` + code method shows the report
// preview of one saved document, given its number; the second module also
// prints item labels.
//
// A document prints only while the user's print right `theUserP` is "是";
// without it the call does nothing. A number that matches no document shows
// "<document name> <number> 不存在！". Lines print in line-number order.

#include "platform/db.h"

#include <QObject>
#include <QString>

class QWidget;

class TfrmDMP : public QObject {
    Q_OBJECT
public:
    explicit TfrmDMP(QObject *parent = nullptr);

    // Any type of this module by its code ("CG", …). The preview belongs
    // to `parent` (the window that prints), else to the active window.
    void Print(const QString &code, const QString &theNum, QWidget *parent = nullptr);

    void PrintCG(const QString &theNum) { Print(QStringLiteral("CG"), theNum); }
    void PrintCT(const QString &theNum) { Print(QStringLiteral("CT"), theNum); }
    void PrintSC(const QString &theNum) { Print(QStringLiteral("SC"), theNum); }
    void PrintXS(const QString &theNum) { Print(QStringLiteral("XS"), theNum); }
    void PrintXT(const QString &theNum) { Print(QStringLiteral("XT"), theNum); }
    void PrintFK(const QString &theNum) { Print(QStringLiteral("FK"), theNum); }
    void PrintSK(const QString &theNum) { Print(QStringLiteral("SK"), theNum); }
    void PrintCBS(const QString &theNum) { Print(QStringLiteral("CBS"), theNum); }
    void PrintSBS(const QString &theNum) { Print(QStringLiteral("SBS"), theNum); }
    void PrintCDB(const QString &theNum) { Print(QStringLiteral("CDB"), theNum); }
    void PrintSDB(const QString &theNum) { Print(QStringLiteral("SDB"), theNum); }
    void PrintCLY(const QString &theNum) { Print(QStringLiteral("CLY"), theNum); }
    void PrintSWC(const QString &theNum) { Print(QStringLiteral("SWC"), theNum); }
    void PrintFY(const QString &theNum) { Print(QStringLiteral("FY"), theNum); }
    void PrintCGH(const QString &theNum) { Print(QStringLiteral("CGH"), theNum); }
    void PrintDD(const QString &theNum) { Print(QStringLiteral("DD"), theNum); }
    void PrintCXS(const QString &theNum) { Print(QStringLiteral("CXS"), theNum); }
    void PrintCXT(const QString &theNum) { Print(QStringLiteral("CXT"), theNum); }
    void PrintSCG(const QString &theNum) { Print(QStringLiteral("SCG"), theNum); }
    void PrintSCT(const QString &theNum) { Print(QStringLiteral("SCT"), theNum); }
    void PrintCDD(const QString &theNum) { Print(QStringLiteral("CDD"), theNum); }
};

class TfrmDMP1 : public QObject {
    Q_OBJECT
public:
    explicit TfrmDMP1(QObject *parent = nullptr);

    void Print(const QString &code, const QString &theNum, QWidget *parent = nullptr);

    void PrintCWFO(const QString &theNum) { Print(QStringLiteral("CWFO"), theNum); }
    void PrintCWFI(const QString &theNum) { Print(QStringLiteral("CWFI"), theNum); }
    void PrintCBCP(const QString &theNum) { Print(QStringLiteral("CBCP"), theNum); }

    // Labels of the live materials (products) that match `condition`: empty,
    // or clauses each beginning " AND (", with `?` for every value, the
    // values in `params` (for one item: " AND (ID = ?)", {id}). One 60 × 30
    // mm label per item; no print right needed. The preview belongs to
    // `parent`, else to the active window.
    void PrintCLTM(const QString &condition, const db::Params &params = {}, QWidget *parent = nullptr);
    void PrintSPTM(const QString &condition, const db::Params &params = {}, QWidget *parent = nullptr);
};

extern TfrmDMP *frmDMP;
extern TfrmDMP1 *frmDMP1;
