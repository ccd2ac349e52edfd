#pragma once

#include "sheets/CustomerImport.h"
#include "sheets/Spreadsheet.h"

#include <QDialog>
#include <memory>

class Dataset;
class Session;
namespace Ui { class TFrm_Import; }

// The mapping window of the customer import ("字段映射"): one row per importable column
// of the customers and contacts (T_Import, layout "import"), each naming the spreadsheet
// title that fills it, chosen from a pick list of the sheet's titles or typed; a changed
// row is stored as the grid leaves it. Two ticks fill in the operator and today's date
// where no column gives them. Start imports every data row of the sheet in one
// transaction; a cancel on the progress bar, a title the sheet lacks or any failure
// stores nothing and says why. After a success the customer list is read again and the
// window closes.
class TFrm_Import : public QDialog
{
    Q_OBJECT
public:
    // The sheet chosen by the import command, and what a reading of it found; its titles
    // are already in T_Temp. Without a summary the sheet is read for one here.
    TFrm_Import(Session *session, SheetSource sheet, CustomerImport::SheetSummary summary, QWidget *parent = nullptr);
    TFrm_Import(Session *session, const SheetSource &sheet, QWidget *parent = nullptr);
    ~TFrm_Import() override;

    // Start's work: returns true when the rows were stored.
    bool start();
    // Stores a title still being typed into the grid.
    bool commitPending();

    // The import command: asks for a file, reads it through once (titles, rows, columns
    // used), stores its titles with the proposed mapping (CustomerImport::proposedTitles)
    // and shows the mapping window. The rows are read again, as a stream, when they are
    // checked for duplicates and when they are stored.
    static void importCommand(Session *session);

public slots:
    void done(int result) override;

private:
    void showUnmapped();
    CustomerImport::FillIns fillIns() const;
    void showImportedCustomers();
    std::unique_ptr<Ui::TFrm_Import> ui;
    Session *m_session;
    SheetSource m_sheet;
    CustomerImport::SheetSummary m_summary;
    std::unique_ptr<Dataset> m_mapping;
    std::unique_ptr<Dataset> m_titles;
};
