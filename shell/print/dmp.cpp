#include "shell/print/dmp.h"

#include "platform/msgbox.h"
#include "shell/print/docprint.h"
#include "shell/print/labels.h"
#include "shell/schema/registry.h"

#include <QApplication>
#include <QWidget>

TfrmDMP *frmDMP = nullptr;
TfrmDMP1 *frmDMP1 = nullptr;

namespace {

// The window a preview belongs to: the one that prints, else the active one.
QWidget *ownerOr(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Prints a document type held by `module`; any other code is a fault of
// the caller and ends in the standard error box.
void printOf(reg::PrintModule module, const QString &code, const QString &theNum, QWidget *owner)
{
    QWidget *parent = ownerOr(owner);
    const reg::DocType *dt = reg::byCode(code);
    if (!dt || dt->printModule != module) {
        ui::error(parent, QStringLiteral("%1 不打印单据类型 %2")
                              .arg(module == reg::PrintModule::DMP ? QStringLiteral("TfrmDMP") : QStringLiteral("TfrmDMP1"), code));
        return;
    }
    print::printDocument(*dt, theNum, parent);
}

} // namespace

TfrmDMP::TfrmDMP(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmDMP"));
}

void TfrmDMP::Print(const QString &code, const QString &theNum, QWidget *parent)
{
    printOf(reg::PrintModule::DMP, code, theNum, parent);
}

TfrmDMP1::TfrmDMP1(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmDMP1"));
}

void TfrmDMP1::Print(const QString &code, const QString &theNum, QWidget *parent)
{
    printOf(reg::PrintModule::DMP1, code, theNum, parent);
}

void TfrmDMP1::PrintCLTM(const QString &condition, const db::Params &params, QWidget *parent)
{
    print::printLabels(QStringLiteral("UCL"), condition, params, ownerOr(parent));
}

void TfrmDMP1::PrintSPTM(const QString &condition, const db::Params &params, QWidget *parent)
{
    print::printLabels(QStringLiteral("USP"), condition, params, ownerOr(parent));
}
