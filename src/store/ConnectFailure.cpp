/*
 * Sorts failed connection attempts into reasons and builds the operator's Chinese message.
 * classify checks the server's SQLSTATE first, then needsPassword, then the client library's
 * English phrases in a fixed order, so the earliest matching list wins. sqlStateIn and
 * plainServerText share one compiled pattern over the verbose text. The first yields the code to
 * pass to classify. The second yields the detail line that report appends under explanation's
 * sentence.
 */
#include "ConnectFailure.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "…failed: FATAL:  3D000: database …": the error code stands between colons after the
// severity word (which may be translated; the code never is). Every code has a digit,
// which tells it from a severity word of five capitals.
const QRegularExpression &errorCode()
{
    static const QRegularExpression code(QStringLiteral(":\\s+((?=[A-Z0-9]{0,4}[0-9])[A-Z0-9]{5}):\\s"));
    return code;
}

// A case-insensitive substring test: true as soon as any part occurs; an empty list gives false.
bool mentions(const QString &message, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (message.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Order decides overlapping texts: with an empty sqlState, "could not connect: timeout expired" is
// Timeout, not Unreachable, because the time-out phrases are tried first.
ConnectFailure::Reason ConnectFailure::classify(const QString &sqlState, const QString &message, bool needsPassword)
{
    // The server's code first: it does not depend on the server's language.
    if (sqlState == QLatin1String("3D000"))
        return Reason::NoDatabase;
    if (sqlState == QLatin1String("28P01"))
        return Reason::Login;
    if (sqlState == QLatin1String("28000")) {
        // No pg_hba.conf line lets this user in unencrypted: the office's server wants TLS.
        if (mentions(message, {"no encryption", "SSL off"}))
            return Reason::TlsRequired;
        return Reason::Login;
    }
    if (sqlState == QLatin1String("57P03") || sqlState == QLatin1String("53300") || sqlState == QLatin1String("57P01"))
        return Reason::ServerBusy;
    // Comes after the codes but before any text check, so a missing password counts as Login
    // whatever the message says.
    if (needsPassword)
        return Reason::Login;
    // The client library's own failures carry no code.
    if (mentions(message, {"timeout expired", "timed out"}))
        return Reason::Timeout;
    if (mentions(message, {"SSL was required", "server does not support SSL", "SSL SYSCALL", "SSL error",
                           "certificate"}))
        return Reason::TlsRequired;
    if (mentions(message, {"could not connect", "Connection refused", "could not translate host name",
                           "Name or service not known", "No route to host", "Network is unreachable",
                           "No such file or directory", "server closed the connection unexpectedly"}))
        return Reason::Unreachable;
    if (mentions(message, {"password authentication failed", "no password supplied", "role \""}))
        return Reason::Login;
    // Both phrases must appear, so a "does not exist" about something other than a quoted database
    // name falls through to Other.
    if (mentions(message, {"database \""}) && mentions(message, {"does not exist"}))
        return Reason::NoDatabase;
    return Reason::Other;
}

QString ConnectFailure::explanation(Reason reason)
{
    // Other breaks out of the switch to the generic refusal sentence below.
    switch (reason) {
    case Reason::Unreachable:
        return QStringLiteral("连接不到数据库服务器。请检查服务器名和端口是否正确、服务器是否已开机并启动了数据库服务、网络是否畅通。");
    case Reason::NoDatabase:
        return QStringLiteral("服务器上没有这个数据库。请检查数据库名称。");
    case Reason::Login:
        return QStringLiteral("用户名或密码不对。请检查用户名,以及本机 ~/.pgpass 中为这个服务器保存的密码。");
    case Reason::TlsRequired:
        return QStringLiteral("服务器要求加密连接(TLS),或者不支持所要求的加密连接。请与服务器管理员联系。");
    case Reason::Timeout:
        return QStringLiteral("连接数据库服务器超时。服务器没有在规定时间内应答,请检查网络,稍后再试。");
    case Reason::ServerBusy:
        return QStringLiteral("数据库服务器暂时不能接受连接(正在启动、关闭,或连接数已满)。请稍后再试。");
    case Reason::Other:
        break;
    }
    return QStringLiteral("数据库服务器拒绝了连接。");
}

QString ConnectFailure::report(const QString &shownLocation, Reason reason, const QString &serverText)
{
    // Blank server text adds no detail line, so the report is then a single line.
    QString text = QStringLiteral("无法连接数据库服务器 %1: %2").arg(shownLocation, explanation(reason));
    if (!serverText.trimmed().isEmpty())
        text += QStringLiteral("\n服务器的回答: ") + serverText.trimmed();
    return text;
}

QString ConnectFailure::sqlStateIn(const QString &verboseMessage)
{
    const QRegularExpressionMatch match = errorCode().match(verboseMessage);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString ConnectFailure::plainServerText(const QString &verboseMessage)
{
    QString text = verboseMessage;
    const QRegularExpressionMatch match = errorCode().match(text);
    // "FATAL:  28P01: password" becomes "FATAL:  password", which keeps the severity word.
    if (match.hasMatch())
        text.remove(match.capturedStart(1), match.capturedLength(1) + 2); // the code, its colon and a blank
    QStringList lines;
    // Blank lines and the source-location lines are dropped, and the rest are joined with spaces
    // into one line.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("LOCATION:")))
            continue;
        lines.append(trimmed);
    }
    return lines.join(QLatin1Char(' '));
}
