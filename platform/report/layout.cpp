#include "platform/report/layout.h"
#include "platform/report/barcode.h"
#include "platform/db.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>

namespace report {

// ---- data ------------------------------------------------------------------

DataSet::DataSet(const QStringList &columns, const QList<QStringList> &rows)
    : m_columns(columns), m_rows(rows)
{
    for (int i = 0; i < columns.size(); ++i)
        if (!m_index.contains(columns[i].toLower()))
            m_index.insert(columns[i].toLower(), i);
}

DataSet DataSet::fromQuery(const db::Query &q)
{
    QList<QStringList> rows;
    rows.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < q.columnCount(); ++c)
            row << q.text(r, c);
        rows << row;
    }
    return DataSet(q.columns(), rows);
}

QString DataSet::value(int row, const QString &column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int c = m_index.value(column.toLower(), -1);
    if (c < 0 || c >= m_rows[row].size())
        return {};
    return m_rows[row][c];
}

const DataSet *Data::find(const QString &name) const
{
    auto it = m_sets.constFind(name.toLower());
    return it == m_sets.cend() ? nullptr : &it.value();
}

QString formatValue(const QString &value, Format format)
{
    if (format == Format::Text || value.trimmed().isEmpty())
        return value;
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok)
        return value;
    if (format == Format::Money) {
        static const QLocale en(QLocale::English, QLocale::UnitedStates);
        return en.toString(v, 'f', 2);
    }
    return QString::number(v == 0 ? 0.0 : v, 'g', 15);   // no "-0"
}

// ---- filling -----------------------------------------------------------------

namespace {

// The line of text under a bar code: at most kCodeTextMostPx (10 pixels of
// a 96 dpi screen, 2.6 mm), in a strip of kCodeTextMm, which holds such a
// line with room above and below. In a band lower than kCodeTextParts such
// strips the text has one part in kCodeTextParts of its height: the bars
// keep the rest, tall enough to scan.
constexpr double kCodeTextMostPx = 10;
constexpr double kCodeTextMm = 3.5;
constexpr double kCodeTextParts = 3;

const QRegularExpression &placeholder()
{
    static const QRegularExpression re(QStringLiteral(R"(\[(#now|[A-Za-z0-9_]+\.[A-Za-z0-9_]+)\])"));
    return re;
}

class Filler {
public:
    Filler(const Layout &layout, const Data &data, const QDateTime &now)
        : m_layout(layout), m_data(data), m_now(now.isValid() ? now : QDateTime::currentDateTime())
    {
        m_doc.name = layout.name;
        m_doc.pageSize = layout.pageSize;
        m_doc.fit = layout.fit;
        m_doc.fontFamily = layout.fontFamily;
        m_bottom = layout.pageSize.height() - layout.margins.bottom();
    }

    Document run()
    {
        if (m_layout.pageDataSet.isEmpty()) {
            newPage();
            sections();
        } else if (const DataSet *ds = m_data.find(m_layout.pageDataSet)) {
            const QString key = m_layout.pageDataSet.toLower();
            for (int r = 0; r < ds->rowCount(); ++r) {
                m_current.insert(key, r);
                newPage();
                sections();
            }
        }
        return std::move(m_doc);
    }

private:
    void sections()
    {
        for (const Section &sec : m_layout.sections) {
            if (sec.dataSet.isEmpty()) {
                for (const Band &b : sec.bands)
                    place(b);
                continue;
            }
            table(sec);
        }
    }

    void table(const Section &sec)
    {
        // The heading stays with the first row.
        double need = sec.row.height;
        for (const Band &b : sec.heading)
            need += b.height;
        m_table = &sec;
        if (m_body && m_y + need > m_bottom + 1e-6) {
            newPage();   // draws the heading
        } else {
            for (const Band &b : sec.heading)
                draw(b);
        }
        m_body = true;
        const QString key = sec.dataSet.toLower();
        if (const DataSet *ds = m_data.find(sec.dataSet)) {
            for (int r = 0; r < ds->rowCount(); ++r) {
                m_current.insert(key, r);
                place(sec.row);
            }
        }
        m_current.remove(key);
        m_table = nullptr;
        for (const Band &b : sec.footer)
            place(b);
    }

    void newPage()
    {
        m_doc.pages.append(Page());
        m_y = m_layout.margins.top();
        m_body = false;
        for (const Band &b : m_layout.pageHeader)
            draw(b);
        if (m_table)
            for (const Band &b : m_table->heading)
                draw(b);
    }

    // A band that does not fit goes to a new page, unless the page holds
    // nothing but its headers (a band taller than a page is cut).
    void place(const Band &b)
    {
        if (m_body && m_y + b.height > m_bottom + 1e-6)
            newPage();
        draw(b);
        m_body = true;
    }

    void draw(const Band &b)
    {
        Page &page = m_doc.pages.last();
        const double left = m_layout.margins.left();
        for (const Cell &c : b.cells) {
            const double h = c.height > 0 ? c.height : b.height - c.y;
            const QRectF rect(left + c.x, m_y + c.y, c.width, h);
            const double px = c.fontPx > 0 ? c.fontPx : m_layout.fontPx;
            const QString text = resolve(c);
            if (c.kind == Cell::Code39) {
                // Bars above, the code in plain text below them.
                const double textH = std::min(kCodeTextMm, h / kCodeTextParts);
                Item bars;
                bars.kind = Item::Barcode;
                bars.rect = QRectF(rect.left(), rect.top(), rect.width(), h - textH);
                bars.text = text;
                bars.modules = code39Modules(text);
                page.items << bars;
                Item label;
                label.rect = QRectF(rect.left(), rect.top() + h - textH, rect.width(), textH);
                label.text = text;
                label.fontPx = std::min(px, kCodeTextMostPx);
                label.align = Align::Center;
                page.items << label;
                continue;
            }
            Item it;
            it.rect = rect;
            it.text = text;
            it.fontPx = px;
            it.bold = c.bold;
            it.align = c.align;
            it.framed = c.framed;
            // A figure is never cut: one wider than its cell is drawn
            // smaller, as large as the cell allows.
            if (c.format != Format::Text)
                it.fontPx = fittingFontPx(m_layout.fontFamily, it);
            page.items << it;
        }
        m_y += b.height;
    }

    QString resolve(const Cell &c) const
    {
        QString out;
        qsizetype last = 0;
        auto it = placeholder().globalMatch(c.text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += QStringView(c.text).mid(last, m.capturedStart() - last);
            out += field(m.captured(1), c.format);
            last = m.capturedEnd();
        }
        out += QStringView(c.text).mid(last);
        return out;
    }

    QString field(const QString &ref, Format format) const
    {
        if (ref == QLatin1String("#now"))
            return m_now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const qsizetype dot = ref.indexOf(QLatin1Char('.'));
        const QString set = ref.left(dot).toLower();
        const DataSet *ds = m_data.find(set);
        if (!ds)
            return {};
        return formatValue(ds->value(m_current.value(set, 0), ref.mid(dot + 1)), format);
    }

    const Layout &m_layout;
    const Data &m_data;
    const QDateTime m_now;
    Document m_doc;
    double m_y = 0;
    double m_bottom = 0;
    bool m_body = false;              // the page holds more than its headers
    const Section *m_table = nullptr; // table whose rows are being placed
    QHash<QString, int> m_current;    // data set -> current row
};

} // namespace

Document fill(const Layout &layout, const Data &data, const QDateTime &now)
{
    return Filler(layout, data, now).run();
}

} // namespace report
