#pragma once

#include <QStringList>

// The data tools for schedules and scripts, each on the default database beside the
// executable or the one given with --db:
//   kehu-cli backup FOLDER [--keep N]            a consistent copy, Custom_bakyyyy-MM-dd.mdb;
//                                                with --keep the copy is checked as a restore
//                                                checks it, and only then are the backups
//                                                beyond the newest N removed
//   kehu-cli restore FILE                        checks FILE, keeps the replaced database as
//                                                a dated safety copy, then replaces it
//   kehu-cli import FILE [--mapping default|saved] [--no-add-date]
//                                                customers from a spreadsheet (.xlsx .ods .xls .csv);
//                                                default maps columns by their titles as the import
//                                                window proposes (CustomerImport::proposedTitles),
//                                                saved uses the mapping stored last; the date added
//                                                is today where no column gives it, unless
//                                                --no-add-date; the operator stays empty
//   kehu-cli export "STATEMENT" OUT.xlsx         the rows of a select as a workbook
//   kehu-cli compact                             compacts the database file
//   kehu-cli rekey                               gives the database file a key of its own:
//                                                asked twice on a terminal, else one line of
//                                                standard input; empty: the default key
// A file under a key of its own is opened with KEHU_DB_KEY or the key kept in the
// desktop's keyring; a backup under another key has its key asked for as rekey asks.
// Each returns the exit status: 0 done, 1 refused or failed (the reason on stderr, the
// database as it was), 2 wrong arguments.

// True when args[0] names one of the commands above.
bool isDataCommand(const QStringList &args);
int dataCommand(const QStringList &args, const QString &database);
