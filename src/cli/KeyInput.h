#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Database keys as kehu-cli takes them: never from an argument, where every user of the
// machine could read them in the process list.
namespace KeyInput {

// Asks for a key: on a terminal without echo (twice when confirm, until both agree);
// otherwise one line of standard input. Nothing at the end of the input.
std::optional<QByteArray> ask(const QString &prompt, bool confirm);

} // namespace KeyInput
