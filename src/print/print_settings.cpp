#include "print/print_settings.h"

#include <algorithm>

#include "common/ext_registry.h"
#include "print/print_items.h"

namespace velview {

namespace {

constexpr const char* kSection = "VelXMLViewer\\IdxPrint";

struct NamedColour {
    ColourRef colour;
    const char* name;
};
// 0x00BBGGRR, in the order of the colour lists.
constexpr NamedColour kColours[] = {
    {0x000000, "黒"},       {0xFF0000, "青"},     {0x0000FF, "赤"},   {0xFF00FF, "紫"},
    {0x00FF00, "黄緑"},     {0xFFFF00, "水色"},   {0x00FFFF, "黄"},   {0x800000, "紺"},
    {0x000080, "茶"},       {0x800080, "暗い紫"}, {0x008000, "緑"},   {0x808000, "青緑"},
    {0x008080, "オリーブ"}, {0x808080, "灰色"},   {0xC0C0C0, "銀色"}, {0xFFFFFF, "白"},
};

}  // namespace

const std::vector<ColourRef>& BasicColours() {
    static const std::vector<ColourRef> list = [] {
        std::vector<ColourRef> v;
        for (const NamedColour& c : kColours) v.push_back(c.colour);
        return v;
    }();
    return list;
}

std::string ColourName(ColourRef c) {
    for (const NamedColour& n : kColours)
        if (n.colour == c) return n.name;
    return {};
}

std::string PrintItemSuffix(int number, int dtdType) { return " " + std::to_string(number) + (dtdType > 1 ? "A" : ""); }

std::string LimitTitle(const std::string& title) {
    // 80 characters, counted as code points of the UTF-8 text.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < title.size(); ++i)
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80 && ++chars > 80) return title.substr(0, i);
    return title;
}

TIdxPrinSet TIdxPrinSet::FirstUse(int itemCount) {
    TIdxPrinSet s;
    s.items.assign(static_cast<std::size_t>(std::max(itemCount, 0)), PrintItemStyle{});
    if (!s.items.empty()) s.items[0].selected = true;
    return s;
}

void TIdxPrinSet::Reset() {
    TIdxPrinSet d = FirstUse(static_cast<int>(items.size()));
    // What "初期設定" puts back differs from a first run in the grid, the gaps and the frame.
    d.RetuNum = 2;
    d.RetuInt = 8;
    d.GyoNum = 2;
    d.PrnWaku = true;
    d.SelPCT = SelPCT;
    d.SelFolder = SelFolder;
    d.UnderPcts = UnderPcts;
    d.SDEQuality = SDEQuality;
    *this = std::move(d);
}

void TIdxPrinSet::Clamp() {
    RetuNum = std::clamp(RetuNum, 1, 10);
    GyoNum = std::clamp(GyoNum, 1, 15);
    for (int* gap : {&RetuInt, &GyoInt, &MgnUp, &MgnDw, &MgnLf, &MgnRg}) *gap = std::clamp(*gap, 0, 50);
    TtlFonSize = std::clamp(TtlFonSize, 8, 72);
    PrintSpeed = std::clamp(PrintSpeed, 0, 4);
    SDEQuality = std::clamp(SDEQuality, 0, 4);
    PaperOrient = PaperOrient == 1 ? 1 : 0;
    if (PaperSize != "B5" && PaperSize != "A4" && PaperSize != "B4" && PaperSize != "A3") PaperSize = "A4";
    if (static_cast<int>(PrnHoko) != 0) PrnHoko = FillOrder::Across;
    if (static_cast<int>(TtlAlign) < 0 || static_cast<int>(TtlAlign) > 2) TtlAlign = TitleAlign::Left;
    PrnStPage = std::max(PrnStPage, 1);
    PrnEdPage = std::max(PrnEdPage, PrnStPage);
    Titl = LimitTitle(Titl);
    // The two item filters exclude each other; a store holding both keeps the first.
    if (PrnDaiPctOnly && PrnFrqPctOnly) PrnFrqPctOnly = false;
}

TIdxPrinSet TIdxPrinSet::Load(int dtdType) {
    const int count = static_cast<int>(PrintItems(dtdType).size());
    TIdxPrinSet s = FirstUse(count);
    const TExtRegistry r(kSection, false);
    s.SelPCT = r.ReadInteger("SelPCT", s.SelPCT);
    s.SelFolder = r.ReadInteger("SelFolder", s.SelFolder);
    s.UnderPcts = r.ReadInteger("UnderPcts", s.UnderPcts);
    s.PrintSpeed = r.ReadInteger("PrintSpeed", s.PrintSpeed);
    s.SDEQuality = r.ReadInteger("SDEQuality", s.SDEQuality);
    for (int i = 0; i < count; ++i) {
        PrintItemStyle& item = s.items[static_cast<std::size_t>(i)];
        const std::string suffix = PrintItemSuffix(i + 1, dtdType);
        item.selected = r.ReadBool("KmkSelected" + suffix, item.selected);
        item.colour = r.ReadInteger("KmkFonColor" + suffix, item.colour);
        item.font = r.ReadString("KmkFonName" + suffix, item.font);
        if (item.font.empty()) item.font = kDefaultPrintFont;
    }
    s.RetuNum = r.ReadInteger("RetuNum", s.RetuNum);
    s.RetuInt = r.ReadInteger("RetuInt", s.RetuInt);
    s.GyoNum = r.ReadInteger("GyoNum", s.GyoNum);
    s.GyoInt = r.ReadInteger("GyoInt", s.GyoInt);
    s.PrnHoko = static_cast<FillOrder>(r.ReadInteger("PrnHoko", static_cast<int>(s.PrnHoko)));
    s.PrnWaku = r.ReadBool("PrnWaku", s.PrnWaku);
    s.PrnStretch = r.ReadBool("PrnStretch", s.PrnStretch);
    s.PrnFrqPctOnly = r.ReadBool("PrnFrqPctOnly", s.PrnFrqPctOnly);
    s.PrnDaiPctOnly = r.ReadBool("PrnDaiPctOnly", s.PrnDaiPctOnly);
    s.PrnNGPctOnly = r.ReadBool("PrnNGPctOnly", s.PrnNGPctOnly);
    s.PrnDateDisable = r.ReadBool("PrnDateDisable", s.PrnDateDisable);
    s.PrnMarkDisable = r.ReadBool("PrnMarkDisable", s.PrnMarkDisable);
    s.PrnAllPage = r.ReadBool("PrnAllPage", s.PrnAllPage);
    s.PrnStPage = r.ReadInteger("PrnStPage", s.PrnStPage);
    s.PrnEdPage = r.ReadInteger("PrnEdPage", s.PrnEdPage);
    s.PaperSize = r.ReadString("PaperSize", s.PaperSize);
    s.PaperOrient = r.ReadInteger("PaperOrient", s.PaperOrient);
    s.MgnUp = r.ReadInteger("MgnUp", s.MgnUp);
    s.MgnDw = r.ReadInteger("MgnDw", s.MgnDw);
    s.MgnLf = r.ReadInteger("MgnLf", s.MgnLf);
    s.MgnRg = r.ReadInteger("MgnRg", s.MgnRg);
    s.Titl = r.ReadString("Titl", s.Titl);
    s.TtlSansyo = r.ReadInteger("TtlSansyo", s.TtlSansyo);
    s.TitlFonName = r.ReadString("TitlFonName", s.TitlFonName);
    if (s.TitlFonName.empty()) s.TitlFonName = kDefaultPrintFont;
    s.TtlFonSize = r.ReadInteger("TtlFonSize", s.TtlFonSize);
    s.TtlFonColor = r.ReadInteger("TtlFonColor", s.TtlFonColor);
    s.TtlAlign = static_cast<TitleAlign>(r.ReadInteger("TtlAlign", static_cast<int>(s.TtlAlign)));
    s.Ttl2Out = r.ReadBool("Ttl2Out", s.Ttl2Out);
    s.Clamp();
    return s;
}

void TIdxPrinSet::Save(int dtdType) const {
    TExtRegistry r(kSection, false);
    r.WriteInteger("SelPCT", SelPCT);
    r.WriteInteger("SelFolder", SelFolder);
    r.WriteInteger("UnderPcts", UnderPcts);
    r.WriteInteger("PrintSpeed", PrintSpeed);
    r.WriteInteger("SDEQuality", SDEQuality);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string suffix = PrintItemSuffix(static_cast<int>(i) + 1, dtdType);
        r.WriteBool("KmkSelected" + suffix, items[i].selected);
        r.WriteInteger("KmkFonColor" + suffix, items[i].colour);
        r.WriteString("KmkFonName" + suffix, items[i].font);
    }
    r.WriteInteger("RetuNum", RetuNum);
    r.WriteInteger("RetuInt", RetuInt);
    r.WriteInteger("GyoNum", GyoNum);
    r.WriteInteger("GyoInt", GyoInt);
    r.WriteInteger("PrnHoko", static_cast<int>(PrnHoko));
    r.WriteBool("PrnWaku", PrnWaku);
    r.WriteBool("PrnStretch", PrnStretch);
    r.WriteBool("PrnFrqPctOnly", PrnFrqPctOnly);
    r.WriteBool("PrnDaiPctOnly", PrnDaiPctOnly);
    r.WriteBool("PrnNGPctOnly", PrnNGPctOnly);
    r.WriteBool("PrnDateDisable", PrnDateDisable);
    r.WriteBool("PrnMarkDisable", PrnMarkDisable);
    r.WriteBool("PrnAllPage", PrnAllPage);
    r.WriteInteger("PrnStPage", PrnStPage);
    r.WriteInteger("PrnEdPage", PrnEdPage);
    r.WriteString("PaperSize", PaperSize);
    r.WriteInteger("PaperOrient", PaperOrient);
    r.WriteInteger("MgnUp", MgnUp);
    r.WriteInteger("MgnDw", MgnDw);
    r.WriteInteger("MgnLf", MgnLf);
    r.WriteInteger("MgnRg", MgnRg);
    r.WriteString("Titl", Titl);
    r.WriteInteger("TtlSansyo", TtlSansyo);
    r.WriteString("TitlFonName", TitlFonName);
    r.WriteInteger("TtlFonSize", TtlFonSize);
    r.WriteInteger("TtlFonColor", TtlFonColor);
    r.WriteInteger("TtlAlign", static_cast<int>(TtlAlign));
    r.WriteBool("Ttl2Out", Ttl2Out);
}

}  // namespace velview
