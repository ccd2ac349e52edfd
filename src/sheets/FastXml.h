#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>

namespace SheetReading {

// The sheet and shared-text parts of an .xlsx are large and always written the same plain
// way; they are scanned byte by byte here, many times faster than a general XML reader,
// a piece of whole elements at a time. Parts that use a namespace prefix, a document type
// or CDATA go through QXmlStreamReader.
class FastXml
{
public:
    explicit FastXml(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    // Moves to the next element tag; false at the end.
    bool next()
    {
        for (;;) {
            const char *open = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            if (!open)
                return false;
            const char *p = open + 1;
            if (p < m_end && (*p == '?' || *p == '!')) {
                const char *close = *p == '!' && m_end - p > 3 && p[1] == '-' && p[2] == '-'
                                        ? find(p, "-->") : static_cast<const char *>(std::memchr(p, '>', size_t(m_end - p)));
                if (!close)
                    return fail();
                m_p = close + 1;
                continue;
            }
            m_closing = p < m_end && *p == '/';
            if (m_closing)
                ++p;
            const char *name = p;
            while (p < m_end && *p != '>' && *p != '/' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                ++p;
            m_tag = QByteArrayView(name, p - name);
            m_attributes = p;
            // The tag ends at the first '>' outside a quoted value.
            char quote = 0;
            while (p < m_end && (quote || *p != '>')) {
                if (quote ? *p == quote : (*p == '"' || *p == '\''))
                    quote = quote ? 0 : *p;
                ++p;
            }
            if (p >= m_end)
                return fail();
            m_selfClosing = p[-1] == '/';
            m_attributesEnd = p;
            m_p = p + 1;
            return true;
        }
    }
    QByteArrayView tag() const { return m_tag; }
    bool closing() const { return m_closing; }
    bool selfClosing() const { return m_selfClosing; }
    bool ok() const { return m_ok; }

    // An attribute of the current tag, decoded; empty when it is missing.
    QString attribute(const char *name) const
    {
        const QByteArrayView raw = rawAttribute(name);
        return raw.contains('&') ? decode(raw.begin(), raw.end()) : QString::fromUtf8(raw);
    }

    // An attribute as it stands in the file, character references and all: for the
    // attributes of a cell (its reference, type and style), which never hold any.
    QByteArrayView rawAttribute(const char *name) const
    {
        const qsizetype length = qsizetype(std::strlen(name));
        const char *p = m_attributes;
        while (p < m_attributesEnd) {
            while (p < m_attributesEnd && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '/'))
                ++p;
            const char *key = p;
            while (p < m_attributesEnd && *p != '=' && *p != ' ')
                ++p;
            const QByteArrayView found(key, p - key);
            while (p < m_attributesEnd && (*p == '=' || *p == ' '))
                ++p;
            if (p >= m_attributesEnd || (*p != '"' && *p != '\''))
                return {};
            const char quote = *p++;
            const char *valueStart = p;
            while (p < m_attributesEnd && *p != quote)
                ++p;
            if (found.size() == length && std::memcmp(found.data(), name, size_t(length)) == 0)
                return QByteArrayView(valueStart, p - valueStart);
            ++p;
        }
        return {};
    }

    // The text up to the closing tag of the current element (which has no children).
    QString textUntilClose(const char *name)
    {
        const char *start = m_p;
        const char *close = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
        if (!close) {
            fail();
            return {};
        }
        m_p = close;
        QString text = decode(start, close);
        if (!next() || !m_closing || m_tag != QByteArrayView(name))
            fail();
        return text;
    }

    // The text of an <si> or <is> element: its <t> elements, phonetic runs left out.
    QString stringItem(const char *name)
    {
        QString text;
        int phonetic = 0;
        while (next()) {
            if (m_tag == QByteArrayView(name) && m_closing)
                return text;
            if (m_tag == "rPh" && !m_selfClosing)
                phonetic += m_closing ? -1 : 1;
            else if (m_tag == "t" && !m_closing && !m_selfClosing && phonetic == 0)
                text += textUntilClose("t");
        }
        fail();
        return text;
    }

private:
    bool fail()
    {
        m_ok = false;
        m_p = m_end;
        return false;
    }
    const char *find(const char *from, const char *what) const
    {
        const QByteArrayView rest(from, m_end - from);
        const qsizetype at = rest.indexOf(QByteArrayView(what));
        return at < 0 ? nullptr : from + at + std::strlen(what) - 1;
    }
    static QString decode(const char *begin, const char *end)
    {
        const char *amp = static_cast<const char *>(std::memchr(begin, '&', size_t(end - begin)));
        if (!amp)
            return QString::fromUtf8(begin, end - begin);
        QByteArray out;
        out.reserve(end - begin);
        for (const char *p = begin; p < end; ++p) {
            if (*p != '&') {
                out.append(*p);
                continue;
            }
            const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(end - p)));
            if (!semi || semi - p > 12) {
                out.append(*p);
                continue;
            }
            const QByteArrayView entity(p + 1, semi - p - 1);
            if (entity == "amp")
                out.append('&');
            else if (entity == "lt")
                out.append('<');
            else if (entity == "gt")
                out.append('>');
            else if (entity == "quot")
                out.append('"');
            else if (entity == "apos")
                out.append('\'');
            else if (entity.startsWith("#")) {
                bool ok = false;
                const uint code = entity.startsWith("#x") || entity.startsWith("#X")
                                      ? QByteArray(entity.sliced(2).data(), entity.size() - 2).toUInt(&ok, 16)
                                      : QByteArray(entity.sliced(1).data(), entity.size() - 1).toUInt(&ok, 10);
                if (!ok || code > 0x10FFFF) {
                    out.append(p, semi - p + 1);
                } else {
                    const char32_t c = char32_t(code);
                    out.append(QString::fromUcs4(&c, 1).toUtf8());
                }
            } else {
                out.append(p, semi - p + 1);
            }
            p = semi;
        }
        return QString::fromUtf8(out);
    }

    const char *m_p;
    const char *m_end;
    QByteArrayView m_tag;
    const char *m_attributes = nullptr;
    const char *m_attributesEnd = nullptr;
    bool m_closing = false;
    bool m_selfClosing = false;
    bool m_ok = true;
};

} // namespace SheetReading
