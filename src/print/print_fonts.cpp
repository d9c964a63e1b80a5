#include "print/print_fonts.h"

#include <QFontDatabase>

namespace velview::print {

namespace {

bool Installed(const QString& family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

QString FirstInstalled(std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Installed(QString::fromUtf8(n))) return QString::fromUtf8(n);
    return {};
}

}  // namespace

QString PrintFontFamily(const std::string& name) {
    const QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!q.isEmpty() && Installed(q)) return q;
    // Gothic (sans) faces by their Japanese or Latin name, else Mincho (serif), the default.
    const bool gothic = q.contains(QStringLiteral("ゴシック")) ||
                        q.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) ||
                        q.contains(QStringLiteral("Sans"), Qt::CaseInsensitive);
    QString f = gothic ? FirstInstalled({"IPAGothic", "IPAexGothic", "IPAゴシック", "Noto Sans CJK JP"})
                       : FirstInstalled({"IPAMincho", "IPAexMincho", "IPA明朝", "Noto Serif CJK JP"});
    if (f.isEmpty()) f = FirstInstalled({"IPAGothic", "IPAMincho", "Noto Sans CJK JP", "Noto Serif CJK JP"});
    return f.isEmpty() ? q : f;
}

QFont PrintFont(const std::string& name, double points) {
    QFont f(PrintFontFamily(name));
    f.setPointSizeF(points > 0 ? points : 1);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QStringList JapaneseFontFamilies() {
    QStringList list = {QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ ゴシック")};
    for (const QString& f : QFontDatabase::families(QFontDatabase::Japanese))
        if (!list.contains(f) && !QFontDatabase::isPrivateFamily(f)) list << f;
    return list;
}

}  // namespace velview::print
