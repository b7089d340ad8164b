#pragma once
// Line grids as a save writes them, for comparing what a form showed with
// what the database holds.

#include "masterdata/linegrid/linegrid.h"

#include <QStringList>
#include <initializer_list>

namespace testkit {

// "ID|price|quantity|amount" of each line with an item, grid by grid, each
// in line order: as the lines of a stored document read
// "SELECT theID, thePrice, theCount, theMoney".
inline QStringList gridLines(std::initializer_list<const md::LineGrid *> grids)
{
    namespace col = md::col;
    QStringList lines;
    for (const md::LineGrid *g : grids)
        for (int r : g->itemLines())
            lines << QStringList{g->cell(col::ID, r), g->cell(col::Price, r), g->cell(col::Count, r),
                                 g->cell(col::Money, r)}
                         .join(QLatin1Char('|'));
    return lines;
}

} // namespace testkit
