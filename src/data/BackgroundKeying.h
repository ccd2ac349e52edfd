#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <memory>

class Connection;

// Makes the search keys an import left owing (SearchKeys::catchUp) on a connection of its
// own in a worker thread, so that the clerk's import ends when its rows are stored and the
// window stays free while their pinyin and duplicate keys are made. What is not made when
// the program ends or moves to another database stays written down in the database and is
// made at its next opening or by the next duplicate check.
class BackgroundKeying : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundKeying(QObject *parent = nullptr);
    ~BackgroundKeying() override; // stop()

    // Starts making what `database` owes; while a run is under way, one more follows it
    // (the keys of an import that ended meanwhile).
    void start(const QString &database);
    // Interrupts the run under way and waits for its end; its range rolls back and stays owed.
    void stop();
    bool isRunning() const { return m_underWay; }
    // Waits for the run under way and for the one asked for meanwhile.
    void waitForFinished();

signals:
    // A run began (the keys of rows just imported are being made).
    void started();
    // A run ended: the rows keyed, or -1 when it failed (the keys stay owed).
    void finished(qint64 keyed);

private:
    void ended();

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QFutureWatcher<qint64> m_watcher;
    bool m_underWay = false; // until its end is handled, by the watcher's signal or a wait
    QString m_again; // the database to run for once more, after the run under way
};
