#pragma once
// About box: product, version and edition, and the company that uses it.

#include <QDialog>
#include <QPointer>

class QLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;   // product name
    QLabel *Label4 = nullptr;   // version and edition
    QLabel *Label6 = nullptr;   // company
};

extern QPointer<TfrmAbout> frmAbout;
