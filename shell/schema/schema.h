#pragma once
// Every table of the database, its indexes, and the content of a new
// database.

#include <QString>
#include <QStringList>
#include <vector>

namespace db { class Connection; }

namespace schema {

// The layout of tables and indexes this build makes and reads; a new file
// says it in its header (shell/schema/layout.h tells the earlier ones).
constexpr int kLayout = 7;

struct Column {
    QString name;
    QString type;   // "VARCHAR(n)", "MONEY" or "INT"
};

struct Table {
    QString name;
    std::vector<Column> columns;   // without ID
    QStringList columnNames() const;
};

const std::vector<Table> &tables();
const Table *table(const QString &name);
// True for a table of this schema (names spliced into SQL are checked here).
bool isTable(const QString &name);
// Throws db::Error unless `name` is a table of this schema.
QString checkedTable(const QString &name);
// The width n of a text column, VARCHAR(n): the most a box that edits it
// takes. 0 for a column that is no text of this schema.
int textWidth(const QString &table, const QString &column);

// The index of a table's document numbers (theNum), where it has one of
// its own: every document header, and UDD_P.
bool hasNumberIndex(const QString &table);
QString numberIndex(const QString &table);
// The shape of the numbers the program gives the documents of header
// table `header`: its prefix, then the date (yymmdd) and a sequence of
// four digits, as a GLOB pattern ("CG[0-9]…[0-9]", ten digits). A number
// of any other shape (a sequence past 9999 in a day, a file edited by
// other means) stands in the index otherNumbersIndex, which holds those
// numbers alone. Empty for a table that is no document header.
QString numberPrefix(const QString &header);
QString numberShape(const QString &header);
QString otherNumbersIndex(const QString &header);

// The rows of one item in the lines of the documents and in the item flow
// logs (itemColumn: theID of the lines, CLID or SPID of a log) are found
// through the index itemRowsIndex. A log's is led by the item and holds the
// rows' keys and two quantities after it: a search for each item reads that
// item's rows, their keys and sums from the index alone, in the order of
// their keys, whatever the years the file holds. The lines' holds each line
// by its group of kLineGroup lines in the order they were written
// (lineGroup(), from the line's key), then its item: a save of 99 lines of
// 99 items writes the pages of its last group (some 13), not a page for
// each item all over the file; an item's lines are found by a search in
// each group, so the groups' number is what such a read costs beside its
// rows: groups of 1,024 lines rather than 256 cost a 99-line save some 6
// pages more and such a read a quarter of the searches. itemRowsSql(table,
// items) is then the statement of the keys of the lines whose item is one
// of `items` (a statement of item IDs) between two keys, a search in each
// group that holds lines (never more groups than lines, however far apart
// the keys lie). Each group after the first is found where the least of
// the items would lie in it, so that finding the group and searching it
// for the items read the same page of the index. Its parameters: the
// first key, that least item's ID twice (the least 64-bit integer where
// the items are not known beforehand), the last key, the first and the
// last again, then those of `items`.
// itemColumn is empty for a table without such an index; itemsGrouped
// tells the lines' kind.
constexpr int kLineGroup = 1024;
QString lineGroup();
QString itemColumn(const QString &table);
QString itemRowsIndex(const QString &table);
bool itemsGrouped(const QString &table);
QString itemRowsSql(const QString &table, const QString &items);

// An index of the schema: its columns in order, the rows' key (ID) after
// them; `where` the condition of a partial index, else empty.
struct Index {
    QString name, table;
    QStringList columns;
    bool unique = false;
    QString where;
};
const std::vector<Index> &indexes();
// The index of `table` (not a partial one) whose first column is `column`:
// among those that hold every column of `covering` (a read from the index
// alone), the narrowest; else the narrowest of them all; null when none.
const Index *indexLedBy(const QString &table, const QString &column, const QStringList &covering = {});
// The index of `table` on `column` alone (its rows in the order of their
// keys for each value: a search for one value can keep to a range of
// keys); null when there is none.
const Index *indexOfColumn(const QString &table, const QString &column);

// The CREATE TABLE statement of a table, the CREATE INDEX statement of an
// index, as a file keeps them (sqlite_master.sql).
QString tableStatement(const Table &table);
QString indexStatement(const Index &index);
// CREATE TABLE and CREATE INDEX statements of the whole schema.
QStringList createStatements();
// Those statements in one transaction, and the file's layout (kLayout).
void createSchema(db::Connection &conn);

struct InitialOptions {
    QString adminPassword;   // password of the first user ("" by default)
    QString companyPhone = QStringLiteral("电话：");
    QString companyAddress = QStringLiteral("地址：");
};
void writeInitialContent(db::Connection &conn, const InitialOptions &options = {});

// Creates a new encrypted database file with the schema and initial content
// (the set-up tool and the tests). Fails when the file exists. The file is
// made whole under another name beside it and takes its name only once
// complete, never in place of a file: a run stopped half way leaves no file
// of that name.
//
// While it runs, a set-up holds a shared lock (flock) of the file's folder;
// one that finds no other set-up running first removes what dead set-ups
// left beside the file ("<file>.<random>.new" and its "-journal" and
// "-turn"). It leaves only the file.
void createDatabase(const QString &path, const QString &key, const InitialOptions &options = {});
// That clearing alone (the set-up tool, when the file exists already).
void clearDeadSetUps(const QString &path);

} // namespace schema
