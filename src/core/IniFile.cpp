#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace {

QList<QByteArray> splitLines(const QByteArray& data, QByteArray* eol) {
    *eol = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line ending
    return lines;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return data;
}

// "[name]" -> name; anything else -> null.
QString sectionName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return {};
    return QString::fromUtf8(t.mid(1, t.size() - 2)).trimmed();
}

bool isComment(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

// "key = value" -> key, value. Values keep inner blanks. A value in double quotes is one the writer
// quoted (outer blanks, outer quotes or line breaks): the quotes go and its escapes are undone.
bool splitKeyValue(const QByteArray& line, QString* key, QString* value) {
    if (isComment(line))
        return false;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return false;
    *key = QString::fromUtf8(line.left(eq)).trimmed();
    if (key->isEmpty())
        return false;
    const QString v = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    if (v.size() < 2 || v.front() != u'"' || v.back() != u'"') {
        *value = v;
        return true;
    }
    QString out;
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        if (v[i] == u'\\' && i + 1 < v.size() - 1) {
            const QChar next = v[++i];
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            out += v[i];
        }
    }
    *value = out;
    return true;
}

// A line break in a value would start a new key or section, so a value with one is quoted and its
// breaks (and backslashes) escaped; every other value is written as it is.
QByteArray encodeValue(const QString& value) {
    const bool hasBreak = value.contains(u'\n') || value.contains(u'\r');
    const bool needsQuotes =
        hasBreak ||
        (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace() ||
                              (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')));
    if (!needsQuotes)
        return value.toUtf8();
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return '"' + escaped.toUtf8() + '"';
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      m_message(QStringLiteral("Unable to write to %1").arg(path)) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    QByteArray eol;
    const QList<QByteArray> lines = splitLines(readAll(m_path), &eol);
    bool inSection = false;
    for (const QByteArray& line : lines) {
        const QString sec = sectionName(line);
        if (!sec.isNull()) {
            inSection = sameName(sec, section);
            continue;
        }
        QString k, v;
        if (inSection && splitKeyValue(line, &k, &v) && sameName(k, key))
            return v;
    }
    return def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) const {
    const QFileInfo info(m_path);
    const bool existed = info.exists();
    // A read-only file (no write permission for anyone, or none for us) refuses the write, even
    // where its folder would let us replace it and even for the superuser.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (existed && (!info.isWritable() || !(QFile::permissions(m_path) & writeBits)))
        throw IniWriteError(m_path);

    QByteArray eol;
    QList<QByteArray> lines = splitLines(readAll(m_path), &eol);
    const QByteArray newLine = key.toUtf8() + '=' + encodeValue(value);

    qsizetype sectionStart = -1;  // index of the matching header
    qsizetype lastInSection = -1; // last non-blank line of that section
    bool replaced = false;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        const QString sec = sectionName(lines[i]);
        if (!sec.isNull()) {
            if (inSection)
                break; // the matching section has ended without the key
            inSection = sameName(sec, section);
            if (inSection)
                sectionStart = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitKeyValue(lines[i], &k, &v) && sameName(k, key)) {
            lines[i] = k.toUtf8() + '=' + encodeValue(value); // keep the key's spelling in the file
            replaced = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            lastInSection = i;
        }
    }
    if (!replaced) {
        if (sectionStart >= 0) {
            lines.insert(lastInSection + 1, newLine);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append('[' + section.toUtf8() + ']');
            lines.append(newLine);
        }
    }

    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + eol;

    // The file holds the server password: readable by its owner only, whatever it was before.
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    QSaveFile f(m_path);
    f.setDirectWriteFallback(true); // a writable file in a read-only folder is still written
    if (!f.open(QIODevice::WriteOnly))
        throw IniWriteError(m_path);
    f.setPermissions(perms);
    if (f.write(out) != out.size() || !f.commit())
        throw IniWriteError(m_path);
}
