/*
 * Reads a plain SQL file line by line through a small state machine: code, plain quoted text, E''
 * text with backslash escapes, quoted identifiers, dollar-quoted text and nested block comments.
 * Only code outside quotes and comments is gathered into the statement text, which is checked at
 * each semicolon for a database statement or a COPY FROM stdin. The data lines of such a COPY are
 * skipped up to the line "\.". Encoding and quoting settings are checked on each raw line before
 * it is lexed.
 */
#include "PlainScript.h"

#include <QFile>
#include <QRegularExpression>

namespace PlainScript {

namespace {

// Tells an E prefix or a dollar sign that starts a token from one inside a word.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QString reachBeyondDatabase(const QString& file) {
    QFile f(file);
    // A file that cannot be opened gives the same empty result as a script with nothing found.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    using RE = QRegularExpression;
    static const RE databaseStatement(QStringLiteral("\\b(CREATE|ALTER|DROP)\\s+DATABASE\\b"),
                                      RE::CaseInsensitiveOption);
    static const RE copyFromStdin(QStringLiteral("^\\s*COPY\\b.*\\bFROM\\s+stdin\\b"),
                                  RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    // psql reads backslashes in quotes by these two settings; pg_dump writes UTF8 and on.
    static const RE quoteSetting(QStringLiteral("standard_conforming_strings|client_encoding"),
                                 RE::CaseInsensitiveOption);
    // Only these exact forms pass; for example "SET client_encoding = 'LATIN1';" matches the
    // setting names but not this, so that line is returned.
    static const RE usualSetting(
        QStringLiteral(
            "^\\s*SET\\s+(standard_conforming_strings\\s*=\\s*on|client_encoding\\s*=\\s*'UTF8')\\s*;\\s*$"),
        RE::CaseInsensitiveOption);
    // Matches $$ or $name$; the whole match, both dollars included, is the tag that closes the
    // quote.
    static const RE dollarTag(QStringLiteral("\\$([A-Za-z_][A-Za-z_0-9]*)?\\$"));

    enum class In { Code, Quote, EscapeQuote, Identifier, Dollar, Comment } in = In::Code;
    QString tag;       // the dollar quote's closing tag
    int depth = 0;     // block comments nest
    QString statement; // the statement's code so far, without its quoted texts and comments
    bool inCopy = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        if (inCopy) {
            // Stays in the COPY data until a line that is only "\."; the line after it is read as
            // code again.
            inCopy = line.trimmed() != QLatin1String("\\.");
            continue;
        }
        // Tested on the raw line, so the setting names are caught even inside a comment or quoted
        // text.
        if (quoteSetting.match(line).hasMatch() && !usualSetting.match(line).hasMatch())
            return line.trimmed().left(200);
        // pg_dump's plain output of current releases fences itself with \restrict ... \unrestrict.
        if (in == In::Code && statement.trimmed().isEmpty() &&
            (line.startsWith(QLatin1String("\\restrict ")) ||
             line.startsWith(QLatin1String("\\unrestrict "))))
            continue;
        // Stops once a COPY begins, so anything after its semicolon on the same line is not read
        // as code.
        for (qsizetype i = 0; i < line.size() && !inCopy; ++i) {
            const QChar c = line.at(i);
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            switch (in) {
            case In::Code:
                if (c == u'\'') {
                    // The E counts only when it stands alone: in "x = E'a\'b'" it opens escaped
                    // text, in "DATE'2020'" the T before it makes it a plain quote.
                    const bool escapes = i > 0 && (line.at(i - 1) == u'E' || line.at(i - 1) == u'e') &&
                                         (i < 2 || !isWordChar(line.at(i - 2)));
                    in = escapes ? In::EscapeQuote : In::Quote;
                    // A space in place of the quoted text keeps the words on each side apart.
                    statement += u' ';
                } else if (c == u'"') {
                    in = In::Identifier;
                    statement += u' ';
                } else if (c == u'-' && next == u'-') {
                    i = line.size();
                    // A line comment ends the line; the newline keeps the next line's first word
                    // apart.
                    statement += u'\n';
                } else if (c == u'/' && next == u'*') {
                    in = In::Comment;
                    depth = 1;
                    ++i;
                    statement += u' ';
                } else if (c == u'\\') {
                    // A backslash outside quotes is a psql command, reported as its whole line.
                    return line.trimmed().left(200);
                } else if (c == u';') {
                    if (databaseStatement.match(statement).hasMatch())
                        return statement.simplified().left(200);
                    // The rows of a COPY block start on the next line.
                    inCopy = copyFromStdin.match(statement).hasMatch();
                    statement.clear();
                } else if (const QRegularExpressionMatch m =
                               c == u'$' && (i == 0 || !isWordChar(line.at(i - 1)))
                                   ? dollarTag.match(line, i, RE::NormalMatch, RE::AnchorAtOffsetMatchOption)
                                   : QRegularExpressionMatch();
                           m.hasMatch()) {
                    in = In::Dollar;
                    tag = m.captured(0);
                    // Moves past the opening tag: for "$body$" the size is 6, so i grows by 5 and
                    // the loop's increment passes the last dollar.
                    i += tag.size() - 1;
                    statement += u' ';
                } else {
                    statement += c;
                }
                break;
            case In::Quote: // a doubled quote leaves the text and enters it again
                if (c == u'\'')
                    in = In::Code;
                break;
            case In::EscapeQuote:
                // A backslash takes the next character with it, so \' stays inside the text.
                if (c == u'\\')
                    ++i;
                else if (c == u'\'')
                    in = In::Code;
                break;
            case In::Identifier:
                if (c == u'"')
                    in = In::Code;
                break;
            case In::Dollar:
                // The text ends at the first occurrence of the same tag; any other tag inside is
                // text.
                if (QStringView(line).mid(i).startsWith(tag)) {
                    in = In::Code;
                    i += tag.size() - 1;
                }
                break;
            case In::Comment:
                if (c == u'/' && next == u'*') {
                    ++depth;
                    ++i;
                } else if (c == u'*' && next == u'/') {
                    ++i;
                    if (--depth == 0)
                        in = In::Code;
                }
                break;
            }
        }
    }
    // psql runs a last statement that has no semicolon as well.
    return databaseStatement.match(statement).hasMatch() ? statement.simplified().left(200) : QString();
}

} // namespace PlainScript
