#include "shell/datamodule/lookups.h"

#include "shell/datamodule/dm.h"

#include <QComboBox>
#include <QStringListModel>

namespace dm {

namespace {

struct ListDef {
    Lookup id;
    const char *sql;
    const char *key;
};

// clang-format off
const ListDef kLists[] = {
    {Lookup::User,   "select theName from SUser",             "theName"},
    {Lookup::Worker, "select theName from SWorker",           "theName"},
    {Lookup::MType,  "select theName from SMType",            "theName"},
    {Lookup::SW_CL,  "select theName from SW_CL",             "theName"},
    {Lookup::SW_SP,  "select theName from SW_SP",             "theName"},
    {Lookup::ST_CL,  "select theName from ST_CL",             "theName"},
    {Lookup::ST_SP,  "select theName from ST_SP",             "theName"},
    {Lookup::SUType, "select theName from SUType",            "theName"},
    {Lookup::SU_CL,  "select theName from SU_CL",             "theName"},
    {Lookup::SU_SP,  "select theName from SU_SP",             "theName"},
    // The operation names of a flow log, read by a search of its index of
    // operations from one name to the next: a few pages for each name,
    // however many rows the log holds.
#define TOVANEL_NAMES_OF(log) \
    "WITH RECURSIVE names(theType) AS (SELECT MIN(theType) FROM " log " UNION ALL " \
    "SELECT (SELECT MIN(theType) FROM " log " WHERE theType > names.theType) FROM names " \
    "WHERE names.theType IS NOT NULL) SELECT theType FROM names WHERE theType IS NOT NULL"
    {Lookup::CLType, TOVANEL_NAMES_OF("SCL_List"), "theType"},
    {Lookup::SPType, TOVANEL_NAMES_OF("SSP_List"), "theType"},
    {Lookup::AType,  TOVANEL_NAMES_OF("SA_List"),  "theType"},
#undef TOVANEL_NAMES_OF
    {Lookup::OType,  "select theName from SOType",            "theName"},
};
// clang-format on

const char *kModelProperty = "tovanelLookup";

const ListDef &def(Lookup id)
{
    for (const auto &d : kLists)
        if (d.id == id)
            return d;
    return kLists[0];
}

// The shared data set of a list lives under the data module and ends with it.
QStringListModel *listModel(Lookup id)
{
    const QString name = QStringLiteral("lookup%1").arg(int(id));
    auto *m = frmDM->findChild<QStringListModel *>(name, Qt::FindDirectChildrenOnly);
    if (!m) {
        m = new QStringListModel(frmDM);
        m->setObjectName(name);
    }
    return m;
}

} // namespace

QStringList readLookup(db::Connection &conn, Lookup list)
{
    const ListDef &d = def(list);
    db::Query q(conn);
    q.open(QString::fromLatin1(d.sql));
    QStringList names;
    names.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        names << q.field(QString::fromLatin1(d.key));
    return names;
}

void bindLookup(QComboBox *box, Lookup list)
{
    // The windows bind their boxes on their own connection, the data
    // module's, which also owns the lists' data sets.
    const QStringList names = readLookup(frmDM->ADOConnection1, list);
    QStringListModel *model = listModel(list);
    // Re-reading resets the model; every combo box on it keeps its choice.
    model->setStringList(names);

    if (box->model() != model) {
        const bool wasBound = box->property(kModelProperty).isValid();
        const QString chosen = wasBound ? lookupValue(box) : QString();
        QAbstractItemModel *old = box->model();
        box->setEditable(false);
        box->setModel(model);
        if (wasBound)
            QObject::disconnect(old, nullptr, box, nullptr);
        box->setProperty(kModelProperty, int(list));
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, box,
                         [box] { box->setProperty("tovanelChosen", lookupValue(box)); });
        QObject::connect(model, &QAbstractItemModel::modelReset, box,
                         [box] { setLookupValue(box, box->property("tovanelChosen").toString()); });
        setLookupValue(box, chosen);
    }
}

QStringList lookupNames(Lookup list)
{
    if (!frmDM)
        return {};
    return listModel(list)->stringList();
}

void setLookupValue(QComboBox *box, const QString &name)
{
    box->setCurrentIndex(name.isEmpty() ? -1 : box->findText(name, Qt::MatchExactly));
}

QString lookupValue(const QComboBox *box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

} // namespace dm
