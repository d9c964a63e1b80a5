// The footer date as the print dialog takes it in three boxes (year, month, day).
#pragma once

#include <string>

namespace velview {

struct FooterDate {
    int year = 0, month = 0, day = 0;  // all 0: no date
    bool Empty() const { return year == 0 && month == 0 && day == 0; }
};

struct FooterDateInput {
    bool valid = false;
    FooterDate date;  // when valid: the date (or empty), rewritten without zeros or blanks
};
// All three boxes empty (blanks only) is a valid empty date. Otherwise each must be a number
// and together a real date: a year of 0-69 means 2000-2069 and 70-99 1970-1999; a year still
// below 1900 is invalid.
FooterDateInput ParseFooterDate(const std::string& year, const std::string& month, const std::string& day);

// The three texts of a date for the boxes ("2024", "5", "1"); empty texts for no date.
void FooterDateTexts(const FooterDate& d, std::string& year, std::string& month, std::string& day);

}  // namespace velview
