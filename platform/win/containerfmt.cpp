// Dates and times of details columns in the user's country format. The
// one place that decides it: today the process locale's short formats.
#include "win/containerimpl.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace pm::win::cnr {

namespace {

const QLocale &Country()
{
    static const QLocale locale = QLocale::system();
    return locale;
}

} // namespace

QString CountryDate(const CDATE &date)
{
    // Years below 1900 count from 1900 (a file date's year 94 is 1994,
    // 103 is 2003).
    int year = date.year < 1900 ? date.year + 1900 : date.year;
    QDate d(year, date.month, date.day);
    if (!d.isValid())
        return QString();
    return Country().toString(d, QLocale::ShortFormat);
}

QString CountryTime(const CTIME &time)
{
    // The locale's long time format without its time zone: the short one
    // drops the seconds, which files keep.
    static const QString format = [] {
        QString f = Country().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])")));
        return f.trimmed();
    }();
    QTime t(time.hours, time.minutes, time.seconds);
    if (!t.isValid())
        return QString();
    return Country().toString(t, format);
}

} // namespace pm::win::cnr
