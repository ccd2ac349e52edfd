#pragma once

#include <QString>

// Why a database server refused or could not be reached, told in Chinese to the operator.
// The server's (or the client library's) own text, usually English, follows only as a
// detail line, for whoever looks after the server.
namespace ConnectFailure {

enum class Reason {
    Unreachable,   // no server answers at that address and port, or the host is unknown
    NoDatabase,    // the server answers but has no database of that name
    Login,         // the user is unknown, or the password is wrong or missing
    TlsRequired,   // the server accepts only encrypted connections (or the client asked for one the server lacks)
    Timeout,       // no answer within the connection time-out
    ServerBusy,    // starting up, shutting down, or out of connection slots
    Other
};

// The reason behind a failed connection: sqlState is the server's error code when it sent
// one (may be empty), message the client library's text, needsPassword whether the server
// asked for a password that was not given.
Reason classify(const QString &sqlState, const QString &message, bool needsPassword);

// What the operator reads for a reason: one sentence in Chinese with what to check.
QString explanation(Reason reason);

// The whole report: the location, the explanation, then the server's own text on a line
// of its own.
QString report(const QString &shownLocation, Reason reason, const QString &serverText);

// The text the client library gives after asking for verbose errors carries the server's
// error code ("FATAL:  28P01: password ..."): the code, or "" when there is none.
QString sqlStateIn(const QString &verboseMessage);
// The same text as the operator's detail line: without the code and the source location.
QString plainServerText(const QString &verboseMessage);

} // namespace ConnectFailure
