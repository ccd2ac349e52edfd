/*
 * Turns a named report template and the caller's datasets into laid-out pages, and shows them in a
 * modal preview. prepare looks the template up in the session's company and loads its document. It
 * then gathers the value sources into one DatasetValues: the rows, the company information as
 * Info, each named dataset and, when asked, the contact-name callback. It hands the document and
 * those values to a ReportRenderer. Prepared owns both objects, and its PageSource methods forward
 * to the renderer. Both preview overloads go through prepare and report a failure in a message
 * box.
 */
#include "ReportPrint.h"

#include "TFrm_Preview.h"
#include "report/ReportRenderer.h"
#include "report/ReportValues.h"
#include "store/Dataset.h"
#include "store/ProgramDir.h"
#include "ui/Messages.h"

namespace ReportPrint {

// Takes ownership of both objects. The header declares m_values before m_renderer, so the renderer
// is destroyed first and never outlives the values it reads through its raw pointer.
Prepared::Prepared(std::unique_ptr<Report::DatasetValues> values, std::unique_ptr<Report::ReportRenderer> renderer)
    : m_values(std::move(values)), m_renderer(std::move(renderer))
{
}

Prepared::~Prepared() = default;
int Prepared::pageCount() const { return m_renderer->pageCount(); }
QSizeF Prepared::pageSize() const { return m_renderer->pageSize(); }
QString Prepared::documentTitle() const { return m_renderer->documentTitle(); }
void Prepared::paintPage(QPainter &painter, int page) const { m_renderer->paintPage(painter, page); }

QList<Report::PageText> Prepared::pageTexts(int page) const
{
    return m_renderer->pageTexts(page);
}

std::shared_ptr<Prepared> prepare(Session *session, const Request &request, QString *error)
{
    // An unknown name stops here, and the message names the report that was asked for.
    ReportTemplate *report = session->company().report(request.reportName);
    if (!report) {
        if (error)
            *error = QStringLiteral("没有名为“%1”的报表。").arg(request.reportName);
        return {};
    }
    // On failure, document() has already written its reason to error, so this branch only returns.
    auto document = report->document(error);
    if (!document)
        return {};
    auto values = std::make_unique<Report::DatasetValues>(request.rows);
    // Info is registered before the caller's named datasets and always reads the company's own
    // information.
    values->addDataset(QStringLiteral("Info"), session->company().info());
    for (auto it = request.named.cbegin(); it != request.named.cend(); ++it)
        values->addDataset(it.key(), it.value());
    // The report's callback: the contact name of the printed row.
    if (request.contact.fillContact && request.rows)
        ReportContact::provide(*values, request.contact, *request.rows, report->contactVariable());
    // The loaded document is moved out of its holder. The values are passed as a raw pointer,
    // while ownership stays with the unique_ptr that goes into Prepared.
    auto renderer = std::make_unique<Report::ReportRenderer>(std::move(*document), values.get(), ProgramDir::deliveredPath());
    for (auto it = request.objectTexts.cbegin(); it != request.objectTexts.cend(); ++it)
        renderer->setObjectText(it.key(), it.value());
    // 0 keeps the starting label the template was designed with.
    if (request.firstLabel > 0)
        renderer->setFirstLabel(request.firstLabel);
    return std::make_shared<Prepared>(std::move(values), std::move(renderer));
}

bool preview(QWidget *parent, Session *session, const Request &request)
{
    QString error;
    std::shared_ptr<Prepared> prepared = prepare(session, request, &error);
    if (!prepared) {
        Messages::box(parent, error, QStringLiteral("警告"), Msg::Icon::Information);
        return false;
    }
    // The window shares ownership of the prepared pages, so they stay alive for as long as it
    // draws them.
    TFrm_Preview preview(prepared, parent);
    preview.exec();
    return true;
}

bool preview(QWidget *parent, Session *session, const QString &reportName, Dataset *rows,
             const QHash<QString, Dataset *> &named, const QHash<QString, QString> &objectTexts)
{
    Request request;
    request.reportName = reportName;
    request.rows = rows;
    request.named = named;
    request.objectTexts = objectTexts;
    // The bill print never answers the contact-name variable.
    request.contact.fillContact = false;
    return preview(parent, session, request);
}

} // namespace ReportPrint
