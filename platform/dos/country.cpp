// DosQueryCtryInfo from the process locale.
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace {

// Reported whatever the locale's own character set is; a request for another non-zero code page is
// refused.
constexpr ULONG kUtf8CodePage = 1208;

// Owner of a copy of the process locale.
class LocaleCopy {
public:
    // The copy keeps the items steady if setlocale is called meanwhile. When duplocale fails,
    // locale_ is null and the readers below answer with "" or CHAR_MAX, which the callers treat as
    // not given.
    LocaleCopy() : locale_(duplocale(LC_GLOBAL_LOCALE)) {}
    ~LocaleCopy()
    {
        if (locale_)
            freelocale(locale_);
    }
    // A second owner would free the same locale_t twice.
    LocaleCopy(const LocaleCopy &) = delete;
    LocaleCopy &operator=(const LocaleCopy &) = delete;

    // The view points into the locale's own data, so it must not outlive this object.
    std::string_view Item(nl_item item) const
    {
        const char *value = locale_ ? nl_langinfo_l(item, locale_) : nullptr;
        return value ? value : "";
    }
    // A numeric item of LC_MONETARY: its first byte, which may be 0.
    int Number(nl_item item) const
    {
        const char *value = locale_ ? nl_langinfo_l(item, locale_) : nullptr;
        // Read as signed, a byte of 0xFF is -1 even where char is unsigned, so FillCurrency can
        // reject it as a digit count.
        return value ? static_cast<signed char>(value[0]) : CHAR_MAX;
    }

private:
    locale_t locale_;
};

bool IsCLocale(int category)
{
    // A null second argument only asks for the name. Each category is asked about separately,
    // since a process may mix, say, C times with German numbers.
    const char *name = setlocale(category, nullptr);
    if (!name)
        return true;
    std::string_view n(name);
    return n == "C" || n == "POSIX" || n.substr(0, 2) == "C.";
}

// One ASCII character standing for a locale's separator; fallback when the
// separator has no ASCII form.
char AsciiSeparator(std::string_view sep, char fallback)
{
    // Control characters and an empty separator fail this test and end at the fallback.
    if (sep.size() == 1 && (unsigned char)sep[0] < 0x80 && sep[0] >= 0x20)
        return sep[0];
    // No-break space, narrow no-break space, thin space.
    if (sep == "\xC2\xA0" || sep == "\xE2\x80\xAF" || sep == "\xE2\x80\x89")
        return ' ';
    // Right single quotation mark, as the Swiss write thousands.
    if (sep == "\xE2\x80\x99")
        return '\'';
    return fallback;
}

// Replaces the composite conversions by their parts.
std::string ExpandFormat(std::string_view format)
{
    // ScanFormat knows single fields only, so "%T" has to become "%H:%M:%S" before it can find
    // hours, minutes and seconds. A percent sign is consumed together with its letter, which
    // leaves "%%D" a literal.
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char c = format[++i];
        switch (c) {
        case 'D':
            out += "%m/%d/%y";
            break;
        case 'F':
            out += "%Y-%m-%d";
            break;
        case 'T':
            out += "%H:%M:%S";
            break;
        case 'R':
            out += "%H:%M";
            break;
        case 'r':
            out += "%I:%M:%S %p";
            break;
        default:
            out += '%';
            out += c;
        }
    }
    return out;
}

struct Fields {
    std::string order; // the field letters in the order they appear
    std::string firstSeparator;
};

// The conversions of a strftime format, flags and modifiers skipped, mapped
// through classify (0 = not a field), and the text between the first two.
template <class Classify>
Fields ScanFormat(std::string_view format, Classify classify)
{
    Fields fields;
    std::string between;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            // Text counts only between the first and second field: "%a %d.%m.%Y" gives the order
            // "dmy" and the separator ".", as the weekday is no field and the blank precedes the
            // first one.
            if (fields.order.size() == 1)
                between += format[i];
            continue;
        }
        // With the flags passed over, "%-d" is the same field as "%d".
        while (i + 1 < format.size() && strchr("_-0^#EO", format[i + 1]))
            ++i;
        if (i + 1 >= format.size())
            break;
        char field = classify(format[++i]);
        // A repeated field is ignored, so order holds each letter once and can be compared with
        // "dmy" or "ymd" directly.
        if (field && fields.order.find(field) == std::string::npos) {
            if (fields.order.size() == 1)
                fields.firstSeparator = between;
            fields.order += field;
        }
    }
    return fields;
}

// Size must be at least 1, for the terminator; with 0 the subtraction would wrap.
void CopyText(char *out, size_t size, std::string_view text)
{
    size_t n = std::min(text.size(), size - 1);
    memcpy(out, text.data(), n);
    out[n] = 0;
}

void FillDateTime(COUNTRYINFO &ci, const LocaleCopy &locale)
{
    // The United States values go in first, complete with their terminators. A C locale keeps
    // them, and the later code replaces only the character at index 0.
    ci.fsDateFmt = 0;
    strcpy(ci.szDateSeparator, "/");
    strcpy(ci.szTimeSeparator, ":");
    ci.fsTimeFmt = 0;
    if (IsCLocale(LC_TIME))
        return;

    std::string date = ExpandFormat(locale.Item(D_FMT));
    Fields d = ScanFormat(date, [](char c) -> char {
        switch (c) {
        case 'd':
        case 'e':
            return 'd';
        case 'm':
            return 'm';
        case 'y':
        case 'Y':
            return 'y';
        default:
            return 0;
        }
    });
    // Any other order, "mdy" included, keeps format 0.
    if (d.order == "dmy")
        ci.fsDateFmt = 1;
    else if (d.order == "ymd")
        ci.fsDateFmt = 2;
    // One character fits, so ". " becomes "."; a separator that starts with a non-ASCII byte
    // becomes "/".
    ci.szDateSeparator[0] = AsciiSeparator(d.firstSeparator.substr(0, 1), '/');

    std::string time = ExpandFormat(locale.Item(T_FMT));
    bool twelve = false;
    bool twentyFour = false;
    Fields t = ScanFormat(time, [&](char c) -> char {
        switch (c) {
        case 'I':
        case 'l':
            twelve = true;
            return 'h';
        case 'H':
        case 'k':
            twentyFour = true;
            return 'h';
        case 'M':
            return 'm';
        case 'S':
            return 's';
        default:
            return 0;
        }
    });
    // The hour field decides: "%H" gives 1 and "%I" alone gives 0. A format with neither counts as
    // 24-hour only if the locale has no text for AM.
    ci.fsTimeFmt = twentyFour || (!twelve && locale.Item(AM_STR).empty()) ? 1 : 0;
    ci.szTimeSeparator[0] = AsciiSeparator(t.firstSeparator.substr(0, 1), ':');
}

void FillNumbers(COUNTRYINFO &ci, const LocaleCopy &locale)
{
    strcpy(ci.szThousandsSeparator, ",");
    strcpy(ci.szDecimal, ".");
    if (!IsCLocale(LC_NUMERIC)) {
        ci.szDecimal[0] = AsciiSeparator(locale.Item(RADIXCHAR), '.');
        // A locale without grouping still needs a separator that differs
        // from its decimal sign.
        ci.szThousandsSeparator[0] = AsciiSeparator(locale.Item(THOUSEP), ci.szDecimal[0] == ',' ? '.' : ',');
    }
    // The separator between list items must differ from the decimal sign, so this follows the
    // decimal's final value: with "," decimals a list reads "1,5;2,5".
    strcpy(ci.szDataSeparator, ci.szDecimal[0] == ',' ? ";" : ",");
}

void FillCurrency(COUNTRYINFO &ci, const LocaleCopy &locale)
{
    strcpy(ci.szCurrency, "$");
    ci.fsCurrencyFmt = 0;
    ci.cDecimalPlace = 2;
    if (IsCLocale(LC_MONETARY))
        return;
    std::string_view symbol = locale.Item(CURRENCY_SYMBOL);
    // There is room for four bytes and the terminator. A three-byte euro sign fits; a longer
    // symbol gives way to the international code, whose trailing blank is trimmed.
    if (symbol.empty() || symbol.size() >= sizeof ci.szCurrency) {
        symbol = locale.Item(INT_CURR_SYMBOL);
        while (!symbol.empty() && symbol.back() == ' ')
            symbol.remove_suffix(1);
    }
    CopyText(ci.szCurrency, sizeof ci.szCurrency, symbol);
    int precedes = locale.Number(P_CS_PRECEDES);
    int space = locale.Number(P_SEP_BY_SPACE);
    int digits = locale.Number(FRAC_DIGITS);
    // A symbol after the amount with a space between has precedes 0 and space 1, giving 1 | 2 = 3.
    // An item that is not given sets neither bit.
    ci.fsCurrencyFmt = UCHAR((precedes == 0 ? 1 : 0) | (space == 1 ? 2 : 0));
    // Zero digits is a valid answer and is kept; a negative count or CHAR_MAX means not given and
    // becomes 2.
    ci.cDecimalPlace = UCHAR(digits >= 0 && digits < CHAR_MAX ? digits : 2);
}

ULONG CountryCode(const LocaleCopy &locale)
{
    if (IsCLocale(LC_TELEPHONE))
        return 1;
    // Only leading digits count: "49" runs through 4 to 4 * 10 + 9 = 49. A prefix without digits
    // leaves 0, which is answered as 1.
    ULONG code = 0;
    for (char c : locale.Item(_NL_TELEPHONE_INT_PREFIX)) {
        if (c < '0' || c > '9')
            break;
        code = code * 10 + ULONG(c - '0');
    }
    return code ? code : 1;
}

COUNTRYINFO CurrentCountry()
{
    LocaleCopy locale;
    // Zero-filling matters because the record is copied out whole: the reserved fields and the
    // bytes after short texts are never set later.
    COUNTRYINFO ci {};
    ci.country = CountryCode(locale);
    ci.codepage = kUtf8CodePage;
    FillDateTime(ci, locale);
    FillNumbers(ci, locale);
    FillCurrency(ci, locale);
    return ci;
}

} // namespace

// The record is built afresh on each call, so a setlocale in between shows in the next answer. A
// refused request leaves both outputs untouched.
APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual)
{
    if (!pcc || !pci || !pcbActual)
        return ERROR_INVALID_PARAMETER;
    COUNTRYINFO ci = CurrentCountry();
    // Zero stands for the current value; in a locale with code 49, countries 0 and 49 pass and 1
    // is refused.
    if ((pcc->country != 0 && pcc->country != ci.country) ||
        (pcc->codepage != 0 && pcc->codepage != ci.codepage))
        return ERROR_NLS_NO_CTRY_CODE;
    // A short buffer is no error: it gets the record's first cb bytes, so 12 bytes hold country,
    // code page and date format, and the count returned tells how much was written.
    ULONG n = cb < sizeof ci ? cb : ULONG(sizeof ci);
    memcpy(pci, &ci, n);
    *pcbActual = n;
    return NO_ERROR;
}
