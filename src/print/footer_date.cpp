#include "print/footer_date.h"

#include <cctype>

namespace velview {

namespace {

std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// A number of at most 9 digits (no sign); -1 for anything else.
int Number(const std::string& s) {
    if (s.empty() || s.size() > 9) return -1;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

FooterDateInput ParseFooterDate(const std::string& year, const std::string& month, const std::string& day) {
    const std::string y = Trimmed(year), m = Trimmed(month), d = Trimmed(day);
    FooterDateInput r;
    if (y.empty() && m.empty() && d.empty()) {
        r.valid = true;
        return r;
    }
    int yy = Number(y);
    const int mm = Number(m), dd = Number(d);
    if (yy < 0 || mm < 0 || dd < 0) return r;
    if (yy <= 69)
        yy += 2000;
    else if (yy <= 99)
        yy += 1900;
    if (yy < 1900 || yy > 9999 || mm < 1 || mm > 12 || dd < 1) return r;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int days = kDays[mm - 1] + (mm == 2 && LeapYear(yy) ? 1 : 0);
    if (dd > days) return r;
    r.valid = true;
    r.date = {yy, mm, dd};
    return r;
}

void FooterDateTexts(const FooterDate& d, std::string& year, std::string& month, std::string& day) {
    if (d.Empty()) {
        year.clear();
        month.clear();
        day.clear();
        return;
    }
    year = std::to_string(d.year);
    month = std::to_string(d.month);
    day = std::to_string(d.day);
}

}  // namespace velview
