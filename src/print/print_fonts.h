// The fonts of printed pages: the Windows faces the settings name ("ＭＳ 明朝",
// "ＭＳ ゴシック") drawn with installed Japanese faces, and the faces the font lists offer.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <string>

namespace velview::print {

// An installed family for a settings font name: the name itself when installed, else a
// Japanese Mincho or Gothic face by the name's kind (IPA or Noto CJK).
QString PrintFontFamily(const std::string& name);
// A font of the family at a size in points (for the device it is drawn on).
QFont PrintFont(const std::string& name, double points);
// The installed families that cover Japanese, the two Windows names first (they stand for
// their installed substitutes), for the font lists.
QStringList JapaneseFontFamilies();

}  // namespace velview::print
