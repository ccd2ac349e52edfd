/*
 * Reads a database key from standard input: on a terminal with echo switched off, asking twice
 * until both entries agree when a confirmation is wanted, and otherwise as one plain line. The
 * hidden read wraps the plain line reader between saving and restoring the terminal's settings, so
 * the terminal is left as it was found.
 */
#include "KeyInput.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace KeyInput {

namespace {

// One line of standard input without its line break; nothing at the end of the input.
std::optional<QByteArray> readLine()
{
    std::string line;
    int c = 0;
    // any records whether even a line break was read, so an empty line gives an empty key while
    // end of input at once gives nothing.
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (!any)
        return std::nullopt;
    // A line ending in CR LF loses the CR as well.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

// Reads a line from the terminal with echo off, restoring the terminal afterwards.
std::optional<QByteArray> readHidden(const QString &prompt)
{
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    termios saved {};
    // tcgetattr fails when standard input is not a terminal; then echo is left alone and nothing
    // needs restoring.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<QByteArray> line = readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    return line;
}

} // namespace

std::optional<QByteArray> ask(const QString &prompt, bool confirm)
{
    // Piped input gets no prompt and no confirmation.
    if (!::isatty(STDIN_FILENO))
        return readLine();
    for (;;) {
        std::optional<QByteArray> first = readHidden(prompt);
        if (!first || !confirm)
            return first;
        std::optional<QByteArray> second = readHidden(QStringLiteral("再输入一次: "));
        if (!second)
            return std::nullopt;
        if (*first == *second)
            return first;
        std::fprintf(stderr, "两次输入的密码不一致,请重新输入。\n");
    }
}

} // namespace KeyInput
