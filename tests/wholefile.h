#pragma once
// Checks that a file is replaced whole. The file at a path is held under a
// second name (a hard link in a folder of the same file system) before the
// program writes the path again: a write into the file itself changes what
// the second name shows; a new file put in its place leaves it as it was.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace testkit {

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OldFile {
public:
    // Holds the file now at `path` as `spareFolder`/old.
    OldFile(const QString &path, const QString &spareFolder)
        : m_link(QDir(spareFolder).filePath(QStringLiteral("old"))), m_bytes(fileBytes(path))
    {
        QFile::remove(m_link);
        m_linked = ::link(QFile::encodeName(path).constData(), QFile::encodeName(m_link).constData()) == 0;
    }
    ~OldFile() { QFile::remove(m_link); }
    OldFile(const OldFile &) = delete;
    OldFile &operator=(const OldFile &) = delete;

    // The old file was held, and still holds its bytes.
    bool untouched() const { return m_linked && !m_bytes.isEmpty() && fileBytes(m_link) == m_bytes; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QString m_link;
    QByteArray m_bytes;
    bool m_linked = false;
};

// The names in a folder, sorted: what a write leaves there.
inline QStringList entries(const QString &folder)
{
    QStringList e = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    return e;
}

} // namespace testkit
