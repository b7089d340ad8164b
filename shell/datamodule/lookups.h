#pragma once
// Lookup-list fillers: bind a lookup combo box to the names of a name list
// or to the operation names of a flow log.
//
// Each list has one data set of its own under the data module, shared by
// every combo box bound to it; binding a list re-reads it, so every combo
// box on that list, on any open window, shows the new rows and keeps its
// chosen name while that name is still listed. A combo box's chosen value
// is the name itself (its current text); a bound combo box starts empty.
// When the statement fails the error propagates to the caller's action
// (which shows it in the standard error box) and the combo box stays
// without a list.

#include <QString>
#include <QStringList>

class QComboBox;
namespace db { class Connection; }

namespace dm {

enum class Lookup {
    User,     // SUser
    Worker,   // SWorker
    MType,    // SMType
    SW_CL,    // material warehouses
    SW_SP,    // product warehouses
    ST_CL,    // material categories
    ST_SP,    // product categories
    SUType,   // partner types
    SU_CL,    // material units
    SU_SP,    // product units
    CLType,   // operations of the material flow log
    SPType,   // operations of the product flow log
    AType,    // operations of the cash flow log
    OType,    // expense names
};

// The names of a list as `conn` holds them, in the list's order.
QStringList readLookup(db::Connection &conn, Lookup list);
// Binds a window's combo box to the list, read again on the windows'
// connection (the data module's).
void bindLookup(QComboBox *box, Lookup list);
// Names of a list as last read (binding reads them).
QStringList lookupNames(Lookup list);

// Chooses `name` in a bound combo box; a name not listed leaves it empty.
void setLookupValue(QComboBox *box, const QString &name);
// The chosen name ("" when none).
QString lookupValue(const QComboBox *box);

inline void DBComUser(QComboBox *box) { bindLookup(box, Lookup::User); }
inline void DBComWorker(QComboBox *box) { bindLookup(box, Lookup::Worker); }
inline void DBComMType(QComboBox *box) { bindLookup(box, Lookup::MType); }
inline void DBComSW_CL(QComboBox *box) { bindLookup(box, Lookup::SW_CL); }
inline void DBComSUType(QComboBox *box) { bindLookup(box, Lookup::SUType); }
inline void DBComCLType(QComboBox *box) { bindLookup(box, Lookup::CLType); }
inline void DBComOType(QComboBox *box) { bindLookup(box, Lookup::OType); }

} // namespace dm
