/*
 * Shows a SalesSummary as three bar charts in a grid: monthly amounts across the top, top
 * customers and top goods side by side below. setSummary builds fresh charts and swaps them into
 * the views, deleting the previous ones. The constructor does this once with an empty summary, so
 * every view holds a chart from the start. picture paints the three views into one white image in
 * the same arrangement, for printing or saving.
 */
#include "SalesChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

namespace {

// Builds a new chart that the caller hands to a view; months are drawn as vertical bars, customers
// and goods as horizontal ones.
QChart *barChart(const QString &title, const SalesSummary::Amounts &amounts, bool horizontal)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *set = new QBarSet(QStringLiteral("金额"));
    QStringList labels;
    // Horizontal bars are drawn bottom up: the largest goes last so it stands on top.
    SalesSummary::Amounts ordered = amounts;
    if (horizontal)
        std::reverse(ordered.begin(), ordered.end());
    for (const auto &[label, amount] : std::as_const(ordered)) {
        // An empty name still gets a visible placeholder category, so its bar is not left
        // unlabelled.
        labels.append(label.isEmpty() ? QStringLiteral("(空)") : label);
        *set << amount;
    }
    set->setLabelColor(Qt::black);
    QAbstractBarSeries *series = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->append(set);
    // Value labels are shown only up to 12 bars: a year of months shows them, 13 bars do not.
    series->setLabelsVisible(amounts.size() <= 12);
    series->setLabelsFormat(QStringLiteral("@value"));
    // Each value stands beyond the end of its bar, never on it.
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setMin(0);
    chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
    // Room past the longest bar for its value.
    double largest = 0;
    // The maximum is 15% above the largest amount, so 2000 gives 2300 before the axis rounds it;
    // with no positive amount the maximum is left to the axis.
    for (const auto &entry : amounts)
        largest = std::max(largest, entry.second);
    if (largest > 0)
        values->setMax(largest * 1.15);
    // Nice numbers may widen the range further to round tick values.
    values->applyNiceNumbers();
    // An empty summary still gets all three charts, with its title marked as having no data.
    if (amounts.isEmpty())
        chart->setTitle(title + QStringLiteral("（无数据）"));
    return chart;
}

QChartView *chartView(const QString &name, QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    // The minimum size keeps each chart readable when the window is made small.
    view->setMinimumSize(280, 220);
    return view;
}

} // namespace

SalesChart::SalesChart(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_months = chartView(QStringLiteral("Chart_Months"), this);
    m_customers = chartView(QStringLiteral("Chart_Customers"), this);
    m_goods = chartView(QStringLiteral("Chart_Goods"), this);
    // The month chart spans both columns of the top row.
    grid->addWidget(m_months, 0, 0, 1, 2);
    grid->addWidget(m_customers, 1, 0);
    grid->addWidget(m_goods, 1, 1);
    setSummary(SalesSummary{});
}

void SalesChart::setSummary(const SalesSummary &summary)
{
    m_summary = summary;
    // QChartView::setChart releases the previous chart without deleting it, so the old chart is
    // deleted here once the new one is shown.
    const auto replace = [](QChartView *view, QChart *chart) {
        QChart *old = view->chart();
        view->setChart(chart);
        delete old;
    };
    replace(m_months, barChart(QStringLiteral("每月销售金额"), summary.months, false));
    replace(m_customers, barChart(QStringLiteral("销售金额前十位客户"), summary.customers, true));
    replace(m_goods, barChart(QStringLiteral("销售金额前十位商品"), summary.goods, true));
}

QImage SalesChart::picture(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Integer halving gives any odd pixel to the bottom row: a height of 1001 makes rows of 500
    // and 501.
    const int half = size.height() / 2;
    m_months->render(&painter, QRectF(0, 0, size.width(), half));
    // The customer chart takes the left half of the bottom row and the goods chart the right half.
    m_customers->render(&painter, QRectF(0, half, size.width() / 2.0, size.height() - half));
    m_goods->render(&painter, QRectF(size.width() / 2.0, half, size.width() / 2.0, size.height() - half));
    return image;
}
