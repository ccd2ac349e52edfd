#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRectF>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace Report {
class PageSource;
enum class TextFormat;
}

// The print preview of a report or a printed grid: page navigation, zoom (whole page,
// page width, true size and more; opens at the page's width or the zoom chosen last), printing through the system's print dialog and export
// to PDF and PNG. Only the page on screen is drawn, so the first page of a long report
// shows at once.
class TFrm_Preview : public QDialog
{
    Q_OBJECT
public:
    enum class Zoom { FitPage, FitWidth, Percent };

    TFrm_Preview(std::shared_ptr<const Report::PageSource> source, QWidget *parent = nullptr);
    ~TFrm_Preview() override;

    const Report::PageSource &source() const { return *m_source; }
    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(Zoom zoom, int percent = 100);
    // Screen dots per inch the page is drawn at now.
    double pageDpi() const;
    // How many pages were drawn for the screen so far (pages are drawn as they are shown).
    int pagesDrawn() const { return m_pagesDrawn; }

    // Prints the pages fromPage..toPage (1-based, 0: all) on a printer that is set up.
    static void printPages(const Report::PageSource &source, QPrinter &printer);
    // A printer set up for the source: paper size and orientation, origin at the paper's corner.
    static void preparePrinter(const Report::PageSource &source, QPrinter &printer);

    void print();
    void exportPdf();
    void exportPng();
    // Finds a text on every page; the number of places. findNext() moves to the next place
    // of the text in the find box, marking it.
    int find(const QString &text);
    void findNext();
    int currentFind() const { return m_hit; }
    // The pages' texts as RTF, CSV, HTML or plain text, to a file the operator chooses.
    void exportTexts(Report::TextFormat format);
    // The laid-out pages into a file of their own (.kprp), and such a file shown again in a
    // preview of its own, without the database.
    void savePrepared();
    static bool openPrepared(QWidget *parent);
    void showHelp();

    // One step of the zoom list up (1) or down (-1) from the zoom shown: Ctrl+plus/minus,
    // Ctrl with the wheel.
    void zoomStep(int direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class PageView;
    void zoomChosen(int index);
    // Says where an export went, or why it failed.
    void reportExport(bool done, const QString &path, const QString &error);
    // The zoom last chosen in a preview of this run (the list's text), kept for the next.
    static QString &rememberedZoom();
    void refresh();

    std::shared_ptr<const Report::PageSource> m_source;
    int m_page = 0;
    Zoom m_zoom = Zoom::FitWidth;
    int m_percent = 100;
    int m_pagesDrawn = 0;

    QPushButton *Btn_First, *Btn_Prior, *Btn_Next, *Btn_Last, *Btn_Print, *Btn_Pdf, *Btn_Png, *Btn_Close;
    QPushButton *Btn_Save, *Btn_Open, *Btn_Help, *Btn_Find;
    QLineEdit *Edit_Find;
    QLabel *Label_Found;
    QList<std::pair<int, QRectF>> m_hits; // page and place (mm) of every place found
    int m_hit = -1;
    QString m_searched;
    QSpinBox *Edit_Page;
    QLabel *Label_Count;
    QComboBox *Combo_Zoom;
    QScrollArea *ScrollBox;
    PageView *m_view;
};
