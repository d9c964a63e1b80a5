// The settings of one part of the program, as keys and named values of the per-user store.
#include "common/ext_registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velview {

using settings_store::Value;
using settings_store::ValueType;

namespace {

constexpr std::string_view kNoSection = "（なし）";
constexpr std::string_view kRootKey = "Software\\Lumora";

Value IntegerValue(int i) {
    Value v;
    v.type = ValueType::Integer;
    v.integer = i;
    return v;
}

}  // namespace

// -------------------------------------------------------------------------------------------

namespace {

// Settings are a convenience: failing to save one is reported, not fatal to the program.
template <class F>
void TryWrite(F write) {
    try {
        write();
    } catch (const std::exception& e) {
        settings_store::Warn(std::string("settings not saved: ") + e.what());
    }
}

std::optional<int> ReadInt(const std::string& key, std::string_view name) {
    auto v = settings_store::Read(key, name);
    if (!v || v->type != ValueType::Integer) return std::nullopt;
    return v->integer;
}

}  // namespace

TExtRegistry::TExtRegistry(std::string section, bool useAppName) : useAppName_(useAppName) {
    SetSection(std::move(section));
}

void TExtRegistry::SetSection(std::string section) {
    section_ = section.empty() ? std::string(kNoSection) : std::move(section);
}

std::string TExtRegistry::Key() const {
    std::string key(kRootKey);
    if (useAppName_) key.append("\\").append(ProgramName());
    if (section_ != kNoSection) key.append("\\").append(section_);
    return key;
}

std::string TExtRegistry::WinPosKey(std::string_view formName) {
    std::string key(kRootKey);
    key.append("\\").append(ProgramName()).append("\\").append(formName).append("\\WinPos");
    return key;
}

std::string TExtRegistry::ReadString(std::string_view name, std::string_view def) const {
    auto v = settings_store::Read(Key(), name);
    if (!v || v->type != ValueType::String) return std::string(def);
    return v->data;
}

bool TExtRegistry::ReadBool(std::string_view name, bool def) const {
    auto v = ReadInt(Key(), name);
    return v ? *v != 0 : def;
}

int TExtRegistry::ReadInteger(std::string_view name, int def) const { return ReadInt(Key(), name).value_or(def); }

void TExtRegistry::WriteString(std::string_view name, std::string_view value) {
    TryWrite([&] {
        Value v;
        v.type = ValueType::String;
        v.data = std::string(value);
        settings_store::Write(Key(), name, v);
    });
}

void TExtRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TExtRegistry::WriteInteger(std::string_view name, int value) {
    TryWrite([&] { settings_store::Write(Key(), name, IntegerValue(value)); });
}

std::string TExtRegistry::ReadBinaryString(std::string_view name, std::string_view def, std::size_t size) const {
    auto v = settings_store::Read(Key(), name);
    if (!v) return std::string(def);
    if (v->type == ValueType::String) return v->data;
    // A binary value of another length was written by another version of the structure it
    // holds; reading it would misplace every field after the change.
    if (v->type == ValueType::Binary && v->data.size() == size) return v->data;
    return std::string(def);
}

void TExtRegistry::WriteBinaryString(std::string_view name, std::string_view data, std::size_t size) {
    // A size beyond the data is clamped to the data: there is nothing else to write.
    TryWrite([&] {
        Value v;
        v.type = ValueType::Binary;
        v.data = std::string(data.substr(0, std::min(size, data.size())));
        settings_store::Write(Key(), name, v);
    });
}

bool TExtRegistry::ValueExists(std::string_view name) const { return settings_store::Read(Key(), name).has_value(); }

void TExtRegistry::DeleteValue(std::string_view name) {
    TryWrite([&] { settings_store::Delete(Key(), name); });
}

std::optional<WindowPlacement> TExtRegistry::LoadWindowPlacement(std::string_view formName, bool sizeable) {
    // A window is placed once, when first shown; later calls must not undo what the user did
    // since. The empty placement (no bounds) tells the caller there is nothing to apply.
    if (placementLoaded_) return WindowPlacement{};
    const std::string key = WinPosKey(formName);
    if (!settings_store::KeyExists(key)) return std::nullopt;

    WindowPlacement p;
    auto top = ReadInt(key, "Top");
    auto left = ReadInt(key, "Left");
    std::optional<int> width, height;
    if (sizeable) {
        width = ReadInt(key, "Width");
        height = ReadInt(key, "Height");
    }
    bool bounds = top && left && (!sizeable || (width && height));
    if (bounds) {
        p.hasBounds = true;
        p.top = *top;
        p.left = *left;
        if (sizeable) {
            p.width = *width;
            p.height = *height;
        }
    }
    auto state = ReadInt(key, "WindowState");
    bool stateOk = state && *state >= 0 && *state <= 2;
    if (stateOk) p.windowState = *state;
    // Without bounds the window state alone is still worth restoring; with neither, the
    // next call tries again.
    if (!bounds && !stateOk) return std::nullopt;
    placementLoaded_ = true;
    return p;
}

void TExtRegistry::SaveWindowPlacement(std::string_view formName, const WindowPlacement& p, bool sizeable) {
    std::vector<std::pair<std::string_view, Value>> values;
    values.emplace_back("WindowState", IntegerValue(p.windowState));
    // The bounds of a minimised or maximised window are not the ones to come back to; the
    // last normal bounds stay stored. A caller that knows the normal bounds of such a window
    // (Qt keeps them) says so and they are stored too, so that the window comes back
    // maximised over them.
    if (p.windowState == 0 || p.boundsAreNormal) {
        values.emplace_back("Top", IntegerValue(p.top));
        values.emplace_back("Left", IntegerValue(p.left));
        if (sizeable) {
            values.emplace_back("Width", IntegerValue(p.width));
            values.emplace_back("Height", IntegerValue(p.height));
        }
    }
    TryWrite([&] { settings_store::WriteAll(WinPosKey(formName), values); });
}

void TExtRegistry::CentredPosition(int screenWidth, int screenHeight, int width, int height, int& left, int& top) {
    auto centre = [](int screen, int size) {
        std::int64_t v = (static_cast<std::int64_t>(screen) - size) / 2;
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
    };
    left = centre(screenWidth, width);
    top = centre(screenHeight, height);
}

}  // namespace velview
