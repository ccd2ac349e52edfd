// Pinyin search keys for a million company names, as the program writes them when it first
// opens a database whose names have none: the time per name, and the ratios against two
// baselines measured in the same run on the same names: QString::toLower (which only scans
// a Chinese name and hands back the same string) and a deep copy of each name.
#include "BenchData.h"
#include "text/Pinyin.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>

namespace {

// Characters common in company names, polyphones (长 重 行 厦 乐 银行) among them.
const QString Common = QStringLiteral(
    "北京上海广州深圳杭州南京成都武汉西安重庆天津苏州青岛厦门长沙郑州沈阳大连济南合肥"
    "华信东方宏达新世纪金桥博远恒通瑞丰中天鼎盛宇盛联创汇海纳永泰佳和腾飞明德嘉禾兴隆"
    "安康乐福源昌泰盛利发展银行建设工商农业商贸易电子机械物流建材医药食品服装信息技术"
    "网络软件数码智能环保能源化工纺织印刷广告文化传媒教育咨询管理投资置业房地产");
const QStringList Suffixes = {"有限公司", "股份有限公司", "集团有限公司", "实业有限公司", "科技有限公司", "商行"};

QStringList companyNames(int count)
{
    QRandomGenerator rng(20261213);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name;
        const int length = 4 + int(rng.bounded(7));
        for (int c = 0; c < length; ++c)
            name += Common.at(int(rng.bounded(Common.size())));
        if (i % 10 == 0)
            name += QStringLiteral("（%1）").arg(rng.bounded(100));
        name += Suffixes.at(int(rng.bounded(Suffixes.size())));
        names += name;
    }
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 1000000, repeat = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--names"))
            count = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--repeat"))
            repeat = args.at(i + 1).toInt();
    }

    const QStringList names = companyNames(count);
    qsizetype characters = 0;
    for (const QString &name : names)
        characters += name.size();

    // The sums keep the compiler from dropping the work.
    qsizetype lowerSum = 0, copySum = 0, keySum = 0;
    const double lowerMs = BenchData::medianMs(repeat, [&] {
        for (const QString &name : names)
            lowerSum += name.toLower().size();
    });
    const double copyMs = BenchData::medianMs(repeat, [&] {
        for (const QString &name : names)
            copySum += QString(name.constData(), name.size()).size();
    });
    const double keyMs = BenchData::medianMs(repeat, [&] {
        for (const QString &name : names)
            keySum += Pinyin::searchKey(name).size();
    });

    std::printf("pinyin search keys: %d company names of %.1f characters on average, median of %d runs\n", count,
                double(characters) / count, repeat);
    std::printf("  QString::toLower    %8.1f ms  %6.3f µs per name\n", lowerMs, lowerMs * 1000 / count);
    std::printf("  deep copy           %8.1f ms  %6.3f µs per name\n", copyMs, copyMs * 1000 / count);
    std::printf("  Pinyin::searchKey   %8.1f ms  %6.3f µs per name (key %.1f characters on average)\n", keyMs,
                keyMs * 1000 / count, double(keySum) / count / repeat);
    std::printf("  time ratio searchKey/toLower: %.1f, searchKey/copy: %.1f\n", keyMs / lowerMs, keyMs / copyMs);
    return lowerSum + copySum > 0 ? 0 : 1;
}
